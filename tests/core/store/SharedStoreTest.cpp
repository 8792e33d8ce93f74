/*
 * Runs SharedStore against a memory and an SQLite defaults store and checks loading, stamped
 * saving, updating and logging. Tests plant raw values under the kestrova keys through defaults_,
 * drive store_, then read the same keys back, so the stored form is checked as well as the
 * returned state. Time, uptime, zone and locale come from a ManualClock that the tests set
 * themselves, which lets them compare stamps and log lines exactly. Two plain tests at the end
 * cover the timestamp format and the process tag without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "StoreTestSupport.h"
#include "core/BuildSettings.h"
#include "foundation/Json.h"
#include "core/store/DiagnosticLog.h"
#include "core/store/SharedStore.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova {
namespace {
namespace sharedstoretest {

// The parse result is dereferenced unchecked, so pass only well-formed ISO 8601 literals.
Date at(const char* text) {
    return *Iso8601::parse(text);
}
Uuid id(const char* text) {
    return *Uuid::parse(text);
}
// Copies the characters without a terminating zero, so the result can be compared byte for byte
// with what the store holds.
Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// These serve both as target ids and as keys of the learned names map, so their spelling has to
// match the id text the store looks up.
const char* const firstID = "0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B";
const char* const secondID = "6A1C0B7E-9D2F-4C3A-B5E8-7F9A0B1C2D3E";
const char* const thirdID = "1B2C3D4E-5F60-4718-9A2B-3C4D5E6F7081";

// Targets made here differ only in id and system name, so a test that swaps names can predict the
// whole state.
Target target(const char* identifier, std::optional<std::string> systemName) {
    Target t;
    t.id = id(identifier);
    t.kind = TargetKind::macApp("org.example.app");
    t.addedAt = at("2026-11-02T08:30:00Z");
    t.systemName = std::move(systemName);
    return t;
}

// A set-up worth losing: targets with a rule, a pending loosening and a delay.
SharedState userSetup() {
    // The second target has no system name on purpose: a learned name can then fill a gap there,
    // while on the other two it replaces a name or leaves it alone.
    SharedState state;
    state.config.targets = {target(firstID, "First"), target(secondID, std::nullopt),
                            target(thirdID, "Third")};
    state.config.targets[0].rule = Rule{{{540, 1020, Weekdays::workdays}}, 60, std::nullopt};
    state.config.loosenDelayHours = 48;
    state.pending = {PendingChange{}};
    return state;
}

// In December these lie at UTC+1, UTC-5 and UTC+9. The fixture's clock starts in New York, so
// tests that want a zone move either set another zone or store a mark with one.
const char* const berlin = "Europe/Berlin";
const char* const newYork = "America/New_York";
const char* const tokyo = "Asia/Tokyo";

// Fails every write, as a full disk or a read-only file would.
class RefusingDefaultsStore final : public DefaultsStore {
public:
    // Keeps a reference, so the inner store must outlive this one. Reads pass through, which lets
    // a SharedStore on top still load what was stored before.
    explicit RefusingDefaultsStore(DefaultsStore& inner) : inner_(inner) {}
    std::optional<DefaultsValue> value(std::string_view key) const override {
        return inner_.value(key);
    }
    bool set(std::string_view, const DefaultsValue&) override { return false; }
    bool remove(std::string_view) override { return false; }
    // The change callback is not run either, so a caller sees a failed write and no side effects
    // from its own callback.
    bool update(std::string_view, const Change&) override { return false; }

private:
    DefaultsStore& inner_;
};

// The members depend on their declaration order: folder_ must exist before a database file is made
// in it, and store_ takes defaults_, clock_ and systemLog_, so it comes last. Destruction runs the
// other way, which closes the store before the folder goes.
class SharedStoreTest : public testing::TestWithParam<test::Backend> {
protected:
    // A missing log reads as an empty list, so a test may ask before anything was logged.
    std::vector<std::string> logLines() const {
        return defaults_->stringList("kestrova.log.v1").value_or(std::vector<std::string>{});
    }
    // The messages of the stored lines, without the time and the tag.
    std::vector<std::string> messages() const {
        std::vector<std::string> found;
        for (const std::string& line : logLines()) {
            // Cuts after the first "] ", which ends the tag: "... [linux] enforced" gives
            // "enforced". A line without that mark is returned whole, so planted lines such as
            // "old 1" can be compared as they are.
            const auto end = line.find("] ");
            found.push_back(end == std::string::npos ? line : line.substr(end + 2));
        }
        return found;
    }
    // Writes past SharedStore, so a test can plant bytes that a save would not produce. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void storeDocument(const Bytes& data) {
        ASSERT_TRUE(defaults_->set("kestrova.state.v1", data));
    }
    std::optional<Bytes> storedDocument() const { return defaults_->data("kestrova.state.v1"); }

    test::TemporaryFolder folder_;
    std::unique_ptr<DefaultsStore> defaults_ = GetParam().make(folder_.path() / "suite.sqlite");
    // The start is 10:41:45 in the morning in New York, with an uptime of 5000 seconds. Tests that
    // need uptime to run backwards set a smaller value.
    ManualClock clock_{at("2026-12-14T15:41:45Z"), 5000, newYork, "en_US"};
    MemorySystemLog systemLog_;
    SharedStore store_{*defaults_, clock_, systemLog_, SharedStore::applicationIdentifier()};
};

TEST_P(SharedStoreTest, LoadsTheNewStateSilentlyWhenNothingIsStored) {
    EXPECT_EQ(store_.load(), SharedState());
    // A string under the document key is not a data value. It counts as no document at all, so
    // unlike undecodable bytes it leads to no log line.
    ASSERT_TRUE(defaults_->set("kestrova.state.v1", std::string("not data")));
    EXPECT_EQ(store_.load(), SharedState());
    EXPECT_TRUE(logLines().empty());
    EXPECT_TRUE(systemLog_.lines().empty());
}

TEST_P(SharedStoreTest, LaysLearnedNamesOverTheStoredTargets) {
    struct NamesCase {
        std::string name;
        std::optional<DefaultsValue> names;
        std::vector<std::optional<std::string>> systemNames;  // first, second, third
    };
    // In the second case "Learned" replaces "First", "Second" fills the gap, the empty string
    // leaves "Third" and the key that is no target's id has no effect. In the third case one
    // number among the values discards the whole map, so even the valid "Learned" is not applied.
    const std::vector<NamesCase> cases{
        {"no names", std::nullopt, {"First", std::nullopt, "Third"}},
        {"names replace, empty ones leave",
         DefaultsDictionary{{firstID, std::string("Learned")},
                            {secondID, std::string("Second")},
                            {thirdID, std::string()},
                            {"unknown", std::string("Nobody")}},
         {"Learned", "Second", "Third"}},
        {"a value that is not text spoils the map",
         DefaultsDictionary{{firstID, std::string("Learned")}, {secondID, std::int64_t{1}}},
         {"First", std::nullopt, "Third"}},
        {"not a map", DefaultsValue(std::string("Learned")), {"First", std::nullopt, "Third"}},
    };
    const SharedState setup = userSetup();
    // Stored once for all cases. The later ones expect "First" again after "Learned" was shown, so
    // they would fail if a load wrote learned names back into the document.
    storeDocument(bytes(setup.encode()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.names) {
            ASSERT_TRUE(defaults_->set("kestrova.names.v1", *c.names));
        } else {
            ASSERT_TRUE(defaults_->remove("kestrova.names.v1"));
        }
        const SharedState loaded = store_.load();
        // Must be fatal, because the loop below indexes three targets.
        ASSERT_EQ(loaded.config.targets.size(), 3u);
        for (std::size_t n = 0; n < 3; ++n) {
            EXPECT_EQ(loaded.config.targets[n].systemName, c.systemNames[n]) << n;
        }
        // Comparing the whole state shows that laying the names over changes nothing besides
        // systemName.
        SharedState expected = setup;
        for (std::size_t n = 0; n < 3; ++n) {
            expected.config.targets[n].systemName = c.systemNames[n];
        }
        EXPECT_EQ(loaded, expected);
    }
    EXPECT_TRUE(logLines().empty());
}

TEST_P(SharedStoreTest, UndecodableDocumentIsKeptAsideBeforeTheNewStateOverwritesIt) {
    // The two documents fail in different ways: the first is valid JSON with a target that cannot
    // be decoded, the second is not JSON. Being different, they also show which one the copy
    // holds.
    const Bytes first = bytes(R"({"config":{"targets":[{"id":"broken"}]}})");
    const Bytes second = bytes("not json at all");
    storeDocument(first);

    EXPECT_EQ(store_.load(), SharedState());
    EXPECT_EQ(storedDocument(), first) << "load leaves the stored data";
    EXPECT_EQ(defaults_->data("kestrova.state.v1.unreadable"), first);
    const auto afterFirst = messages();
    ASSERT_EQ(afterFirst.size(), 2u);
    EXPECT_TRUE(afterFirst[0].starts_with("Failed to decode state: ")) << afterFirst[0];
    // The decoder's reason has to follow the prefix; a bare prefix would not help anyone reading
    // the log.
    EXPECT_GT(afterFirst[0].size(), std::string("Failed to decode state: ").size());
    EXPECT_EQ(afterFirst[1], "kept the unreadable state under kestrova.state.v1.unreadable");

    // The next save replaces the document with a fresh one; the copy survives it.
    EXPECT_TRUE(store_.saveReporting(SharedState()).stored);
    ASSERT_TRUE(storedDocument());
    EXPECT_NE(storedDocument(), first);
    // Only the config is compared, since a save stamps the runtime part and the loaded state
    // therefore differs from a fresh one there.
    EXPECT_EQ(store_.load().config, SharedState().config);

    // A later unreadable document leaves the first copy in place, quietly.
    storeDocument(second);
    EXPECT_EQ(store_.load(), SharedState());
    // There is one slot for the copy and the first document keeps it. Replacing it on each failure
    // would lose the user's original as soon as a second bad document turned up.
    EXPECT_EQ(defaults_->data("kestrova.state.v1.unreadable"), first);
    const auto all = messages();
    ASSERT_EQ(all.size(), 3u) << "one more decode failure, no second copy line";
    EXPECT_TRUE(all[2].starts_with("Failed to decode state: ")) << all[2];
}

TEST_P(SharedStoreTest, SaveStoresTheStampedDocumentThatLoadReadsBack) {
    const auto result = store_.saveReporting(userSetup());
    EXPECT_TRUE(result.stored);
    EXPECT_EQ(result.state.runtime.clock, (ClockMark{clock_.now(), clock_.uptime()}));
    EXPECT_EQ(result.state.runtime.zone, (ZoneMark{newYork, std::nullopt}));
    // Taking over the returned runtime and then comparing everything proves that a save alters the
    // runtime part and nothing else.
    SharedState expected = userSetup();
    expected.runtime = result.state.runtime;
    EXPECT_EQ(result.state, expected);
    EXPECT_EQ(store_.load(), result.state);
    // The clock has not moved in between, so a second save of the same set-up must get the same
    // stamps.
    EXPECT_EQ(store_.save(userSetup()), result.state);
    EXPECT_TRUE(logLines().empty()) << "a first zone mark is not a move";
}

// The clock mark pairs wall time with uptime. A save compares how far the two have moved since the
// mark, so the order of clock calls here matters: advance moves both, setNow moves the wall time
// alone.
TEST_P(SharedStoreTest, SaveKeepsTheClockMarkWhenTheWallClockWasMoved) {
    SharedState state = store_.save(SharedState());
    const ClockMark mark = *state.runtime.clock;
    // Ten seconds pass, but the wall clock is set a day ahead: the mark stays, and a
    // zone move is dated at the trusted now.
    clock_.advance(10);
    // Wall time is now 86410 seconds past the mark but uptime only 10. The trusted now is the mark
    // plus 10 seconds, which is the date the zone hold gets below.
    clock_.setNow(clock_.now().adding(86400));
    clock_.setTimeZoneIdentifier(berlin);
    state = store_.save(state);
    EXPECT_EQ(state.runtime.clock, mark);
    EXPECT_EQ(state.runtime.zone, (ZoneMark{newYork, mark.wall.adding(10)}));
    // After a restart the wall clock is trusted again.
    clock_.setUptime(3);
    // An uptime of 3 is less than the marked 5000, which can only mean a restart. The old mark
    // cannot be measured against any more, so a new one is taken from the wall clock, a day ahead
    // as it is.
    state = store_.save(state);
    EXPECT_EQ(state.runtime.clock, (ClockMark{clock_.now(), 3}));
}

TEST_P(SharedStoreTest, ZoneMarkFollowsTheTableAndNotesEachMove) {
    // A Monday, 7:00 in the morning in New York.
    const Date t = at("2026-12-14T12:00:00Z");
    const double day = 86400;
    const double hour = 3600;
    // Marks as zone and, while held, hours since T; plain fields keep the table simple.
    struct ZoneCase {
        const char* name;
        const char* stored;  // none: no mark yet
        // Seconds after t, as mark() adds them. Empty means that the zone is settled and no hold
        // is running, which is different from 0, a hold that began at t itself.
        std::optional<double> storedSince;
        const char* current;
        // Where the wall clock stands at the save, in seconds after t.
        double sinceT;
        const char* expected;
        std::optional<double> expectedSince;
        const char* note;  // none: nothing logged
    };
    // The hold is a day long here, from the default delay. At 23 hours Berlin is still kept, and
    // at exactly 24 hours the hold is over. A third zone neither restarts the hold nor changes its
    // start, and once the hold ends the mark goes straight to the zone the clock has then.
    // Returning to the held zone ends the hold at once.
    const std::vector<ZoneCase> cases{
        {"first mark", nullptr, {}, berlin, 0, berlin, {}, nullptr},
        {"same zone", berlin, {}, berlin, 0, berlin, {}, nullptr},
        // Noon UTC plus a day is Tuesday 7:00 in New York; the day is said.
        {"a move starts the hold",
         berlin,
         {},
         newYork,
         0,
         berlin,
         0,
         "time zone is now America/New_York; keeping Europe/Berlin until Tue 7:00\u202fAM"},
        {"within the hold", berlin, 0, newYork, 23 * hour, berlin, 0, nullptr},
        {"a third zone within the hold", berlin, 0, tokyo, hour, berlin, 0, nullptr},
        {"hold over",
         berlin,
         0,
         newYork,
         day,
         newYork,
         {},
         "time zone hold over; now on America/New_York"},
        {"hold over in a third zone",
         berlin,
         0,
         tokyo,
         day + hour,
         tokyo,
         {},
         "time zone hold over; now on Asia/Tokyo"},
        {"back to the held zone",
         berlin,
         0,
         berlin,
         hour,
         berlin,
         {},
         "time zone back to Europe/Berlin"},
    };
    auto mark = [&](const char* zone, std::optional<double> since) {
        return ZoneMark{zone, since ? std::optional<Date>(t.adding(*since)) : std::nullopt};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Notes from the case before would otherwise be counted with this one's.
        ASSERT_TRUE(defaults_->remove("kestrova.log.v1"));
        // Starts afresh instead of reusing the last saved state. The cases jump back and forth in
        // wall time while uptime stands still, and a clock mark carried along would make the store
        // distrust those jumps.
        SharedState state;
        if (c.stored) {
            state.runtime.zone = mark(c.stored, c.storedSince);
        }
        const ZoneMark expected = mark(c.expected, c.expectedSince);
        clock_.setNow(t.adding(c.sinceT));
        clock_.setTimeZoneIdentifier(c.current);

        const SharedState saved = store_.save(state);
        EXPECT_EQ(saved.runtime.zone, expected);
        EXPECT_EQ(store_.load().runtime.zone, expected);
        const auto notes = messages();
        if (c.note) {
            EXPECT_EQ(notes, std::vector<std::string>{c.note});
        } else {
            // The streamed part is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(notes.empty()) << notes.front();
        }
    }
}

TEST_P(SharedStoreTest, HoldLastsTheBaseDelayAndNeverUnderAnHour) {
    const Date t = at("2026-12-14T12:00:00Z");
    struct HoldCase {
        std::string name;
        bool trial;
        std::int64_t baseHours;
        double hold;
    };
    // The hold is the base delay in seconds, for example 2 hours as 7200, but at least 3600. The
    // starting period uses that hour even with a base of 24, and zero or negative delays are
    // raised to it.
    const std::vector<HoldCase> cases{
        {"base delay", false, 24, 86400},    {"short base", false, 2, 7200},
        {"starting period", true, 24, 3600}, {"zero base", false, 0, 3600},
        {"negative base", false, -5, 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState state;
        state.config.isInTrial = c.trial;
        state.config.loosenDelayHours = c.baseHours;
        state.runtime.zone = ZoneMark{berlin, t};
        clock_.setTimeZoneIdentifier(newYork);

        // One second before the end the hold must still stand; at the end itself it must be gone.
        // Both saves start from the same unsaved state, so the first cannot influence the second.
        clock_.setNow(t.adding(c.hold - 1));
        EXPECT_EQ(store_.save(state).runtime.zone, (ZoneMark{berlin, t})) << "still held";
        clock_.setNow(t.adding(c.hold));
        EXPECT_EQ(store_.save(state).runtime.zone, (ZoneMark{newYork, std::nullopt}));
    }
}

TEST_P(SharedStoreTest, SaveSaysWhenNothingWasStored) {
    const SharedState previous = store_.save(userSetup());
    const auto storedBefore = storedDocument();
    // Moves the clock past the first save, so that a stamp of the current time on the failed state
    // cannot be mistaken for the stored one.
    clock_.advance(60);

    // A document that cannot be encoded.
    SharedState unwritable = userSetup();
    // The byte 0xFF never occurs in valid UTF-8, so the nickname cannot be written as JSON text.
    unwritable.config.targets[0].nickname = "bad \xFF text";
    const auto failed = store_.saveReporting(unwritable);
    EXPECT_FALSE(failed.stored);
    EXPECT_EQ(failed.state.runtime.clock, (ClockMark{clock_.now(), clock_.uptime()}))
        << "stamped all the same";
    EXPECT_EQ(failed.state.config, unwritable.config);
    // Encoding fails before anything is written, so the earlier document stays intact.
    EXPECT_EQ(storedDocument(), storedBefore);
    const auto notes = messages();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].starts_with("Failed to encode state: ")) << notes[0];
    // Works as a comparison because the clock stands still between the two calls.
    EXPECT_EQ(store_.save(unwritable), failed.state) << "the plain save returns the same";

    // A suite that refuses the write.
    RefusingDefaultsStore refusing(*defaults_);
    // A second store over the same data, with only the writes blocked. The state itself can be
    // encoded, so the failure reported here comes from the write.
    SharedStore readOnly(refusing, clock_, systemLog_, SharedStore::applicationIdentifier());
    const auto refused = readOnly.saveReporting(previous);
    EXPECT_FALSE(refused.stored);
    EXPECT_EQ(refused.state.runtime.clock, (ClockMark{clock_.now(), clock_.uptime()}));
    EXPECT_EQ(storedDocument(), storedBefore);
}

// Plants a log of a given length, appends one line and checks what is left.
TEST_P(SharedStoreTest, LogKeepsTheNewest300Lines) {
    auto numbered = [](std::size_t count) {
        std::vector<std::string> lines;
        for (std::size_t n = 0; n < count; ++n) {
            lines.push_back("old " + std::to_string(n));
        }
        return lines;
    };
    struct CapCase {
        std::string name;
        std::optional<DefaultsValue> stored;
        std::size_t count;
        std::string first;
    };
    // The new line counts towards the cap and the oldest go first: 299 + 1 fits, 300 + 1 drops
    // "old 0", and 450 + 1 drops 151 lines so that "old 151" leads. A value that is not a list is
    // replaced by a new log.
    const std::vector<CapCase> cases{
        {"first line", std::nullopt, 1, "new"},
        {"not a list", DefaultsValue(std::string("junk")), 1, "new"},
        {"below the cap", numbered(299), 300, "old 0"},
        {"at the cap", numbered(300), 300, "old 1"},
        {"carried over longer", numbered(450), 300, "old 151"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            ASSERT_TRUE(defaults_->set("kestrova.log.v1", *c.stored));
        } else {
            ASSERT_TRUE(defaults_->remove("kestrova.log.v1"));
        }
        store_.log("new");
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), c.count);
        EXPECT_EQ(messages().front(), c.first);
        EXPECT_TRUE(lines.back().ends_with("] new")) << lines.back();
    }
}

// Lines logged together are one write of the log: in their order, cleaned each, and
// under the same cap.
TEST_P(SharedStoreTest, LinesLoggedTogetherKeepTheirOrderAndTheCap) {
    // 299 old lines and 3 new ones make 302, so "old 0" and "old 1" fall out and the new ones take
    // places 297 to 299.
    std::vector<std::string> old;
    for (int n = 0; n < 299; ++n)
        old.push_back("old " + std::to_string(n));
    ASSERT_TRUE(defaults_->set("kestrova.log.v1", DefaultsValue(old)));
    store_.log(std::vector<std::string>{"first", "second\nline", "third"});
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 300u);
    EXPECT_EQ(messages().front(), "old 2");
    EXPECT_TRUE(lines[297].ends_with("] first")) << lines[297];
    // A line break inside a message becomes a space, so one message stays one line of the log.
    EXPECT_TRUE(lines[298].ends_with("] second line")) << lines[298];
    EXPECT_TRUE(lines[299].ends_with("] third")) << lines[299];
    // An empty batch must add no blank line and drop no old one.
    store_.log(std::vector<std::string>{});
    EXPECT_EQ(logLines(), lines);
}

TEST_P(SharedStoreTest, LineHoldsTheWallClockTheTagAndTheCleanedMessage) {
    struct LineCase {
        std::string message;
        std::string stored;
    };
    // Control characters, DEL and the line separator U+2028 become one space each, without
    // merging: \x01 followed by a space leaves two. Bytes that are not valid UTF-8 become U+FFFD
    // one by one, so \xFF\xC3 gives two. Valid letters beyond ASCII stay.
    const std::vector<LineCase> cases{
        {"enforced", "enforced"},
        {"", ""},
        {"two\nlines\tand\x01 bell\x7F", "two lines and  bell "},
        {"bad \xFF\xC3 bytes", "bad \uFFFD\uFFFD bytes"},
        {"r\u00e9sum\u00e9 \u2028 fine", "r\u00e9sum\u00e9   fine"},
    };
    // The trusted time plays no part: the line shows the wall clock.
    const SharedState moved = store_.save(SharedState());
    // Only the wall clock jumps, by two hours, so trusted time and wall time now differ. 10:41:45
    // in New York becomes the 12:41:45 PM expected in the lines.
    clock_.setNow(clock_.now().adding(7200));
    store_.save(moved);
    // The saves above may have logged, and both logs are compared in full below.
    ASSERT_TRUE(defaults_->remove("kestrova.log.v1"));
    systemLog_.clear();

    std::vector<std::string> expected;
    std::vector<MemorySystemLog::Line> expectedSystem;
    for (const auto& c : cases) {
        store_.log(c.message);
        // A narrow no-break space stands before PM. The system log gets the same cleaned message
        // but neither time nor tag.
        expected.push_back("12/14/2026, 12:41:45\u202fPM [linux] " + c.stored);
        expectedSystem.push_back({LogLevel::info, c.stored});
    }
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(systemLog_.lines(), expectedSystem);
}

TEST_P(SharedStoreTest, EachProcessCarriesItsOwnTag) {
    // All three stores write to one suite, as separate processes would, so the tag is what tells
    // their lines apart.
    SharedStore widget(*defaults_, clock_, systemLog_, SharedStore::widgetIdentifier());
    SharedStore anonymous(*defaults_, clock_, systemLog_, std::nullopt);
    store_.log("from the application");
    widget.log("from the widget");
    anonymous.log("from nowhere");
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].ends_with(" [linux] from the application")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" [widgets] from the widget")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(" [?] from nowhere")) << lines[2];
}

TEST_P(SharedStoreTest, ThreadsAppendingTogetherLoseNoLine) {
    // Two threads make 200 lines, below the cap of 300. With more than 150 each, the cap would
    // drop lines and the counts below would fail for the wrong reason.
    constexpr int perThread = 100;
    // Both threads use the same store_. Appending reads the list and writes it back, so without
    // exclusion between the two steps one thread could overwrite the other's line.
    auto append = [this](const std::string& name) {
        for (int n = 0; n < perThread; ++n) {
            store_.log(name + " " + std::to_string(n));
        }
    };
    std::thread first(append, "first");
    std::thread second(append, "second");
    first.join();
    second.join();
    const auto all = messages();
    ASSERT_EQ(all.size(), std::size_t{2 * perThread});
    for (std::string name : {"first", "second"}) {
        std::vector<std::string> own;
        // How the threads interleave is left open; each thread's own lines must still be in the
        // order it logged them.
        std::copy_if(all.begin(), all.end(), std::back_inserter(own),
                     [&](const std::string& m) { return m.starts_with(name + " "); });
        ASSERT_EQ(own.size(), std::size_t{perThread}) << name;
        for (int n = 0; n < perThread; ++n) {
            EXPECT_EQ(own[std::size_t(n)], name + " " + std::to_string(n));
        }
    }
}

TEST_P(SharedStoreTest, UpdateChangesTheStoredDocumentStampedAndWithLearnedNames) {
    storeDocument(bytes(userSetup().encode()));
    ASSERT_TRUE(defaults_->set("kestrova.names.v1",
                               DefaultsDictionary{{secondID, std::string("Learned")}}));
    // The second target has no name in the document, so "Learned" can reach the callback only
    // through the names map.
    std::optional<std::string> seenName;
    // The callback edits the state in place, and returning true asks for it to be saved.
    const auto result = store_.update([&](SharedState& state) {
        seenName = state.config.targets[1].systemName;
        state.config.loosenDelayHours = 12;
        return true;
    });
    EXPECT_EQ(seenName, "Learned");
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.stored);
    EXPECT_EQ(result.state.runtime.clock, (ClockMark{clock_.now(), clock_.uptime()}));
    EXPECT_EQ(store_.load(), result.state);
    EXPECT_EQ(store_.load().config.loosenDelayHours, 12);
}

TEST_P(SharedStoreTest, UpdateThatDeclinesLeavesTheDocumentAsItWas) {
    storeDocument(bytes(userSetup().encode()));
    const auto before = storedDocument();
    const auto result = store_.update([](SharedState& state) {
        // The change is made and then declined, which shows that the callback works on a copy and
        // not on the stored document.
        state.config.loosenDelayHours = 1;
        return false;
    });
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.stored);
    EXPECT_EQ(storedDocument(), before);
}

TEST_P(SharedStoreTest, UpdateOverAnUnreadableDocumentKeepsItAsideAndLogsAfterwards) {
    const Bytes broken = bytes("not json at all");
    storeDocument(broken);
    const auto result = store_.update([](SharedState& state) {
        // An undecodable document gives the callback a default state to work on, and its change is
        // then stored over the old bytes.
        EXPECT_EQ(state.config, Config());
        state.config.loosenDelayHours = 6;
        return true;
    });
    EXPECT_TRUE(result.stored);
    EXPECT_EQ(defaults_->data("kestrova.state.v1.unreadable"), broken);
    EXPECT_EQ(store_.load().config.loosenDelayHours, 6);
    const auto all = messages();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].starts_with("Failed to decode state: ")) << all[0];
    EXPECT_EQ(all[1], "kept the unreadable state under kestrova.state.v1.unreadable");
}

TEST_P(SharedStoreTest, UpdatesFromTwoThreadsLoseNoChange) {
    constexpr int perThread = 50;
    // Stores a document with the default delay, the base of the sum checked at the end.
    store_.save(SharedState());
    auto count = [this] {
        for (int n = 0; n < perThread; ++n) {
            store_.update([](SharedState& state) {
                ++state.config.loosenDelayHours;
                return true;
            });
        }
    };
    std::thread first(count);
    std::thread second(count);
    first.join();
    second.join();
    // Each update adds one, so 2 * 50 are expected on top of the default. If one thread read the
    // state before the other had written it, an increment would be lost and the sum would fall
    // short.
    EXPECT_EQ(store_.load().config.loosenDelayHours, Config::defaultDelayHours + 2 * perThread);
}

// Runs each fixture test once for each backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, SharedStoreTest, testing::ValuesIn(test::backends()),
                         test::backendName);

TEST(LogTimestampTest, WritesTheYearInFullInTheLocalesOrder) {
    struct StampCase {
        std::string locale;
        std::string stamp;
    };
    // Zone and locale are passed in directly, so the result does not depend on the machine. The
    // locale decides order, separators and the 12 or 24 hour clock; the year has four digits in
    // each.
    const std::vector<StampCase> cases{
        {"en_US", "12/14/2026, 3:41:45\u202fPM"},
        {"de_DE", "14.12.2026, 15:41:45"},
        {"ko_KR", "2026. 12. 14. \uC624\uD6C4 3:41:45"},
        {"en_GB", "14/12/2026, 15:41:45"},  // already in full
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiagnosticLog::timestamp(at("2026-12-14T15:41:45Z"), "UTC", c.locale), c.stamp)
            << c.locale;
    }
}

TEST(ProcessTagTest, NamesTheProcessByItsIdentifiersLastPart) {
    struct TagCase {
        std::optional<std::string> identifier;
        std::string tag;
    };
    const std::string prefix(BuildSettings::bundlePrefix());
    // The usual result is the last part that is not empty, so trailing dots are skipped. The
    // ".mac" identifier under the prefix gives "linux", the bare prefix gives "app" even behind
    // other parts, and an identifier with no parts or none at all gives "?".
    const std::vector<TagCase> cases{
        {prefix + ".mac", "linux"},
        {prefix + ".mac.widgets", "widgets"},
        {prefix, "app"},
        {"com.other." + prefix, "app"},
        {"org.example.tool..", "tool"},
        {"single", "single"},
        {"...", "?"},
        {"", "?"},
        {std::nullopt, "?"},
    };
    MemoryDefaultsStore defaults;
    ManualClock clock;
    MemorySystemLog log;
    for (const auto& c : cases) {
        EXPECT_EQ(SharedStore(defaults, clock, log, c.identifier).processTag(), c.tag)
            << c.identifier.value_or("(none)");
    }
}

}  // namespace sharedstoretest
}  // namespace
}  // namespace kestrova

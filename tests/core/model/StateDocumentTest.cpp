/*
 * Pins the JSON text that SharedState::encode writes and SharedState::decode accepts. Stored
 * fixtures go through decode and are compared with states built in code, then go back through
 * encode and are compared as parsed JSON. The tables of rejected and tolerated input start from
 * full.json, alter one member through changed, and expect either a DecodingError or a state that
 * the case's own check inspects. Those tables address list entries by index, so the order of
 * targets and pending changes must stay the same in full.json and fullState. The closing tests
 * cover equality and the limits of stored dates.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/Json.h"
#include "core/model/SharedState.h"

namespace kestrova {
namespace {
namespace statedocumenttest {

// A file that cannot be opened yields empty text, and the expectation then reports its name. That
// expectation is not fatal, so the empty string is still returned and the caller goes on with it.
std::string fixture(const std::string& name) {
    std::ifstream file(std::string(KESTROVA_TEST_DATA_DIR) + "/model/fixtures/" + name);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// The parse result is dereferenced without a check, so the text must be a well-formed identifier.
// Use this for literals, not for input whose rejection is being tested.
Uuid id(const char* text) {
    return *Uuid::parse(text);
}
// Has the same precondition as id: the literal must parse, because the result is dereferenced
// directly.
Date at(const char* text) {
    return *Iso8601::parse(text);
}

// Kept as text because the runtime maps are keyed by string, while targets and pending changes
// take the parsed form through id. The browser's text is also spelled out in JSON pointers below,
// where it has to match full.json letter for letter.
const char* const browserID = "0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B";
const char* const newsID = "6A1C0B7E-9D2F-4C3A-B5E8-7F9A0B1C2D3E";

// The value fixtures/full.json holds, built member by member.
SharedState fullState() {
    SharedState state;
    Config& config = state.config;

    Target browser;
    browser.id = id(browserID);
    browser.kind = TargetKind::macApp("org.mozilla.firefox");
    browser.also = std::vector{TargetKind::host("youtube.com")};
    browser.nickname = "Browser";
    // Window bounds are minutes of the day: 540 to 1020 is 09:00 to 17:00, and 1440 is the end of
    // the day. The weekday budgets need seven entries; lists of six or eight are dropped on
    // reading, as ToleratedDeviationsRead shows.
    browser.rule = Rule{{{540, 1020, Weekdays::workdays}, {1200, 1440, Weekdays::weekend}},
                        90,
                        std::vector<std::int64_t>{120, 60, 60, 60, 60, 60, 120}};
    browser.addedAt = at("2026-11-02T08:30:00Z");
    browser.systemName = "Firefox";
    browser.undo = RuleUndo{Rule{{}, 1440, std::nullopt}, at("2026-12-14T09:00:00Z")};
    browser.utilityLevel = Utility::hazard;

    Target news;
    news.id = id(newsID);
    news.kind = TargetKind::host("news.example.org");
    news.addedAt = at("2026-11-03T10:00:00Z");
    // The browser's undo saves a rule, while this one saves the absence of a rule together with a
    // time. That is not the same as having no undo, and both forms have to survive the round trip.
    news.undo = RuleUndo{std::nullopt, at("2026-12-14T09:05:00Z")};
    // The pointers below rely on this order: the browser is targets/0 and news is targets/1.
    config.targets = {browser, news};
    config.loosenDelayHours = 48;

    AnchorProfile& anchor = config.anchor;
    anchor.scope = AnchorProfile::Scope::everythingExcept;
    anchor.kinds = {TargetKind::macApp("org.gnome.Calculator"),
                    TargetKind::host("docs.example.com")};
    anchor.isAnchored = true;
    anchor.anchoredAt = at("2026-12-14T07:00:00Z");
    anchor.until = at("2026-12-14T19:00:00Z");
    // The first schedule has a lift minute and the second has none, so both forms of the optional
    // member are covered. A later case removes the first one's liftMinuteOfDay and needs a value
    // there to remove.
    anchor.schedules = {
        {id("1E2D3C4B-5A69-4788-9AAB-BCCDDEEFF001"), 1320, Weekdays::workdays, 420},
        {id("2E2D3C4B-5A69-4788-9AAB-BCCDDEEFF002"), 540, Weekdays::weekend, std::nullopt}};
    anchor.sequence = 7;
    anchor.tags = {{{0, 1, 2, 3, 4, 5, 6, 7}, "Keys"}};
    config.trialStartedAt = at("2026-11-01T00:00:00Z");
    config.trialEndsAt = at("2026-11-15T00:00:00Z");
    config.isInTrial = true;
    config.link = {LinkChoice::never, LinkChoice::always, LinkChoice::never};

    auto change = [](const char* changeID, PendingKind kind, const char* created,
                     const char* effective) {
        return PendingChange{id(changeID), std::move(kind), at(created), at(effective)};
    };
    // Six entries with six different kinds, so each of these variant encodings is covered once.
    // Other tests reach them by position (0 is setRule, 1 removeTarget, 2 setDelay, 3 setUtility),
    // so an added entry belongs at the end, and in full.json as well.
    state.pending = {
        change("A0000000-0000-4000-8000-000000000001",
               PendingKind::setRule(id(browserID), Rule{{{480, 1080}}, 120, std::nullopt}),
               "2026-12-14T08:00:00Z", "2026-12-18T08:00:00Z"),
        change("A0000000-0000-4000-8000-000000000002", PendingKind::removeTarget(id(newsID)),
               "2026-12-14T08:01:00Z", "2026-12-16T08:01:00Z"),
        change("A0000000-0000-4000-8000-000000000003", PendingKind::setDelay(12),
               "2026-12-14T08:02:00Z", "2026-12-22T08:02:00Z"),
        change("A0000000-0000-4000-8000-000000000004",
               PendingKind::setUtility(id(browserID), Utility::essential), "2026-12-14T08:03:00Z",
               "2026-12-22T08:03:00Z"),
        change("A0000000-0000-4000-8000-000000000005",
               PendingKind::unlink(id(browserID), TargetKind::host("youtube.com")),
               "2026-12-14T08:04:00Z", "2026-12-22T08:04:00Z"),
        change("A0000000-0000-4000-8000-000000000006",
               PendingKind::setAnchorSchedules(
                   {{id("3E2D3C4B-5A69-4788-9AAB-BCCDDEEFF003"), 600, Weekdays::sunday, {}}}),
               "2026-12-14T08:05:00Z", "2026-12-22T08:05:00Z"),
    };

    RuntimeState& runtime = state.runtime;
    runtime.exhausted = {{browserID, "2026-12-13"}};
    runtime.warned = {{browserID, "2026-12-14"}};
    runtime.warnedAt = {{browserID, at("2026-12-14T12:30:00Z")}};
    // 12345.5 has an exact binary form, so comparing the uptime with == after a trip through text
    // is reliable.
    runtime.clock = ClockMark{at("2026-12-14T13:00:00Z"), 12345.5};
    runtime.zone = ZoneMark{"Europe/Berlin", at("2026-12-14T06:00:00Z")};
    runtime.lastReconcile = at("2026-12-14T12:59:00Z");
    runtime.lastRegistration = at("2026-12-14T12:58:00Z");
    runtime.registrationError = "carried along";
    runtime.days = {
        {"2026-12-13", DayRecord{{{browserID, TargetDay{true, true, 45, 30, 15}}}, 1, 2, 3, 90}}};
    runtime.recordedThrough = at("2026-12-14T12:00:00Z");
    return state;
}

// Member order carries no meaning, so written documents are compared as parsed values.
Json written(const SharedState& state) {
    return parseJson(state.encode());
}

TEST(StateDocument, NewStateIsWrittenExactlyAsTheFixture) {
    std::string expected = fixture("new-state.json");
    // The encoder's text has no final newline, so those at the end of the fixture are cut before
    // the exact comparison. If the text is empty or holds nothing but newlines, the search gives
    // npos, npos + 1 wraps to 0, and everything is erased.
    expected.erase(expected.find_last_not_of('\n') + 1);
    // Compares raw text instead of parsed values, so this is the check that also pins member order
    // and spacing.
    EXPECT_EQ(SharedState().encode(), expected);
    EXPECT_EQ(SharedState::decode(expected), SharedState());
}

TEST(StateDocument, MinimalDocumentReadsAsTheNewState) {
    // Members the fixture leaves out take their defaults. Those it does give must equal the values
    // of a new state, because the comparison covers them too.
    EXPECT_EQ(SharedState::decode(fixture("minimal.json")), SharedState());
}

TEST(StateDocument, FullDocumentReadsEveryMemberAndWritesItBack) {
    const std::string text = fixture("full.json");
    const SharedState state = SharedState::decode(text);
    // Compared part by part so that a failure points to config, pending or runtime and not just to
    // the state as a whole.
    EXPECT_EQ(state.config, fullState().config);
    EXPECT_EQ(state.pending, fullState().pending);
    EXPECT_EQ(state.runtime, fullState().runtime);
    // Catches members that decode drops or encode invents. Comparing states could not show this,
    // since a member that no record holds leaves both states equal.
    EXPECT_EQ(written(state), parseJson(text));
    EXPECT_EQ(SharedState::decode(state.encode()), state);
}

// Walks objects and arrays to any depth and stops at the first older name. Only member names
// count: a text value such as "brick" does not match, and a scalar ends the recursion with false.
bool holdsOlderKey(const Json& value) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (key == "brick" || key == "isBricked" || key == "brickedAt" || key == "tagID" ||
                holdsOlderKey(member)) {
                return true;
            }
        }
    }
    if (value.is_array()) {
        for (const auto& element : value) {
            if (holdsOlderKey(element)) {
                return true;
            }
        }
    }
    return false;
}

TEST(StateDocument, OlderKeysAreReadAndWrittenBackAsCurrentKeys) {
    // Members not set here must come out of the older document with their default values, since
    // the whole profile is compared.
    AnchorProfile fromBrick;
    fromBrick.kinds = {TargetKind::host("example.com")};
    fromBrick.isAnchored = true;
    fromBrick.anchoredAt = at("2026-12-01T20:00:00Z");
    fromBrick.tags = {{{0xde, 0xad, 0xbe, 0xef}, "Tag 1"}};

    // "anchor" wins over "brick"; a null current member falls back to the older one;
    // "tags", even empty, wins over "tagID".
    AnchorProfile besideCurrent;
    // The time is the one member set apart from a default profile, so a non-default older value
    // taken over in any other place would fail the comparison.
    besideCurrent.anchoredAt = at("2026-12-01T20:00:00Z");

    const struct {
        const char* document;
        AnchorProfile expected;
    } cases[] = {{"legacy-brick", fromBrick}, {"legacy-beside-current", besideCurrent}};
    // Each name stands for two files: the document to read, and the same name with
    // ".written.json", which holds the content expected after a save. The separate search for
    // older keys makes a leftover key show up as exactly that.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const SharedState state = SharedState::decode(fixture(std::string(c.document) + ".json"));
        EXPECT_EQ(state.config.anchor, c.expected);
        EXPECT_FALSE(holdsOlderKey(written(state)));
        EXPECT_EQ(written(state), parseJson(fixture(std::string(c.document) + ".written.json")));
    }
}

// Changes one member of the full document: replaces the value at a JSON pointer, or
// removes the member when the replacement is absent.
std::string changed(const char* pointer, const std::optional<Json>& replacement) {
    // The fixture is parsed anew on each call, so the cases start from the same document and
    // cannot affect one another.
    Json document = parseJson(fixture("full.json"));
    // Within this function, at is the pointer and hides the date helper of the same name.
    const Json::json_pointer at(pointer);
    if (replacement) {
        // If the last name in the pointer is new, the assignment adds the member, which is how
        // unknown members get into the document. JSON null is an ordinary replacement and lands
        // here too; only an empty optional removes.
        document[at] = *replacement;
    } else {
        // Erasing by name works on the parent object, so the pointer must end in an object member
        // and not in a list position. For /config/targets/0/id, the parent is targets/0 and "id"
        // is erased from it.
        document[at.parent_pointer()].erase(at.back());
    }
    return document.dump();
}

// One bad member, however deep in a list or map, makes decode throw instead of returning a partial
// state.
TEST(StateDocument, EveryReadFailureFailsTheWholeDocument) {
    // Removing a member and setting it to null are separate cases: absent erases the member, while
    // nullptr writes JSON null in its place.
    const auto absent = std::nullopt;
    // Some rows fail through an addition. Putting host beside the macApp of targets/0, or setRule
    // beside the removeTarget of pending/1, leaves a variant with two recognised cases, while
    // "website" and "later" leave it with none. Numeric limits are probed right at the edge: days
    // rejects 256 although 255 is tolerated further down, and utilityLevel rejects 4 and -1, the
    // neighbours of its range 0 to 3.
    const struct {
        const char* pointer;
        std::optional<Json> replacement;
    } cases[] = {
        // required members missing or null
        {"/config", absent},
        {"/pending", absent},
        {"/runtime", absent},
        {"/runtime", nullptr},
        {"/config/targets", absent},
        {"/config/loosenDelayHours", absent},
        {"/config/targets/0/id", absent},
        {"/config/targets/0/kind", absent},
        {"/config/targets/0/nickname", absent},
        {"/config/targets/0/addedAt", absent},
        {"/config/targets/0/rule/dailyBudgetMinutes", absent},
        {"/config/targets/0/rule/windows/0/endMinute", absent},
        {"/config/targets/0/undo/savedAt", absent},
        {"/config/link/acceptAdditions", absent},
        {"/config/anchor/schedules/0/days", absent},
        {"/config/anchor/tags/0/name", absent},
        {"/pending/2/kind/setDelay/hours", absent},
        {"/pending/0/effectiveAt", absent},
        {"/runtime/clock/uptime", absent},
        {"/runtime/zone/identifier", absent},
        // values of the wrong kind
        {"/config", Json::array()},
        {"/config/targets", Json::object()},
        {"/config/loosenDelayHours", "24"},
        {"/config/isInTrial", 1},
        {"/config/targets/0/nickname", 5},
        {"/config/targets/0/also", "youtube.com"},
        {"/config/targets/0/systemName", false},
        {"/config/anchor", "anchor"},
        {"/config/anchor/sequence", "7"},
        {"/runtime/exhausted/0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B", 20261213},
        {"/runtime/days/2026-12-13/targets", Json::array()},
        {"/runtime/days/2026-12-13/targets/0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B/spent", "yes"},
        // a fraction where an integer is expected
        {"/config/loosenDelayHours", 24.5},
        {"/runtime/days/2026-12-13/queued", 1.5},
        // numbers out of range
        {"/config/targets/0/rule/windows/0/days", 256},
        {"/config/targets/0/rule/windows/0/days", -1},
        {"/config/targets/0/utilityLevel", 4},
        {"/config/targets/0/utilityLevel", -1},
        {"/pending/3/kind/setUtility/level", 7},
        // variant values that are not one of their raw values
        {"/config/anchor/scope", "everything"},
        {"/config/link/sendAdditions", "sometimes"},
        // payload variants with other than one member
        {"/config/targets/0/kind", Json::object()},
        {"/config/targets/0/kind/host", Json{{"_0", "example.com"}}},
        {"/config/targets/0/kind", Json{{"website", {{"_0", "example.com"}}}}},
        {"/config/targets/1/kind/host", "news.example.org"},
        {"/pending/1/kind/setRule",
         Json{{"targetID", browserID}, {"rule", {{"dailyBudgetMinutes", 1}}}}},
        {"/pending/1/kind", Json{{"later", {{"targetID", browserID}}}}},
        // dates not in the stored form
        {"/config/targets/0/addedAt", "2026-11-02T08:30:00.500Z"},
        {"/config/targets/0/addedAt", "2026-11-02 08:30:00"},
        {"/config/targets/0/addedAt", 1793608200},
        {"/runtime/warnedAt/0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B", "yesterday"},
        // identifiers and bytes that do not parse
        {"/config/targets/0/id", "0F8E5A4C-1B2D-4E3F-8A9B"},
        {"/pending/0/id", "not-an-identifier"},
        {"/config/anchor/tags/0/id", "AAECAwQFBgc"},
        {"/config/anchor/tags/0/id", "!!!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pointer) + " = " +
                     (c.replacement ? c.replacement->dump() : "(removed)"));
        // The exception type matters: anything other than DecodingError, such as an exception of
        // the JSON library, fails the case. So does a removal whose pointer names no member,
        // because the document then stays readable, and this exposes a mistyped pointer.
        EXPECT_THROW(SharedState::decode(changed(c.pointer, c.replacement)), DecodingError);
    }
}

// Two sorts of input meet here: text that is not JSON, including the empty string and a byte that
// is not valid UTF-8, and valid JSON whose top level is not an object. Both must surface as the
// same error type.
TEST(StateDocument, MalformedTextFailsToRead) {
    for (const char* text : {"", "{", "[]", "null", "{\"config\": }", "\xff"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(SharedState::decode(text), DecodingError);
    }
}

TEST(StateDocument, ToleratedDeviationsRead) {
    const auto absent = std::nullopt;
    const struct {
        const char* pointer;
        std::optional<Json> replacement;
        // Each lambda has a type of its own; std::function lets them share one column of the
        // table.
        std::function<void(const SharedState&)> check;
    } cases[] = {
        {"/config/unknownMember", Json{{"ignored", true}},
         [](const SharedState& s) { EXPECT_EQ(s, fullState()); }},
        {"/config/schemaVersion", 2,
         [](const SharedState& s) { EXPECT_EQ(s.config.schemaVersion, 2); }},
        {"/config/schemaVersion", absent,
         [](const SharedState& s) { EXPECT_EQ(s.config.schemaVersion, 1); }},
        {"/config/link", absent,
         [](const SharedState& s) { EXPECT_EQ(s.config.link, LinkPreferences()); }},
        {"/config/isInTrial", nullptr,
         [](const SharedState& s) { EXPECT_FALSE(s.config.isInTrial); }},
        {"/config/loosenDelayHours", 24.0,
         [](const SharedState& s) { EXPECT_EQ(s.config.loosenDelayHours, 24); }},
        {"/config/loosenDelayHours", -5,
         [](const SharedState& s) { EXPECT_EQ(s.config.loosenDelayHours, -5); }},
        {"/config/anchor", nullptr,
         [](const SharedState& s) { EXPECT_EQ(s.config.anchor, AnchorProfile()); }},
        {"/config/targets/0/rule/windows/0/days", 255,
         [](const SharedState& s) {
             // 255 has one bit more than the seven weekdays use. That bit is dropped, which leaves
             // 127, the value of everyDay.
             EXPECT_EQ(s.config.targets[0].rule->windows[0].days, Weekdays::everyDay);
         }},
        {"/config/targets/0/rule/windows/1/days", absent,
         [](const SharedState& s) {
             // The full document gives this window the weekend, so everyDay here can only be the
             // default for a missing member.
             EXPECT_EQ(s.config.targets[0].rule->windows[1].days, Weekdays::everyDay);
         }},
        {"/config/targets/0/rule/windows", nullptr,
         [](const SharedState& s) { EXPECT_TRUE(s.config.targets[0].rule->windows.empty()); }},
        {"/config/targets/0/rule/budgetByWeekday", Json{60, 60, 60, 60, 60, 60},
         [](const SharedState& s) { EXPECT_FALSE(s.config.targets[0].rule->budgetByWeekday); }},
        {"/config/targets/0/rule/budgetByWeekday", Json{60, 60, 60, 60, 60, 60, 60, 60},
         [](const SharedState& s) { EXPECT_FALSE(s.config.targets[0].rule->budgetByWeekday); }},
        {"/config/targets/0/rule/budgetByWeekday", "60",
         [](const SharedState& s) { EXPECT_FALSE(s.config.targets[0].rule->budgetByWeekday); }},
        {"/config/targets/0/rule/budgetByWeekday", Json{60, 60, 60, "60", 60, 60, 60},
         [](const SharedState& s) { EXPECT_FALSE(s.config.targets[0].rule->budgetByWeekday); }},
        {"/config/targets/0/rule/budgetByWeekday", Json{60, 60, 60, 60.5, 60, 60, 60},
         [](const SharedState& s) { EXPECT_FALSE(s.config.targets[0].rule->budgetByWeekday); }},
        {"/config/targets/0/utilityLevel", absent,
         [](const SharedState& s) { EXPECT_FALSE(s.config.targets[0].utilityLevel); }},
        {"/config/targets/1/kind/extra", Json{{"_0", "ignored"}},
         [](const SharedState& s) {
             // The added name is no known case, so host is still the single case found. A second
             // known name in the same place would fail the document.
             EXPECT_EQ(s.config.targets[1].kind, TargetKind::host("news.example.org"));
         }},
        {"/config/targets/1/kind/host/extra", 1,
         [](const SharedState& s) {
             EXPECT_EQ(s.config.targets[1].kind, TargetKind::host("news.example.org"));
         }},
        {"/pending/2/kind/note", "ignored",
         [](const SharedState& s) { EXPECT_EQ(s.pending[2].kind, PendingKind::setDelay(12)); }},
        {"/config/anchor/tags",
         Json::parse(R"([{"id":"AQ==","name":"1"},{"id":"Ag==","name":"2"},{"id":"Aw==","name":"3"},
                         {"id":"BA==","name":"4"},{"id":"BQ==","name":"5"}])"),
         [](const SharedState& s) {
             // Five tags are offered and the first three are kept, in order. The written size
             // shows that the other two are gone after the next save, not merely hidden.
             const std::vector<PairedTag> firstThree{{{1}, "1"}, {{2}, "2"}, {{3}, "3"}};
             EXPECT_EQ(s.config.anchor.tags, firstThree);
             EXPECT_EQ(written(s)["config"]["anchor"]["tags"].size(), 3U);
         }},
        {"/config/anchor/schedules/0/liftMinuteOfDay", absent,
         [](const SharedState& s) {
             // An empty optional is left out of the written schedule instead of being stored as
             // null.
             EXPECT_FALSE(s.config.anchor.schedules[0].liftMinuteOfDay);
             EXPECT_FALSE(
                 written(s)["config"]["anchor"]["schedules"][0].contains("liftMinuteOfDay"));
         }},
        {"/runtime", Json::object(),
         [](const SharedState& s) { EXPECT_EQ(s.runtime, RuntimeState()); }},
        {"/runtime/days/2026-12-13", Json::object(),
         [](const SharedState& s) {
             // An empty object is enough for a day to read, yet the day is written back with its
             // five members in full.
             EXPECT_EQ(s.runtime.days.at("2026-12-13"), DayRecord());
             EXPECT_EQ(written(s)["runtime"]["days"]["2026-12-13"].size(), 5U);
         }},
        {"/runtime/days/2026-12-13/targets/0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B",
         Json{{"spent", true}},
         [](const SharedState& s) {
             // The replacement gives only spent, so the other flag becomes false and the three
             // counts become 0 in place of the 45, 30 and 15 of the full document.
             const TargetDay day = s.runtime.days.at("2026-12-13").targets.at(browserID);
             EXPECT_EQ(day, (TargetDay{true, false, 0, 0, 0}));
         }},
        {"/runtime/zone/movedAt", absent,
         [](const SharedState& s) {
             EXPECT_EQ(s.runtime.zone, (ZoneMark{"Europe/Berlin", {}}));
         }},
        {"/runtime/exhausted/unconfigured", "2026-12-01",
         [](const SharedState& s) {
             // Keys of this map are free text: one that is no identifier and belongs to no target
             // is kept and written again.
             EXPECT_EQ(s.runtime.exhausted.at("unconfigured"), "2026-12-01");
             EXPECT_EQ(written(s)["runtime"]["exhausted"]["unconfigured"], "2026-12-01");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pointer) + " = " +
                     (c.replacement ? c.replacement->dump() : "(removed)"));
        const std::string text = changed(c.pointer, c.replacement);
        // Decoding is tried here first so that a throw is reported with the case's trace instead
        // of escaping from the next line. A failure ends the test, and the cases after it do not
        // run.
        ASSERT_NO_THROW(SharedState::decode(text));
        c.check(SharedState::decode(text));
    }
}

TEST(StateDocument, MembersThatNoRecordNamesAreGoneAfterTheNextSave) {
    const SharedState state = SharedState::decode(changed("/config/targets/0/color", "red"));
    EXPECT_FALSE(written(state)["config"]["targets"][0].contains("color"));
}

TEST(StateDocument, AMemberNamedTwiceReadsItsLastValue) {
    // Given as raw text because a Json object holds one value per name and could not express the
    // repetition.
    const SharedState state = SharedState::decode(
        R"({"config": {"targets": [], "loosenDelayHours": 12, "loosenDelayHours": 6},
            "pending": [], "runtime": {}})");
    EXPECT_EQ(state.config.loosenDelayHours, 6);
}

TEST(StateDocument, TargetsSharingAnIdentifierKeepTheFirst) {
    Json document = parseJson(fixture("full.json"));
    // The copy is the news target under the browser's identifier, appended as the third entry.
    // Since the first holder of an identifier wins, the browser stays at index 0 and the copy
    // disappears, which leaves the original two targets.
    Json copy = document["config"]["targets"][1];
    copy["id"] = browserID;
    document["config"]["targets"].push_back(copy);
    const SharedState state = SharedState::decode(document.dump());
    EXPECT_EQ(state.config.targets, fullState().config.targets);
}

TEST(StateDocument, EqualityTakesEveryMemberAndTheOrderOfListsButNotOfMaps) {
    const SharedState full = fullState();
    // Applies a change to a copy, so full stays intact and each inequality below comes from a
    // single altered detail.
    auto with = [&](auto change) {
        SharedState state = full;
        change(state);
        return state;
    };
    EXPECT_EQ(full, fullState());
    EXPECT_NE(full,
              with([](SharedState& s) { std::swap(s.config.targets[0], s.config.targets[1]); }));
    EXPECT_NE(full, with([](SharedState& s) { std::swap(s.pending[0], s.pending[1]); }));
    EXPECT_NE(full, with([](SharedState& s) {
                  s.pending[0].effectiveAt = s.pending[0].effectiveAt.adding(1);
              }));
    EXPECT_NE(full, with([](SharedState& s) { s.runtime.registrationError.reset(); }));
    EXPECT_NE(full, with([](SharedState& s) {
                  // This counts as a difference only because fullState stores a non-zero value
                  // here.
                  s.runtime.days.begin()->second.longestAnchorMinutes = 0;
              }));
    EXPECT_NE(full, with([](SharedState& s) { s.config.anchor.tags.clear(); }));
    EXPECT_NE(full, with([](SharedState& s) { s.config.targets[1].undo.reset(); }));
    EXPECT_NE(full, with([](SharedState& s) { s.runtime.clock->uptime += 0.5; }));

    // The maps in fullState hold one entry each and cannot show an order. This builds a small
    // document with two warned entries in the order given, so both orders can be decoded and
    // compared.
    const auto mapsIn = [](const char* first, const char* second) {
        return SharedState::decode(
            std::string(R"({"config": {"targets": [], "loosenDelayHours": 24},
            "pending": [], "runtime": {"warned": {)") +
            first + ", " + second + "}}}");
    };
    const char* a = R"("0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B": "2026-12-14")";
    const char* b = R"("6A1C0B7E-9D2F-4C3A-B5E8-7F9A0B1C2D3E": "2026-12-13")";
    EXPECT_EQ(mapsIn(a, b), mapsIn(b, a));
}

TEST(StateDocument, DatesHoldWholeSecondsThroughASaveAndALoad) {
    SharedState state;
    // The fraction is lost when the date is written, so the loaded state differs from the one in
    // memory. A state has to have its dates cut with wholeSeconds before it can equal its stored
    // form.
    state.runtime.lastReconcile = Date::fromSeconds(1797000000.75);
    EXPECT_NE(SharedState::decode(state.encode()), state);

    state.runtime.lastReconcile = state.runtime.lastReconcile->wholeSeconds();
    EXPECT_EQ(SharedState::decode(state.encode()), state);
}

TEST(StateDocument, DatesBeyondFourYearDigitsFailToEncode) {
    SharedState state;
    // 1e15 seconds reach millions of years ahead, far past year 9999. The save itself fails, so no
    // text with a longer year is ever produced.
    state.config.trialEndsAt = Date::fromSeconds(1e15);
    EXPECT_THROW((void)state.encode(), EncodingError);
}

}  // namespace statedocumenttest
}  // namespace
}  // namespace kestrova

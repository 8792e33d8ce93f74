/*
 * Checks when StateCache decodes the stored document again and when it may hand out the state it
 * already has. Two SharedStores on separate connections to one SQLite file play this process and
 * another one. Tests load through the cache, let one side write, load again and compare the
 * decodes() counter before and after. Whatever the counter says, the cached state must equal what
 * a plain load gives, since a stale state would be worse than an extra decode.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "StoreTestSupport.h"
#include "core/store/SharedStore.h"
#include "core/store/StateCache.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova {
namespace {
namespace statecachetest {

// A store that cannot say whether anything changed.
class UnversionedStore final : public DefaultsStore {
public:
    std::optional<DefaultsValue> value(std::string_view key) const override {
        return inner_.value(key);
    }
    bool set(std::string_view key, const DefaultsValue& value) override {
        return inner_.set(key, value);
    }
    bool remove(std::string_view key) override { return inner_.remove(key); }
    bool update(std::string_view key, const Change& change) override {
        return inner_.update(key, change);
    }

private:
    // Held as a member and not inherited from, so only the four calls above reach it and the base
    // class answers everything else.
    MemoryDefaultsStore inner_;
};

// The delay works as a marker that tells which save a loaded state came from. The fixed target id
// lets a test learn a name for it.
SharedState withDelay(std::int64_t hours) {
    SharedState state;
    Target target;
    target.id = *Uuid::parse("0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B");
    target.kind = TargetKind::macApp("org.example.app");
    state.config.targets = {target};
    state.config.loosenDelayHours = hours;
    return state;
}

// This process and another one (the widget, a merge) on one suite file.
class StateCacheTest : public testing::Test {
protected:
    test::TemporaryFolder folder_;
    ManualClock clock_{Date{1.8e9}, 5000, "America/New_York"};
    MemorySystemLog log_;
    // Two connections to the same path, so a write through one reaches the other by way of the
    // file, as between processes. The stores and the cache refer to the members above them, so
    // this order must stay.
    SqliteDefaultsStore ownSuite_{folder_.path() / "suite.sqlite"};
    SqliteDefaultsStore otherSuite_{folder_.path() / "suite.sqlite"};
    SharedStore own_{ownSuite_, clock_, log_, SharedStore::applicationIdentifier()};
    SharedStore other_{otherSuite_, clock_, log_, SharedStore::widgetIdentifier()};
    StateCache cache_{own_};
};

TEST_F(StateCacheTest, DecodesAgainOnlyWhenSomethingMayHaveChanged) {
    struct Case {
        std::string name;
        std::function<void()> between;
        bool decodes;
        std::int64_t delay;  // of the state loaded afterwards
        std::optional<std::string> learned = std::nullopt;
    };
    // The cases run in order on one suite, and each expects what the earlier ones left, so 48
    // still holds in the third. A write through writeBeside costs no decode unless another process
    // saved during it. A log line written directly through own_ does cost one, although the
    // document is unchanged.
    const Case cases[] = {
        {"nothing", [] {}, false, 24},
        {"another process saves the state", [&] { other_.save(withDelay(48)); }, true, 48},
        {"this process writes beside the state",
         [&] { cache_.writeBeside([&] { return ownSuite_.set("kestrova.mac.usage.v1", true); }); },
         false, 48},
        {"another process saves while this one writes beside",
         [&] {
             cache_.writeBeside([&] {
                 other_.save(withDelay(72));
                 return ownSuite_.set("kestrova.mac.usage.v1", false);
             });
         },
         true, 72},
        {"this process logs", [&] { own_.log("a line"); }, true, 72},
        {"another process learns a name",
         [&] {
             otherSuite_.set(SharedStore::namesKey,
                             DefaultsDictionary{{"0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B",
                                                 std::string("Example")}});
         },
         true, 72, "Example"},
    };
    own_.save(withDelay(24));
    // Fills the cache, so that the first case starts with a state that can be reused.
    cache_.load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter runs on through all cases, so only its difference says anything about one of
        // them.
        const auto before = cache_.decodes();
        c.between();
        const SharedState loaded = *cache_.load();
        EXPECT_EQ(cache_.decodes() - before, c.decodes ? 1 : 0);
        EXPECT_EQ(loaded.config.loosenDelayHours, c.delay);
        EXPECT_EQ(loaded.config.targets.at(0).systemName, c.learned);
        EXPECT_EQ(loaded, own_.load()) << "the cache gives what a load gives";
    }
}

// Every moment of the document with a fraction, which the stored text floors away.
SharedState withFractions() {
    SharedState state = withDelay(24);
    // The document keeps whole seconds, so 1.8e9 + 0.75 is loaded as 1.8e9. A cache that returned
    // the saved state unchanged would differ from a load in every field set to this moment.
    const Date moment{1.8e9 + 0.75};
    Target& target = state.config.targets.at(0);
    target.addedAt = moment;
    target.undo = RuleUndo{std::nullopt, moment};
    state.config.trialStartedAt = moment;
    state.config.trialEndsAt = moment;
    state.config.anchor.anchoredAt = moment;
    state.config.anchor.until = moment;
    PendingChange change;
    change.id = target.id;
    change.kind = PendingKind::setDelay(30);
    change.createdAt = moment;
    change.effectiveAt = moment;
    state.pending = {change};
    state.runtime.warnedAt[target.id.text()] = moment;
    state.runtime.lastReconcile = moment;
    state.runtime.lastRegistration = moment;
    state.runtime.recordedThrough = moment;
    // The hold has just begun, so a save with the clock in New York keeps Paris and logs nothing.
    // A log line would be a further write and force a decode.
    state.runtime.zone = ZoneMark{"Europe/Paris", moment};
    return state;
}

// The cache's own save is handed out again as a load of the stored document gives it.
TEST_F(StateCacheTest, ItsOwnSaveIsNotDecodedAgain) {
    struct Case {
        std::string name;
        std::function<void()> before;  // between the load and the save
        bool decodes;
    };
    // A write that slips in between the cache's load and its save means that the suite is no
    // longer as the cache knew it, so the next load has to decode.
    const Case cases[] = {
        {"the save alone", [] {}, false},
        {"another process saved first", [&] { other_.save(withDelay(48)); }, true},
        {"this process logged first", [&] { own_.log("a line"); }, true},
    };
    own_.save(withDelay(24));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the cache up to date again, whatever the case before left behind.
        cache_.load();
        c.before();
        ASSERT_TRUE(cache_.save(withFractions()));
        const auto before = cache_.decodes();
        const SharedState loaded = *cache_.load();
        EXPECT_EQ(cache_.decodes() - before, c.decodes ? 1 : 0);
        EXPECT_EQ(loaded, own_.load()) << "the cache gives what a load gives";
    }
}

TEST_F(StateCacheTest, ASaveThatLogsTheZoneIsDecodedAgain) {
    own_.save(withDelay(24));
    cache_.load();
    SharedState moved = withDelay(24);
    // Without a running hold the save starts one and logs it. That second write to the suite goes
    // beyond the document, so the cache cannot count on its own copy.
    moved.runtime.zone = ZoneMark{"Europe/Paris", std::nullopt};  // the clock says New York
    ASSERT_TRUE(cache_.save(moved));
    const auto before = cache_.decodes();
    EXPECT_EQ(*cache_.load(), own_.load());
    EXPECT_EQ(cache_.decodes() - before, 1);
}

TEST(StateCacheWithoutVersionTest, DecodesEveryTime) {
    UnversionedStore suite;
    ManualClock clock{Date{1.8e9}, 5000, "America/New_York"};
    MemorySystemLog log;
    SharedStore store(suite, clock, log, SharedStore::applicationIdentifier());
    StateCache cache(store);
    store.save(withDelay(30));
    cache.load();
    // Sparing a decode needs a store that can tell whether something changed; here even
    // writeBeside does not help.
    cache.writeBeside([&] { return suite.set("kestrova.mac.usage.v1", true); });
    EXPECT_EQ(cache.load()->config.loosenDelayHours, 30);
    // One decode for each of the two loads.
    EXPECT_EQ(cache.decodes(), 2);
}

}  // namespace statecachetest
}  // namespace
}  // namespace kestrova

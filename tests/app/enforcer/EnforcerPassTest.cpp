/*
 * Checks what a pass counts, saves, logs and sends on: time used, a moved device clock, anchors
 * that drop and lift, and the moment until which the filter holds its hosts. Tests about elapsed
 * time run a first tick and then move the clock, because later passes measure from what the first
 * one recorded. The results are read from the store, the ledger, the log, the notices and the
 * filter's syncs, with the enforcer's own drift and decision beside them.
 */
#include <functional>

#include "EnforcerFixture.h"
#include "core/link/AnchorRecord.h"
#include "core/policy/NotificationPreferences.h"

namespace kestrova::app::testing {
namespace {
namespace enforcerpasstest {

// One target used all day with a generous budget, in front and counted.
SharedState counted() {
    SharedState state;
    state.config.targets = {app(1, rule({}, 600))};
    return state;
}

TEST_F(EnforcerTest, TimerPassesCountTheirTimeAndEventPassesNothing) {
    // The script runs after the first pass, and seconds is the whole time the ledger must then
    // hold for the target.
    struct Case {
        const char* name;
        std::function<void()> script;
        double seconds;
    };
    const Case cases[] = {
        {"a timer pass counts the second since the last", [&] { pass(1); }, 1},
        {"an event pass counts nothing and does not move the last timer pass",
         [&] {
             // The event pass leaves this second uncounted, and the timer pass a second later
             // measures from the last timer pass, so it counts both: 2 s.
             clock.advance(1);
             enforcer->tick("app event");
             pass(1);
         },
         2},
        {"a sleep of an hour counts 5 s", [&] { pass(3600); }, 5},
        {"the device clock moved back two minutes counts 0 s",
         [&] {
             // The clock is set but not advanced, so no time has gone by that could be counted.
             clock.setNow(clock.now().adding(-120));
             enforcer->tick();
         },
         0},
        {"the device clock moved back an hour keeps counting",
         [&] {
             // After the jump two passes of 1 s each still add up to 2 s, so the count does not
             // follow the device's date.
             clock.setNow(clock.now().adding(-3600));
             pass(1);
             pass(1);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults outlive a case, so without this the new enforcer would start from the
        // seconds the previous case saved. The clock is not reset: each case goes on from the time
        // the last one left.
        defaults.remove(UsageLedger::storeKey);
        make(counted());
        front("app1");
        enforcer->tick();  // the pass right after launch counts nothing
        c.script();
        EXPECT_EQ(enforcer->ledger().secondsFor(uuid(1)), c.seconds);
    }
}

TEST_F(EnforcerTest, ClockMovedAwayIsLoggedOnceAndItsReturnOnce) {
    make(counted());
    enforcer->tick();
    clock.setNow(clock.now().adding(-3600));
    // Two passes run at the same drift, so a message written at each of them would be counted
    // twice below.
    pass();
    pass();
    // The drift is the device clock minus the trusted time, hence negative when the device is
    // behind.
    EXPECT_EQ(enforcer->drift(), -3600);
    EXPECT_EQ(logged("device clock is 1 h 0 min behind; running on Kestrova's own time"), 1);
    // The shorter prefix shows that no second message with another figure was logged either.
    EXPECT_EQ(logged("device clock is"), 1);

    clock.setNow(clock.now().adding(3600));
    pass();
    pass();
    EXPECT_EQ(enforcer->drift(), 0);
    EXPECT_EQ(logged("device clock agrees again"), 1);
}

TEST_F(EnforcerTest, PassWithoutChangeSavesNothingWhileReconcileAlwaysSaves) {
    SharedState state;
    // At 10:00 the application is inside its window of 09:00 to 17:00 (540 to 1020), while the
    // site's window ended at 01:00 (60). That gives the apps=0 sites=1 of the log line below.
    state.config.targets = {app(1, rule({{540, 1020, Weekdays::everyDay}}, 60)),
                            site(2, "news.example", rule({{0, 60, Weekdays::everyDay}}))};
    make(state);
    enforcer->tick();  // records the first moment
    // Comparing the whole stored document catches even a save that would renew nothing but a time.
    const auto document = defaults.data(SharedStore::stateKey);
    const int before = changes;

    pass(1);
    pass(1);
    EXPECT_EQ(defaults.data(SharedStore::stateKey), document);
    EXPECT_EQ(changes, before);

    const Decision decision = enforcer->reconcile(std::nullopt, "edit");
    EXPECT_EQ(changes, before + 1);
    // The stored time is in whole seconds, so the clock's time is cut the same way before
    // comparing.
    EXPECT_EQ(stored().runtime.lastReconcile, clock.now().wholeSeconds());
    EXPECT_EQ(decision.blockedHosts, TextSet{"news.example"});
    EXPECT_EQ(logged("reconcile (edit): blocked apps=0 sites=1"), 1);

    // Here the time is handed in rather than left to the enforcer.
    enforcer->reconcile(clock.now(), "edit");
    EXPECT_EQ(changes, before + 2) << "saved and told again, though nothing changed";
}

TEST_F(EnforcerTest, TimedAnchorIsLiftedOnceItsEndHasPassed) {
    SharedState state;
    state.config.anchor.kinds = {TargetKind::macApp("app1")};
    state.config.anchor.isAnchored = true;
    state.config.anchor.anchoredAt = clock.now().adding(-600);
    state.config.anchor.until = clock.now().adding(30);
    make(state);
    enforcer->tick();
    EXPECT_TRUE(stored().config.anchor.isAnchored);

    // This pass lands exactly on the anchor's end and the next one a second after it. The checks
    // come after both, so the test does not fix which of the two lifts the anchor.
    pass(30);
    pass(1);
    const AnchorProfile anchor = stored().config.anchor;
    EXPECT_FALSE(anchor.isAnchored);
    EXPECT_EQ(anchor.anchoredAt, std::nullopt);
    EXPECT_EQ(anchor.until, std::nullopt);
    EXPECT_EQ(logged("a timed anchor's time had passed; lifted it"), 1);
    // Lifting shows in the log alone and posts no notice.
    EXPECT_TRUE(notifications.delivered().empty());
}

// An Anchor over one application with a paired tag, so schedules may drop it.
SharedState anchorWith(std::vector<AnchorSchedule> schedules) {
    SharedState state;
    // The target has no rule, so a block on app1 can come from the anchor alone.
    state.config.targets = {app(1, std::nullopt)};
    state.config.anchor.kinds = {TargetKind::macApp("app1")};
    state.config.anchor.tags = {PairedTag{{1, 2, 3}, "Keys"}};
    state.config.anchor.schedules = std::move(schedules);
    return state;
}

// Ids start above 50 to keep clear of the targets' small numbers. Minutes count from midnight, so
// 10 * 60 + 1 is 10:01, and a lift of nullopt holds until the tag is scanned.
AnchorSchedule schedule(int n, std::int64_t minute, std::optional<std::int64_t> lift) {
    return AnchorSchedule{uuid(50 + n), minute, Weekdays::everyDay, lift};
}

TEST_F(EnforcerTest, DropMinuteThatPassedWhileClosedIsNotPerformedAtLaunch) {
    make(anchorWith({schedule(1, 9 * 60 + 55, std::nullopt)}));  // 09:55, before launch
    enforcer->tick();
    // A second pass at 10:01 shows that the missed drop is not made up for later either.
    pass(60);
    EXPECT_FALSE(stored().config.anchor.isAnchored);
    EXPECT_EQ(logged("dropped anchor on schedule"), 0);
}

TEST_F(EnforcerTest, ScheduledDropIsLoggedPostedAndPublished) {
    make(anchorWith({schedule(1, 10 * 60 + 1, 11 * 60)}));  // 10:01 until 11:00
    enforcer->tick();
    // Brings the clock to 10:01:01, just past the drop minute.
    pass(61);
    const AnchorProfile anchor = stored().config.anchor;
    ASSERT_TRUE(anchor.isAnchored);
    EXPECT_EQ(anchor.until, local(12, 14, 11, 0));
    // The time has a narrow no-break space (U+202F) before AM; an ordinary space would not match.
    EXPECT_EQ(logged("dropped anchor on schedule: 1 item until 11:00\u202FAM"), 1);
    // Must hold before the first notice is read, as an empty list has no element 0.
    ASSERT_EQ(notifications.delivered().size(), 1U);
    const NotificationRequest notice = notifications.delivered()[0];
    EXPECT_EQ(notice.identifier, "anchor-dropped");
    EXPECT_EQ(notice.title, "Anchor dropped");
    EXPECT_EQ(notice.body, "1 item locked until 11:00\u202FAM.");
    EXPECT_EQ(notice.categoryIdentifier, "");
    EXPECT_TRUE(cloudDevice->value(AnchorRecord::key).has_value());
    EXPECT_EQ(enforcer->lastDecision().blockedApps, TextSet{"app1"}) << "held in the same pass";
}

TEST_F(EnforcerTest, LatePassCarriesOutEveryDropThatFellDue) {
    // 10:01 until 10:02, then 10:03 until noon; the pass comes at 10:05. The first
    // drop has lifted already; the second must still hold.
    make(anchorWith({schedule(1, 10 * 60 + 1, 10 * 60 + 2), schedule(2, 10 * 60 + 3, 12 * 60)}));
    enforcer->tick();
    // At 10:05 both drops are due. An event pass carries them out too, although it counts no time.
    clock.advance(300);
    enforcer->tick("app event");
    const AnchorProfile anchor = stored().config.anchor;
    EXPECT_TRUE(anchor.isAnchored);
    EXPECT_EQ(anchor.until, local(12, 14, 12, 0));
}

TEST_F(EnforcerTest, MutedAnchorNoticeIsNotPostedButTheDropHappens) {
    // The preference lives in the same defaults store the enforcer works on, and is set before the
    // first pass.
    NotificationPreferences::set(defaults, NotificationKind::anchorDropped, false);
    make(anchorWith({schedule(1, 10 * 60 + 1, std::nullopt)}));
    enforcer->tick();
    pass(61);
    EXPECT_TRUE(stored().config.anchor.isAnchored);
    EXPECT_EQ(logged("dropped anchor on schedule: 1 item until you scan your tag"), 1);
    EXPECT_TRUE(notifications.delivered().empty());
}

TEST_F(EnforcerTest, HeldZoneSendsTheFilterTheEarlierTransitionShiftedByTheDrift) {
    // Open 11:00 to 23:00. At 16:00 in Berlin the next change is 23:00 there (22:00
    // UTC); in the held New York zone it is 11:00 (16:00 UTC). The device clock runs
    // an hour behind the trusted time.
    SharedState state;
    state.config.targets = {site(1, "news.example", rule({{660, 1380, Weekdays::everyDay}}))};
    store.save(state);
    // The first save was made under New York, so the zone the store already knows differs from the
    // device's at the next save.
    clock.setTimeZoneIdentifier("Europe/Berlin");
    store.save(store.load());  // the save notes the move and holds New York
    makeOnly();
    clock.setNow(clock.now().adding(-3600));
    enforcer->tick();
    ASSERT_FALSE(enforcer->zone().isSettled());
    ASSERT_EQ(enforcer->drift(), -3600);
    ASSERT_FALSE(filter.syncs.empty());
    // 11:00 in New York is 16:00 UTC in trusted time. The device clock shows 15:00 UTC at that
    // moment, so the end is moved by the drift of -3600 s to fall due at the right time on the
    // device.
    EXPECT_EQ(filter.syncs.back().until, local(12, 14, 11, 0).adding(-3600));
    EXPECT_EQ(filter.syncs.back().hosts, TextSet{"news.example"}) << "closed in New York";
}

TEST_F(EnforcerTest, SettledZoneSendsTheNextTransition) {
    SharedState state;
    state.config.targets = {site(1, "news.example", rule({{660, 1380, Weekdays::everyDay}}))};
    make(state);
    enforcer->tick();
    // Without drift or a held zone the window's opening at 11:00 is passed on unchanged.
    EXPECT_EQ(filter.syncs.back().until, local(12, 14, 11, 0));
    EXPECT_EQ(filter.syncs.back().hosts, TextSet{"news.example"});
    // One tick hands the decision to each of the two steps once.
    EXPECT_EQ(apps.decisions.size(), 1U);
    EXPECT_EQ(browser.decisions.size(), 1U);
}

}  // namespace enforcerpasstest
}  // namespace
}  // namespace kestrova::app::testing

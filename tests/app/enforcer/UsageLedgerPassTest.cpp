/*
 * Checks how a day's usage ledger is closed and moved into the usage history when the day changes,
 * and how both are read back. The ledger and the history are put into the defaults before the
 * enforcer is made, and tick() then compares the ledger's day key with the current day. On a
 * difference the old seconds go into the history and the ledger takes up the new day. Reading
 * through usedSeconds() or measured() gives correct figures even before that first tick.
 */
#include "EnforcerFixture.h"

namespace kestrova::app::testing {
namespace {
namespace usageledgerpasstest {

const TimeWindow allDay{0, 1440, Weekdays::everyDay};

// Reads what was written to the defaults rather than the enforcer's own copy; no stored data gives
// an empty history.
UsageHistory storedHistory(const DefaultsStore& defaults) {
    const auto data = defaults.data(UsageHistory::storeKey);
    return data ? UsageHistory::decode(*data) : UsageHistory{};
}

TEST_F(EnforcerTest, NewDayMovesTheLedgerIntoTheHistory) {
    struct Case {
        const char* name;
        UsageLedger ledger;
        UsageHistory history;
        UsageHistory expectedHistory;
        int rollovers;
    };
    // 20 November lies 24 days before the fixture's 14 December. It vanishes in the case that
    // rolls over and stays in the one that does not, because pruning is part of the rollover.
    UsageHistory old;
    old.days["2026-11-20"] = {{uuid(1), 5}};  // past the 14 kept days
    // Any day key other than today's triggers the move, whether it is earlier or later.
    const Case cases[] = {
        {"yesterday's ledger with two targets",
         {"2026-12-13", {{uuid(1), 100}, {uuid(2), 200}}},
         {},
         {{{"2026-12-13", {{uuid(1), 100}, {uuid(2), 200}}}}},
         1},
        {"an empty ledger adds no entry but prunes", {"2026-12-13", {}}, old, {}, 1},
        {"a ledger of a later day also rolls over",
         {"2026-12-15", {{uuid(1), 50}}},
         {},
         {{{"2026-12-15", {{uuid(1), 50}}}}},
         1},
        {"today's ledger stays", {"2026-12-14", {{uuid(1), 50}}}, old, old, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.ledger.save(defaults);
        defaults.set(UsageHistory::storeKey, c.history.encode());
        rollovers = 0;
        SharedState state;
        state.config.targets = {app(1, rule({allDay})), app(2, rule({allDay}))};
        make(state);
        enforcer->tick();
        // A second tick on the same day must not roll over again.
        enforcer->tick("app event");
        EXPECT_EQ(rollovers, c.rollovers);
        EXPECT_EQ(storedHistory(defaults), c.expectedHistory);
        EXPECT_EQ(enforcer->ledger().dayKey, "2026-12-14");
        EXPECT_EQ(UsageLedger::load(defaults, ""), enforcer->ledger());
    }
}

TEST_F(EnforcerTest, ClockBackAndForthAcrossMidnightLosesNoUsage) {
    // 00:01 on the 15th, a minute used today and an hour yesterday. The machine starts
    // again with its clock two minutes back (a new boot trusts the wall clock), then
    // time runs on past midnight.
    clock.setNow(local(12, 15, 0, 1));
    UsageLedger{"2026-12-15", {{uuid(1), 60}}}.save(defaults);
    UsageHistory history;
    history.days["2026-12-14"] = {{uuid(1), 3600}};
    defaults.set(UsageHistory::storeKey, history.encode());
    SharedState state;
    state.config.targets = {app(1, rule({allDay}))};
    make(state);
    front("app1");
    enforcer->tick();

    // From 00:01 on the 15th this goes back to 23:59 on the 14th; the short uptime set next marks
    // the new boot.
    clock.setNow(clock.now().adding(-120));
    clock.setUptime(30);
    enforcer->tick();
    // The ledger changes places with the history: the 60 s of the 15th are put away, and the 3600
    // s of the 14th come back as the running total.
    EXPECT_EQ(enforcer->ledger().dayKey, "2026-12-14");
    EXPECT_EQ(enforcer->usedSeconds(uuid(1)), 3600) << "yesterday goes on from its hour";
    pass(1);

    // With the following pass 121 s go by since the last count. The cap leaves 5 of them, and they
    // go to the new day: 60 + 5 = 65.
    clock.advance(120);
    pass(1);
    EXPECT_EQ(enforcer->ledger().dayKey, "2026-12-15");
    EXPECT_EQ(storedHistory(defaults).days.at("2026-12-14").at(uuid(1)), 3601);
    // A day resumed as the ledger is taken out of the history, or measured() would have two
    // figures for it.
    EXPECT_FALSE(storedHistory(defaults).days.contains("2026-12-15"));
    EXPECT_EQ(enforcer->usedSeconds(uuid(1)), 65) << "today's minute kept, plus the capped 5 s";
    // One change of day backwards and one forwards.
    EXPECT_EQ(rollovers, 2);
}

TEST_F(EnforcerTest, UsedSecondsAreWholeSecondsOfTodayOnly) {
    UsageLedger{"2026-12-14", {{uuid(1), 59.9}}}.save(defaults);
    make(SharedState{});
    // Fractions are cut off, not rounded, so 59.9 gives 59. A target without an entry gives 0.
    EXPECT_EQ(enforcer->usedSeconds(uuid(1)), 59);
    EXPECT_EQ(enforcer->usedSeconds(uuid(2)), 0);
}

TEST_F(EnforcerTest, LedgerOfYesterdayShowsOnlyInTheMeasuredDaysUntilThePass) {
    UsageHistory history;
    history.days["2026-12-12"] = {{uuid(1), 10}};
    defaults.set(UsageHistory::storeKey, history.encode());
    UsageLedger{"2026-12-13", {{uuid(1), 30}}}.save(defaults);
    make(SharedState{});
    // No tick has run yet, so the ledger still belongs to the 13th. Its 30 s are not today's, but
    // measured() already lists them under their own day.
    EXPECT_EQ(enforcer->usedSeconds(uuid(1)), 0);
    UsageHistory expected = history;
    expected.days["2026-12-13"] = {{uuid(1), 30}};
    EXPECT_EQ(enforcer->measured(), expected);

    enforcer->tick();
    EXPECT_EQ(enforcer->measured(), expected) << "an empty ledger adds no day";
}

TEST_F(EnforcerTest, MeasuredShowsTodayAsTheNewestDay) {
    SharedState state;
    state.config.targets = {app(1, rule({allDay}))};
    make(state);
    EXPECT_EQ(enforcer->measured(), UsageHistory{});
    front("app1");
    enforcer->tick();
    pass(2);
    // The seconds are still in the ledger; measured() adds them to the stored days when it is
    // asked.
    EXPECT_EQ(enforcer->measured().days, (decltype(UsageHistory::days){{"2026-12-14", {{uuid(1), 2}}}}));
}

TEST_F(EnforcerTest, HeldZoneCountsInTheHeldDay) {
    // 23:30 in New York, already the 15th in Tokyo, where the machine has just moved.
    clock.setNow(local(12, 14, 23, 30));
    UsageLedger{"2026-12-14", {{uuid(1), 100}}}.save(defaults);
    SharedState state;
    state.config.targets = {app(1, rule({allDay}))};
    store.save(state);
    // The state was saved under the old zone first, and is saved once more after the change. The
    // order matters: the zone in force at the first save is the one that goes on deciding the day.
    clock.setTimeZoneIdentifier("Asia/Tokyo");
    store.save(store.load());
    makeOnly();
    front("app1");
    enforcer->tick();
    pass(1);
    EXPECT_EQ(rollovers, 0);
    // In Tokyo it is 13:30 on the 15th. Counting by the new zone would have rolled over and
    // started from zero instead of reaching 101.
    EXPECT_EQ(enforcer->ledger().dayKey, "2026-12-14");
    EXPECT_EQ(enforcer->usedSeconds(uuid(1)), 101);
}

}  // namespace usageledgerpasstest
}  // namespace
}  // namespace kestrova::app::testing

/*
 * Checks the count of activities that window rules and Anchor schedules need together, and the
 * refusal once that count reaches 20. The tests build a SharedState in memory, count its distinct
 * window times, then its distinct drop and lift minutes, and last ask for a reason against a
 * proposed schedule list. Saved settings and waiting changes count side by side, because a change
 * that lands later needs its times as well.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/policy/ActivityLimit.h"

namespace kestrova {
namespace {
namespace activitylimittest {

Target targetWith(std::optional<Rule> rule) {
    Target target;
    target.id = Uuid::random();
    target.rule = std::move(rule);
    return target;
}

// The default of 1440 minutes is a whole day, so a caller that gives just the windows gets a
// budget that does not rule them out, while a budget of 0 makes the rule never allowed and takes
// its windows out of the count.
Rule windows(std::vector<TimeWindow> list, std::int64_t budget = 1440) {
    return Rule{std::move(list), budget, std::nullopt};
}

PendingChange pending(PendingKind kind) {
    return {Uuid::random(), std::move(kind), {}, {}};
}

AnchorSchedule schedule(std::int64_t minute, Weekdays days, std::optional<std::int64_t> lift) {
    return {Uuid::random(), minute, days, lift};
}

TEST(ActivityLimit, SpansAreDistinctWindowTimesOfRulesInForceAndWaiting) {
    const TimeWindow nineToFiveWeekdays{540, 1020, Weekdays::workdays};
    const TimeWindow nineToFiveWeekends{540, 1020, Weekdays::weekend};
    const TimeWindow evening{1200, 1320, Weekdays::everyDay};
    const Target weekdays = targetWith(windows({nineToFiveWeekdays}));
    // This target is not put into any state; its id stands for a target that was removed while a
    // rule for it was still waiting.
    const Target gone = targetWith(windows({}));

    struct Case {
        const char* name;
        std::vector<Target> targets;
        std::vector<PendingChange> pending;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"same times on other days are one span",
         {weekdays, targetWith(windows({nineToFiveWeekends}))},
         {},
         1},
        {"budget only", {targetWith(windows({}, 60))}, {}, 0},
        {"never allowed", {targetWith(windows({evening}, 0))}, {}, 0},
        {"unconfigured", {targetWith(std::nullopt)}, {}, 0},
        {"waiting rule of a present target",
         {weekdays},
         {pending(PendingKind::setRule(weekdays.id, windows({evening})))},
         2},
        {"waiting rule of a removed target",
         {weekdays},
         {pending(PendingKind::setRule(gone.id, windows({evening})))},
         1},
        {"waiting rule that is never allowed",
         {weekdays},
         {pending(PendingKind::setRule(weekdays.id, windows({evening}, 0)))},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState state;
        state.config.targets = c.targets;
        state.pending = c.pending;
        EXPECT_EQ(ActivityLimit::spans(state).size(), c.expected);
    }
}

TEST(ActivityLimit, AnchorMinutesAndActivities) {
    SharedState state;
    state.config.anchor.schedules = {schedule(1320, Weekdays::workdays, 420),
                                     schedule(1320, Weekdays::weekend, 540)};
    auto minutes = ActivityLimit::anchorMinutes(state);
    EXPECT_EQ(minutes.drops, (std::set<std::int64_t>{1320}));
    EXPECT_EQ(minutes.lifts, (std::set<std::int64_t>{420, 540}));

    // A waiting change counts beside the saved list; a minute used by a drop and a lift
    // counts in each set.
    state.pending = {pending(PendingKind::setAnchorSchedules(
        {schedule(420, Weekdays::sunday, std::nullopt), schedule(600, Weekdays::monday, 1320)}))};
    minutes = ActivityLimit::anchorMinutes(state);
    EXPECT_EQ(minutes.drops, (std::set<std::int64_t>{420, 600, 1320}));
    EXPECT_EQ(minutes.lifts, (std::set<std::int64_t>{420, 540, 1320}));

    struct Case {
        const char* name;
        bool anchored;
        std::optional<Date> until;
        std::int64_t expected;
    };
    // The state now has three drop and three lift minutes, so the base is 3 + 3 = 6. One more is
    // needed while the Anchor is down with an end; an end stored on an Anchor that is up adds
    // nothing.
    const std::vector<Case> cases = {
        {"up", false, std::nullopt, 6},
        {"down until the tag", true, std::nullopt, 6},
        {"down with an end", true, Date{1e9}, 7},
        {"up with a stored end", false, Date{1e9}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.config.anchor.isAnchored = c.anchored;
        state.config.anchor.until = c.until;
        EXPECT_EQ(ActivityLimit::anchorActivities(state), c.expected);
    }
}

TEST(ActivityLimit, ReasonRefusesFromTwentyOn) {
    // 16 spans and the saved schedule's drop and lift: 18.
    std::vector<TimeWindow> sixteen;
    // Half-hour windows at 0 to 30, 60 to 90 and so on up to 900 to 930 all differ in their times,
    // which makes 16 separate spans.
    for (std::int64_t hour = 0; hour < 16; ++hour) {
        sixteen.push_back({hour * 60, hour * 60 + 30, Weekdays::everyDay});
    }
    SharedState state;
    state.config.targets = {targetWith(windows(sixteen))};
    const AnchorSchedule saved = schedule(1320, Weekdays::workdays, 420);
    state.config.anchor.schedules = {saved};

    const std::string refusal20 =
        "That would need 20 windows and anchor times across everything Kestrova manages, and "
        "iOS allows 19. Drop a time, or give it a minute another drop or lift already uses.";
    struct Case {
        const char* name;
        std::vector<AnchorSchedule> proposed;
        bool timedDrop;
        std::optional<std::string> expected;
    };
    // Each total is 16 spans plus the distinct minutes of the saved and proposed lists. Moving the
    // drop gives drops 1320 and 1350 and lift 420, so 16 + 2 + 1 = 19 passes, and a timed Anchor
    // makes it 20. A new drop and lift give 600 and 1320 with 420 and 660, so 16 + 2 + 2 = 20 is
    // refused.
    const std::vector<Case> cases = {
        {"the saved set adds nothing", {saved}, false, std::nullopt},
        {"one new drop: 19", {saved, schedule(600, Weekdays::monday, 420)}, false, std::nullopt},
        {"moving a drop counts both minutes: 19",
         {schedule(1350, Weekdays::workdays, 420)},
         false,
         std::nullopt},
        {"moved drop and a timed Anchor: 20",
         {schedule(1350, Weekdays::workdays, 420)},
         true,
         refusal20},
        {"new drop and lift: 20", {schedule(600, Weekdays::monday, 660)}, false, refusal20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState copy = state;
        copy.config.anchor.isAnchored = c.timedDrop;
        copy.config.anchor.until = c.timedDrop ? std::optional(Date{1e9}) : std::nullopt;
        EXPECT_EQ(ActivityLimit::reason(c.proposed, copy), c.expected);
        // Asking for a reason must leave the waiting list alone; the proposal is counted, not
        // queued.
        EXPECT_EQ(copy.pending.size(), 0U);
    }
}

}  // namespace activitylimittest
}  // namespace
}  // namespace kestrova

/*
 * Checks the condensed picture that Policy builds from the targets, the anchor and the pending
 * changes at one moment. Most tests fill a SharedState and go through summarise, which derives the
 * statuses first and then the summary from them. The last test calls Policy::currentSummary
 * instead, which works out the moment and the time zone from stored marks and a clock. Unless a
 * test passes another moment, the time is Monday 2 March 2026, 10:00 UTC.
 */
#include <gtest/gtest.h>

#include "PolicyFixtures.h"
#include "core/policy/Policy.h"
#include "core/policy/Summary.h"
#include "ports/SystemClock.h"

namespace kestrova {
namespace {
namespace summarytest {

using namespace kestrova::testing;

const Calendar utc("UTC");
const Date now = at(utc, 2026, 3, 2, 10, 0);  // a Monday
const Date tomorrow = at(utc, 2026, 3, 3, 0, 0);

// Statuses and summary are computed for the same configuration, moment and calendar, so they
// cannot contradict each other. Tests that need a mismatch call Policy::summary directly.
Policy::Summary summarise(const SharedState& state, Date moment = now) {
    return Policy::summary(state, state.config, moment, utc,
                           Policy::statuses(state.config, state.runtime, moment, utc));
}

TEST(Summary, EmptyAndCounts) {
    SharedState state;
    EXPECT_TRUE(summarise(state).isEmpty());
    // The last field is the time a change falls due. The first change is due exactly now and no
    // longer counts as pending; the second, one second later, still does.
    state.pending = {PendingChange{uuid(90), PendingKind::setDelay(1), now, now},
                     PendingChange{uuid(91), PendingKind::setDelay(2), now, now.adding(1)}};
    const auto pendingOnly = summarise(state);
    // A waiting change alone does not make the summary non-empty.
    EXPECT_TRUE(pendingOnly.isEmpty());
    EXPECT_EQ(pendingOnly.pendingCount, 1);

    // At 10:00 the four are, in order: before its window, without a rule, blocked by a budget of
    // 0, and inside its window but marked as exhausted below.
    state.config.targets = {app(1, rule({window(11_h, 12_h)})), app(2), app(3, rule({}, 0)),
                            app(4, rule({window(9_h, 17_h)}))};
    // The mark names the day on which the budget ran out and has to match the current day to
    // count.
    state.runtime.exhausted[uuid(4).text()] = "2026-03-02";
    auto statuses = Policy::statuses(state.config, state.runtime, now, utc);
    statuses.erase(uuid(2));  // a target without a status counts as blocked
    const auto counted = Policy::summary(state, state.config, now, utc, statuses);
    EXPECT_EQ(counted.blockedCount, 4);
    EXPECT_EQ(counted.exhaustedCount, 1);
    // Target 2 is counted as unconfigured only through its status. With that erased it adds to the
    // blocked count alone; the full set of statuses brings it back.
    EXPECT_EQ(counted.unconfiguredCount, 0);
    EXPECT_EQ(summarise(state).unconfiguredCount, 1);
}

TEST(Summary, Anchor) {
    struct Case {
        const char* name;
        bool down;
        AnchorProfile::Scope scope;
        std::optional<Date> until;
        bool hasKinds, hasTag;
        bool isAnchored, everything, canDrop, empty;
        std::int64_t count;
    };
    const auto chosen = AnchorProfile::Scope::chosen;
    const auto except = AnchorProfile::Scope::everythingExcept;
    // The end time is exclusive: an anchor whose until equals now is no longer held, even with
    // isAnchored still set. Dropping needs an anchor that is not held, a tag, and something to
    // hold. "Everything except" with an empty list meets the last condition, while "chosen" with
    // an empty list does not. An anchor on everything reports a count of 0 and uses its own flag.
    const std::vector<Case> cases{
        {"down with two kinds", true, chosen, now.adding(60), true, true, true, false, false, false,
         2},
        {"ended: not held, can drop", true, chosen, now, true, true, false, false, true, true, 0},
        {"up without a tag", false, chosen, std::nullopt, true, false, false, false, false, true,
         0},
        {"up, nothing chosen", false, chosen, std::nullopt, false, true, false, false, false, true,
         0},
        {"up, everything except nothing", false, except, std::nullopt, false, true, false, false,
         true, true, 0},
        {"down on everything", true, except, std::nullopt, false, true, true, true, false, false,
         0},
    };
    for (const Case& c : cases) {
        // A fresh state without targets, so isEmpty depends on the anchor alone.
        SharedState state;
        AnchorProfile& anchor = state.config.anchor;
        anchor.isAnchored = c.down;
        anchor.scope = c.scope;
        anchor.until = c.until;
        if (c.hasKinds) {
            anchor.kinds = {TargetKind::macApp("a"), TargetKind::host("b.example")};
        }
        if (c.hasTag) {
            anchor.tags = {PairedTag{{}, "Keys"}};
        }
        const auto summary = summarise(state);
        EXPECT_EQ(summary.isAnchored, c.isAnchored) << c.name;
        EXPECT_EQ(summary.anchoredCount, c.count) << c.name;
        EXPECT_EQ(summary.anchorsEverything, c.everything) << c.name;
        // The end time is reported while the anchor is held; an ended one must not show its past
        // time.
        EXPECT_EQ(summary.anchorUntil, c.isAnchored ? c.until : std::nullopt) << c.name;
        EXPECT_EQ(summary.canDropAnchor, c.canDrop) << c.name;
        EXPECT_EQ(summary.isEmpty(), c.empty) << c.name;
    }
}

TEST(Summary, OpenTargets) {
    SharedState state;
    // Names keep the configured order, while the single fields come from the window that closes
    // first. Early and Tied both close at 17:00, before Late, and Early comes first, so it
    // supplies the 8:00 start, the 45 minutes and the warning. A target with a budget but no
    // windows is listed separately as open all day.
    state.config.targets = {
        app(1, rule({window(9_h, 18_h)}, 90), "Late"),
        app(2, rule({window(8_h, 17_h)}, 45), "Early"),
        app(3, rule({window(9_h + 30, 17_h)}, 1440), "Tied"),
        app(4, rule({}, 30), "Budget only"),
    };
    const Date warnedAt = now.adding(-300);
    // Target 4 has a warning without a time. It sets allDayWarned and must not affect the fields
    // for open windows.
    state.runtime.warned = {{uuid(2).text(), "2026-03-02"}, {uuid(4).text(), "2026-03-02"}};
    state.runtime.warnedAt = {{uuid(2).text(), warnedAt}};
    auto summary = summarise(state);
    EXPECT_EQ(summary.openNames, (std::vector<std::string>{"Late", "Early", "Tied"}));
    EXPECT_EQ(summary.openUntil, at(utc, 2026, 3, 2, 17, 0));
    EXPECT_EQ(summary.openStart, at(utc, 2026, 3, 2, 8, 0));
    EXPECT_TRUE(summary.openWarned);
    EXPECT_EQ(summary.openBudgetMinutes, 45);
    EXPECT_EQ(summary.openWarnedAt, warnedAt);
    EXPECT_EQ(summary.allDayNames, (std::vector<std::string>{"Budget only"}));
    EXPECT_TRUE(summary.allDayWarned);
    // None of the four targets is shut, so there is no next opening to report.
    EXPECT_FALSE(summary.nextOpenAt);

    // On a tie the earlier target gives the fields; a budget of 1440 is none.
    state.config.targets.erase(state.config.targets.begin() + 1);
    // Early has just been removed, and with the last target popped the list becomes Tied, Late,
    // Tied. The first Tied now supplies the 9:30 start, and it has no warning.
    state.config.targets.insert(state.config.targets.begin(),
                                app(3, rule({window(9_h + 30, 17_h)}, 1440), "Tied"));
    state.config.targets.pop_back();
    summary = summarise(state);
    EXPECT_EQ(summary.openStart, at(utc, 2026, 3, 2, 9, 30));
    EXPECT_EQ(summary.openBudgetMinutes, std::nullopt);
    EXPECT_FALSE(summary.openWarned);

    // A window running on past midnight ends the next day.
    SharedState late;
    // Two windows that meet at midnight are read as one. On Monday at 23:00 the end is therefore
    // 2:00 on Tuesday, not midnight.
    late.config.targets = {app(1, rule({window(22_h, 24_h), window(0, 2_h)}))};
    EXPECT_EQ(summarise(late, at(utc, 2026, 3, 2, 23, 0)).openUntil, at(utc, 2026, 3, 3, 2, 0));
}

TEST(Summary, NextOpening) {
    // The list starts with Sunday, so index 2 is Tuesday.
    const std::vector<std::int64_t> byWeekday{60, 60, 75, 60, 60, 60, 60};  // Tuesday: 75
    SharedState state;
    state.config.targets = {
        app(1, rule({window(9_h, 12_h, Weekdays::tuesday)}, 60, byWeekday), "A"),
        app(2, rule({window(9_h, 11_h, Weekdays::tuesday)}, 1440), "B"),
        app(3, rule({window(8_h, 10_h, Weekdays::tuesday)}), "C"),
    };
    auto summary = summarise(state);
    EXPECT_EQ(summary.nextOpenAt, tomorrow.adding(8 * 3600));
    // Only targets that share the earliest opening are named; A and B open an hour after C.
    EXPECT_EQ(summary.nextOpenNames, (std::vector<std::string>{"C"}));
    EXPECT_EQ(summary.blockedCount, 3);

    state.config.targets.pop_back();
    summary = summarise(state);
    EXPECT_EQ(summary.nextOpenAt, tomorrow.adding(9 * 3600));
    EXPECT_EQ(summary.nextOpenNames, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(summary.nextOpenBudgetMinutes, 75);
    // One entry per name, in the same order, whereas nextOpenBudgetMinutes carries the first
    // target's amount.
    EXPECT_EQ(summary.nextOpenBudgets,
              (std::vector<std::optional<std::int64_t>>{75, std::nullopt}));  // B: no budget
    // A closes at 12:00 and B at 11:00; the earlier end is taken.
    EXPECT_EQ(summary.nextOpenUntil, tomorrow.adding(11 * 3600));
    EXPECT_FALSE(summary.nextOpenIsExhausted);

    // An exhausted target with the earliest opening; one with no opening only counts.
    SharedState spent;
    spent.config.targets = {
        app(1, rule({window(9_h, 17_h)}, 1440)),
        app(2, rule({window(22_h, 24_h, Weekdays::tuesday), window(0, 1_h, Weekdays::wednesday)}))};
    // Target 1 is inside its window at 10:00 but used up, so its next opening is tomorrow at 9:00,
    // ahead of target 2 at 22:00.
    spent.runtime.exhausted[uuid(1).text()] = "2026-03-02";
    summary = summarise(spent);
    EXPECT_TRUE(summary.nextOpenIsExhausted);
    EXPECT_EQ(summary.nextOpenAt, tomorrow.adding(9 * 3600));
    EXPECT_EQ(summary.nextOpenUntil, tomorrow.adding(17 * 3600));
    EXPECT_EQ(summary.nextOpenBudgetMinutes, std::nullopt);
    EXPECT_EQ(summary.exhaustedCount, 1);

    // An opening window that runs past midnight ends the day after.
    spent.runtime.exhausted.clear();
    spent.config.targets.erase(spent.config.targets.begin());
    summary = summarise(spent);
    EXPECT_EQ(summary.nextOpenAt, tomorrow.adding(22 * 3600));
    // 25 hours after Tuesday's midnight is 1:00 on Wednesday, where the second piece of the window
    // ends.
    EXPECT_EQ(summary.nextOpenUntil, tomorrow.adding(25 * 3600));
}

// Wall time and uptime are set independently, so a test can move the wall clock while the time
// since boot runs on.
class FixedClock : public SystemClock {
public:
    Date wall;
    double boot = 0;
    std::string zone = "UTC";
    Date now() const override { return wall; }
    double uptime() const override { return boot; }
    std::string timeZoneIdentifier() const override { return zone; }
    std::string localeIdentifier() const override { return "en_US"; }
};

TEST(Summary, CurrentSummaryLandsOnACopyAtTheTrustedNow) {
    SharedState state;
    state.config.targets = {app(1, rule({window(9_h, 10_h)}), "Mail")};
    // The change fell due a minute before now and widens the window from 10:00 to 12:00. At 10:00
    // the old window has just ended, so Mail can only be open if the change was applied.
    state.pending = {PendingChange{uuid(90),
                                   PendingKind::setRule(uuid(1), rule({window(9_h, 12_h)})),
                                   now.adding(-7200), now.adding(-60)}};
    // The wall clock was moved two hours back; the clock mark still says 10:00.
    state.runtime.clock = ClockMark{now.adding(-100), 1000};
    FixedClock clock;
    clock.wall = now.adding(-2 * 3600);
    clock.boot = 1100;
    const SharedState before = state;
    const auto summary = Policy::currentSummary(state, clock, utc);
    // Due changes are applied to a copy; the caller's state must stay as it was, with the change
    // still in pending.
    EXPECT_EQ(state, before);
    EXPECT_EQ(summary.openNames, (std::vector<std::string>{"Mail"}));
    EXPECT_EQ(summary.openUntil, at(utc, 2026, 3, 2, 12, 0));
    EXPECT_EQ(summary.pendingCount, 0);

    // A zone held since the move: the six-hours-ahead zone closes the window already.
    state.runtime.zone = ZoneMark{"Asia/Dhaka", now.adding(-3600)};
    const auto held = Policy::currentSummary(state, clock, utc);
    EXPECT_TRUE(held.openNames.empty());
    EXPECT_EQ(held.nextOpenAt, tomorrow.adding(3 * 3600));
}

}  // namespace summarytest
}  // namespace
}  // namespace kestrova

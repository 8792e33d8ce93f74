/*
 * Checks how Policy::statuses turns a config, the marks of spent budgets, a moment and a calendar
 * into one status per target. The first table covers the Anchor, which comes first, then a missing
 * rule, a rule that never allows anything, a spent budget and the windows. Later tests go into the
 * Anchor's scope, the spelling of a mark's key, windows that join across midnight and the calendar
 * arithmetic. Minutes count from the day's midnight, and an end above 1440 lies in the next day.
 */
#include <gtest/gtest.h>

#include "PolicyFixtures.h"
#include "core/policy/Policy.h"

namespace kestrova {
namespace {
namespace evaluationtest {

using namespace kestrova::testing;

const Calendar utc("UTC");

// 2 March 2026 is a Monday; 7 March a Saturday.
constexpr int monday = 2, saturday = 7;

struct Case {
    const char* name;
    std::optional<Rule> rule;
    int day;  // of March 2026
    std::int64_t minute;
    TargetStatus expected;
    std::optional<std::string> exhaustedOn = std::nullopt;
    std::vector<TargetKind> anchorKinds = {};
};

const Weekdays mon = Weekdays::monday, tue = Weekdays::tuesday, sun = Weekdays::sunday,
               sat = Weekdays::saturday;

TEST(Evaluation, StepsInOrder) {
    const Rule nineToFive = rule({window(9_h, 17_h)});
    // The afternoon window is stored first, so rows using this rule also show that stored order
    // doesn't matter: at 05:00 the next opening is 08:00, not 13:00.
    const Rule twoWindows = rule({window(13_h, 15_h), window(8_h, 10_h)});
    // Sunday comes first, so the 0 at index 2 is Tuesday's budget. On Monday at 11:00 a daily
    // 09:00 window therefore opens next on Wednesday, NextOpen{9_h, 2}.
    const std::vector<std::int64_t> noTuesday{60, 60, 0, 60, 60, 60, 60};
    // A spent budget lasts for the whole day: at 09:00 inside 08:00-10:00, the 13:00 window of the
    // same day is passed over and the answer is 08:00 tomorrow. A window includes its start minute
    // and excludes its end minute. The search for the next opening has to reach the same weekday
    // again, since a Saturday window that has ended reopens 7 days ahead.
    const std::vector<Case> cases{
        {"the Anchor comes before a missing rule",
         std::nullopt,
         monday,
         600,
         TargetStatus::anchored(),
         std::nullopt,
         {TargetKind::macApp("app1")}},
        {"the Anchor comes before a spent budget",
         nineToFive,
         monday,
         600,
         TargetStatus::anchored(),
         "2026-03-02",
         {TargetKind::macApp("app1")}},
        {"no rule", std::nullopt, monday, 600, TargetStatus::unconfigured()},
        {"an Anchor on another kind",
         std::nullopt,
         monday,
         600,
         TargetStatus::unconfigured(),
         std::nullopt,
         {TargetKind::host("app1")}},
        {"every budget 0", rule({window(9_h, 17_h)}, 0), monday, 600,
         TargetStatus::blockedAllDay()},
        {"windows only on days without budget",
         rule({window(9_h, 17_h, tue)}, 60, std::vector<std::int64_t>{60, 60, 0, 60, 60, 60, 60}),
         monday, 600, TargetStatus::blockedAllDay()},
        {"spent inside a window opens on a later day, not later today", twoWindows, monday, 9_h,
         TargetStatus::exhausted(NextOpen{8_h, 1}), "2026-03-02"},
        {"a mark of yesterday is ignored", twoWindows, monday, 9_h, TargetStatus::open(10_h),
         "2026-03-01"},
        {"open at the start minute", rule({window(9_h, 10_h)}), monday, 9_h,
         TargetStatus::open(10_h)},
        {"closed at the end minute", rule({window(9_h, 10_h)}), monday, 10_h,
         TargetStatus::closed(NextOpen{9_h, 1})},
        {"before the first window", twoWindows, monday, 5_h,
         TargetStatus::closed(NextOpen{8_h, 0})},
        {"between windows", twoWindows, monday, 700, TargetStatus::closed(NextOpen{13_h, 0})},
        {"Saturday, windows on Sundays", rule({window(9_h, 10_h, sun)}), saturday, 5_h,
         TargetStatus::closed(NextOpen{9_h, 1})},
        {"Saturday after its only window: a week ahead", rule({window(9_h, 10_h, sat)}), saturday,
         11_h, TargetStatus::closed(NextOpen{9_h, 7})},
        {"a day without budget is skipped", rule({window(9_h, 10_h)}, 60, noTuesday), monday, 11_h,
         TargetStatus::closed(NextOpen{9_h, 2})},
        {"a budget-only rule is open to midnight", rule({}, 60), monday, 1439,
         TargetStatus::open(1440)},
        {"a budget-only rule, spent, opens at midnight", rule({}, 60), monday, 0,
         TargetStatus::exhausted(NextOpen{0, 1}), "2026-03-02"},
        {"a budget-only rule skips a day without budget", rule({}, 60, noTuesday), monday, 0,
         TargetStatus::exhausted(NextOpen{0, 2}), "2026-03-02"},
    };
    for (const Case& c : cases) {
        Config config;
        config.targets = {app(1, c.rule)};
        // The Anchor is down whenever the row lists a kind, even one the target doesn't have. The
        // host("app1") row thus shows that the same text under another kind holds nothing.
        config.anchor.isAnchored = !c.anchorKinds.empty();
        config.anchor.kinds = c.anchorKinds;
        RuntimeState runtime;
        if (c.exhaustedOn) {
            // The mark is filed under the text of the target's id and counts only on its own day,
            // which is why a mark of 1 March leaves the status open on 2 March.
            runtime.exhausted[uuid(1).text()] = *c.exhaustedOn;
        }
        const Date now = utc.addingMinutes(c.minute, at(utc, 2026, 3, c.day, 0, 0));
        const TargetStatuses found = Policy::statuses(config, runtime, now, utc);
        ASSERT_EQ(found.size(), 1U) << c.name;
        EXPECT_EQ(found.at(uuid(1)), c.expected) << c.name;
    }
}

// A target can have several kinds: here app1 as its main kind and a.example in also. With the
// chosen scope one listed kind is enough to hold it, while with everythingExcept it goes free only
// when all its kinds are listed.
TEST(Evaluation, TheAnchorHoldsByScopeAndList) {
    const auto chosen = AnchorProfile::Scope::chosen;
    const auto except = AnchorProfile::Scope::everythingExcept;
    const TargetKind main = TargetKind::macApp("app1"), further = TargetKind::host("a.example");
    const Date now = at(utc, 2026, 3, 2, 10, 0);
    struct Hold {
        const char* name;
        AnchorProfile::Scope scope;
        std::vector<TargetKind> kinds;
        // The end is exclusive: an Anchor that runs until now no longer holds, one that runs a
        // second longer still does.
        std::optional<Date> until;
        bool held;
    };
    const std::vector<Hold> cases{
        {"chosen, the further kind listed", chosen, {further}, std::nullopt, true},
        {"chosen, nothing of it listed", chosen, {TargetKind::host("app1")}, std::nullopt, false},
        {"everything except nothing", except, {}, std::nullopt, true},
        {"everything except one of its kinds", except, {main}, std::nullopt, true},
        {"everything except all of its kinds", except, {further, main}, std::nullopt, false},
        {"ending one second from now", chosen, {main}, now.adding(1), true},
        {"ending now", chosen, {main}, now, false},
    };
    for (const Hold& c : cases) {
        Config config;
        config.targets = {app(1)};
        config.targets[0].also = std::vector{further};
        config.anchor.isAnchored = true;
        config.anchor.scope = c.scope;
        config.anchor.kinds = c.kinds;
        config.anchor.until = c.until;
        EXPECT_EQ(Policy::statuses(config, {}, now, utc).at(uuid(1)),
                  c.held ? TargetStatus::anchored() : TargetStatus::unconfigured())
            << c.name;
    }
}

// Marks are looked up by exact text. The entry ending in a lower-case 0a is passed over and the
// budget-only rule stays open to 1440; adding the upper-case key turns the same config exhausted.
// Whoever writes marks must use the upper-case form.
TEST(Evaluation, OnlyTheUpperCaseTargetKeyMarksASpentBudget) {
    Config config;
    config.targets = {app(1, rule({}, 60))};
    const Date now = at(utc, 2026, 3, 2, 10, 0);
    RuntimeState runtime;
    runtime.exhausted["00000000-0000-0000-0000-00000000000a"] = "2026-03-02";
    config.targets[0].id = *Uuid::parse("00000000-0000-0000-0000-00000000000A");
    EXPECT_EQ(Policy::statuses(config, runtime, now, utc).begin()->second,
              TargetStatus::open(1440));
    runtime.exhausted["00000000-0000-0000-0000-00000000000A"] = "2026-03-02";
    EXPECT_EQ(Policy::statuses(config, runtime, now, utc).begin()->second,
              TargetStatus::exhausted(NextOpen{0, 1}));
}

TEST(Evaluation, WindowsJoinAcrossMidnight) {
    struct Join {
        const char* name;
        Rule rule;
        std::int64_t expected;
    };
    // A window ending at 24:00 takes over the end of a window that starts at minute 0 of the next
    // day. Of several, the earliest end counts: 09:00 and 07:00 give 1440 + 420 = 1860, not 1980.
    // A next-day window that fills the whole day adds nothing, so the end stays at 1440.
    const std::vector<Join> joins{
        {"tomorrow's morning window extends the end",
         rule({window(22_h, 24_h, mon), window(0, 7_h, tue)}), 1440 + 7_h},
        {"the shortest of tomorrow's morning windows",
         rule({window(22_h, 24_h, mon), window(0, 9_h, tue), window(0, 7_h, tue)}), 1440 + 7_h},
        {"a whole next day does not extend it",
         rule({window(22_h, 24_h, mon), window(0, 24_h, tue)}), 1440},
        {"a next day without budget joins nothing",
         rule({window(22_h, 24_h, mon), window(0, 7_h, tue)}, 60,
              std::vector<std::int64_t>{60, 60, 0, 60, 60, 60, 60}),
         1440},
        {"a morning window on another day joins nothing",
         rule({window(22_h, 24_h, mon), window(0, 7_h, Weekdays::wednesday)}), 1440},
        {"a later start tomorrow joins nothing",
         rule({window(22_h, 24_h, mon), window(30, 7_h, tue)}), 1440},
    };
    const Date mondayAt23 = at(utc, 2026, 3, 2, 23, 0);
    for (const Join& j : joins) {
        Config config;
        config.targets = {app(1, j.rule)};
        EXPECT_EQ(Policy::statuses(config, {}, mondayAt23, utc).at(uuid(1)),
                  TargetStatus::open(j.expected))
            << j.name;
    }
    // Saturday's evening joins Sunday's morning across the end of the week.
    EXPECT_EQ(Policy::end(window(22_h, 24_h, sat),
                          rule({window(22_h, 24_h, sat), window(0, 1_h, sun)}), 7),
              1440 + 1_h);
}

TEST(Evaluation, EveryTargetHasOneEntry) {
    Config config;
    config.targets = {app(1, rule({window(9_h, 10_h)})), app(2), app(3, rule({}, 0))};
    const auto found = Policy::statuses(config, {}, at(utc, 2026, 3, 2, 9, 30), utc);
    EXPECT_EQ(found.size(), 3U);
    EXPECT_EQ(found.at(uuid(1)), TargetStatus::open(10_h));
    EXPECT_EQ(found.at(uuid(2)), TargetStatus::unconfigured());
    EXPECT_EQ(found.at(uuid(3)), TargetStatus::blockedAllDay());
}

// dayKey and daysAhead go by the calendar day in the given zone, not by elapsed hours. 00:30 on 5
// March in Berlin is 23:30 on 4 March in UTC, and so gives another key.
TEST(Evaluation, CalendarHelpers) {
    const Calendar berlin("Europe/Berlin");
    EXPECT_EQ(Policy::dayKey(at(berlin, 2026, 3, 5, 0, 30), berlin), "2026-03-05");
    EXPECT_EQ(Policy::dayKey(at(berlin, 2026, 3, 5, 0, 30), utc), "2026-03-04");
    EXPECT_EQ(Policy::minuteOfDay(at(berlin, 2026, 3, 5, 23, 59), berlin), 1439);
    EXPECT_EQ(Policy::date(NextOpen{0, 1}, at(berlin, 2026, 3, 5, 15, 0), berlin),
              at(berlin, 2026, 3, 6, 0, 0));
    EXPECT_EQ(Policy::date(NextOpen{9_h, 7}, at(berlin, 2026, 3, 5, 15, 0), berlin),
              at(berlin, 2026, 3, 12, 9, 0));
    // On the day clocks go forward, minutes run as elapsed time: 03:00 is 04:00 on the wall.
    EXPECT_EQ(Policy::date(NextOpen{3_h, 0}, at(berlin, 2026, 3, 29, 0, 0), berlin),
              at(berlin, 2026, 3, 29, 4, 0));
    // Only 20 minutes apart but across one midnight, so the result is 1. The first argument is the
    // moment asked about, the second the one it is counted from.
    EXPECT_EQ(
        Policy::daysAhead(at(berlin, 2026, 3, 6, 0, 10), at(berlin, 2026, 3, 5, 23, 50), berlin),
        1);
    // 36 hours back, yet two calendar days: from 1 March to 27 February.
    EXPECT_EQ(
        Policy::daysAhead(at(berlin, 2026, 2, 27, 12, 0), at(berlin, 2026, 3, 1, 0, 0), berlin),
        -2);
    EXPECT_EQ(
        Policy::daysAhead(at(berlin, 2027, 1, 1, 0, 0), at(berlin, 2026, 12, 31, 23, 0), berlin),
        1);
}

}  // namespace evaluationtest
}  // namespace
}  // namespace kestrova

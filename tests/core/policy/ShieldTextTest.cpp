/*
 * Checks the title and subtitle shown on a blocked app, one table row per kind of status.
 * ShieldText::text receives the name, an optional status, an optional rule, the current moment and
 * a calendar, and the result is compared as a whole. The moment is fixed at a Monday noon in New
 * York, so day names and per-weekday budgets follow from it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "core/policy/ShieldText.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {
namespace {
namespace shieldtexttest {

// A macro, so that the narrow no-break space before AM and PM can be joined to neighbouring string
// literals.
#define NB "\u202f"

const Calendar us("America/New_York", "en_US");
const Date monday = *Iso8601::parse("2026-12-14T17:00:00Z");  // Monday noon in New York

// The window is 9:00 to 12:00 (540 to 720 minutes) on each day. When byWeekday is given, its seven
// amounts start with Sunday and take the place of daily.
Rule budgets(std::int64_t daily, std::optional<std::vector<std::int64_t>> byWeekday) {
    return Rule{{{540, 720, Weekdays::everyDay}}, daily, std::move(byWeekday)};
}

TEST(ShieldText, TitleAndSubtitleByStatus) {
    // Sunday ... Saturday: Monday 45, Tuesday 90, Thursday 20.
    const Rule perDay = budgets(60, std::vector<std::int64_t>{120, 45, 90, 60, 20, 60, 120});
    const std::string name = "Firefox";
    struct Case {
        const char* label;
        // Without a status the text speaks of a blocked category and does not use the name.
        std::optional<TargetStatus> status;
        std::optional<Rule> rule;
        ShieldText::Text expected;
    };
    // NextOpen holds a minute of the day and a number of days ahead. An exhausted target shows
    // today's budget, Monday's 45 minutes, while a closed one shows that of the day it opens: one
    // day ahead is Tuesday with 90, three days ahead is Thursday with 20. Minute 0 of the next day
    // reads "at midnight", without "tomorrow". A budget of 1440 is printed as 24 hours here.
    const std::vector<Case> cases = {
        {"no status",
         std::nullopt,
         perDay,
         {"Blocked by Kestrova", "This is part of a blocked category."}},
        {"already open",
         TargetStatus::open(1020),
         perDay,
         {"Opening\u2026", "Kestrova is lifting the shield. Try again in a moment."}},
        {"exhausted with an opening",
         TargetStatus::exhausted(NextOpen{540, 1}),
         budgets(30, {}),
         {"Time's up for today",
          "You used your 30 min for Firefox. Opens tomorrow at 9:00" NB "AM."}},
        {"exhausted without an opening",
         TargetStatus::exhausted(std::nullopt),
         budgets(30, {}),
         {"Time's up for today", "You used your 30 min for Firefox. "}},
        {"exhausted reads today's budget",
         TargetStatus::exhausted(NextOpen{540, 1}),
         perDay,
         {"Time's up for today",
          "You used your 45 min for Firefox. Opens tomorrow at 9:00" NB "AM."}},
        {"exhausted without a rule",
         TargetStatus::exhausted(std::nullopt),
         std::nullopt,
         {"Time's up for today", "You used your  for Firefox. "}},
        {"closed reads the opening day's budget",
         TargetStatus::closed(NextOpen{540, 1}),
         perDay,
         {"Firefox opens tomorrow at 9:00" NB "AM", "You get 1 h 30 min per day."}},
        {"closed, later in the week",
         TargetStatus::closed(NextOpen{600, 3}),
         perDay,
         {"Firefox opens Thursday at 10:00" NB "AM", "You get 20 min per day."}},
        {"closed, later today",
         TargetStatus::closed(NextOpen{1200, 0}),
         perDay,
         {"Firefox opens at 8:00" NB "PM", "You get 45 min per day."}},
        {"closed without a budget",
         TargetStatus::closed(NextOpen{0, 1}),
         budgets(1440, {}),
         {"Firefox opens at midnight", "You get 24 hours per day."}},
        {"anchored",
         TargetStatus::anchored(),
         perDay,
         {"Firefox is anchored", "Unanchor with your tag in Kestrova."}},
        {"unconfigured",
         TargetStatus::unconfigured(),
         std::nullopt,
         {"Not enforced yet", "Open Kestrova and set a schedule for Firefox."}},
        {"blocked all day",
         TargetStatus::blockedAllDay(),
         budgets(0, {}),
         {"Firefox is blocked", "It is blocked all day."}},
    };
    for (const Case& c : cases) {
        // Adds the row's label to a failure message, since the rows share one assertion.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ShieldText::text(name, c.status, c.rule, monday, us), c.expected);
    }
}

}  // namespace shieldtexttest
}  // namespace
}  // namespace kestrova

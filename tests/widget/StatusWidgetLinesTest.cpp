/*
 * Checks the texts a status widget shows for a given moment and policy summary. A test fills a
 * StatusEntry with a date and a summary, StatusWidgetLines::of turns it into lines with a fixed
 * calendar, and the lines are compared with the expected words. Most situations sit in one table
 * of cases run by a parameterized test; the placeholder, the countdown and the hourglass have
 * tests of their own. The countdown is worked out when big() is called with a date, so the same
 * lines can be read at later moments.
 */
#include "widget/StatusWidgetLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "foundation/Calendar.h"
#include "core/widget/StatusProvider.h"

namespace kestrova::widget {
namespace {
namespace statuswidgetlinestest {

using Tone = StatusWidgetLines::Tone;
using Summary = Policy::Summary;

// Zone and locale are fixed so that "8:00 PM" or "Thu" do not depend on the machine. It has to
// stay above monday10, which is computed from it as globals are initialized in order.
const Calendar calendar("America/New_York", "en_US");
const std::string nnbsp = "\u202f";

// Year and month are fixed, so a case names just day and time. The result is dereferenced
// unchecked, so the fields must form a real moment.
Date at(int day, int hour, int minute, int second = 0) {
    return *calendar.date(DateComponents{2026, 12, day, hour, minute, second, 0});
}

const Date monday10 = at(14, 10, 0);

// An optional without a value means that the line must be absent, which differs from an empty
// text.
struct Expected {
    std::string eyebrow;
    Tone tone;
    std::string name;
    std::optional<std::string> big;
    std::optional<std::string> detail;
    std::optional<std::string> allDayFooter;
    std::optional<std::string> pendingFooter;
};

// The function edits a fresh summary, so a case sets just the fields that matter to it. The date
// comes last because it has a default, and most cases leave it out.
struct Case {
    const char* name;
    std::function<void(Summary&)> make;
    Expected expected;
    Date date = monday10;
};

// Mail and example.com, two blocked, open together at 8 PM, each with its own budget.
std::function<void(Summary&)> openTogether(std::vector<std::optional<std::int64_t>> budgets) {
    // Captures the budgets by value, because the function runs long after this call has returned.
    return [budgets](Summary& s) {
        s.nextOpenAt = at(14, 20, 0);
        s.nextOpenNames = {"Mail", "example.com"};
        s.nextOpenBudgetMinutes = 30;
        s.nextOpenBudgets = budgets;
        s.blockedCount = 2;
    };
}

// GoogleTest finds this by the namespace of Case and prints the name on failure; without it the
// parameter would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class StatusWidgetLinesTable : public ::testing::TestWithParam<Case> {};

// The same date goes into the entry and into big(), so the countdown is read at the very moment
// the lines are made for.
TEST_P(StatusWidgetLinesTable, ShowsTheBlockFootersAndTexts) {
    const Case& c = GetParam();
    StatusEntry entry{c.date, {}};
    c.make(entry.summary);
    const StatusWidgetLines lines = StatusWidgetLines::of(entry, calendar);
    const Expected& e = c.expected;
    EXPECT_EQ(lines.eyebrow, e.eyebrow);
    EXPECT_EQ(lines.eyebrowTone, e.tone);
    EXPECT_EQ(lines.name, e.name);
    EXPECT_EQ(lines.big(entry.date), e.big);
    EXPECT_EQ(lines.detail, e.detail);
    EXPECT_EQ(lines.allDayFooter, e.allDayFooter);
    EXPECT_EQ(lines.pendingFooter, e.pendingFooter);
}

INSTANTIATE_TEST_SUITE_P(
    Widget, StatusWidgetLinesTable,
    ::testing::Values(
        Case{"OpenNowCountsDownToTheEnd",
             [](Summary& s) {
                 s.openNames = {"Chess", "Mail"};
                 // 10:00 to 11:30 leaves 1:30:00. The three blocked ones are not mentioned while
                 // something is open.
                 s.openUntil = at(14, 11, 30);
                 s.blockedCount = 3;
             },
             {"Open now", Tone::amber, "Chess, Mail", "1:30:00", "until 11:30" + nnbsp + "AM",
              std::nullopt, std::nullopt}},
        Case{"OpenEndedIsNotOpen",
             [](Summary& s) {
                 s.openNames = {"Chess"};
                 // The end equals the entry's own date. The end itself no longer counts as open,
                 // so Chess is dropped and the next opening is shown.
                 s.openUntil = monday10;
                 s.nextOpenAt = at(14, 12, 0);
                 s.nextOpenNames = {"Mail"};
                 s.blockedCount = 3;
             },
             {"Next", Tone::amber, "Mail", "12:00" + nnbsp + "PM", "3 blocked", std::nullopt,
              std::nullopt}},
        Case{"OpenWithAllDayFooter",
             [](Summary& s) {
                 s.openNames = {"Chess"};
                 // 45 minutes are left, and under an hour the countdown has no hour part: "45:00".
                 s.openUntil = at(14, 10, 45);
                 s.allDayNames = {"Notes", "Radio"};
             },
             {"Open now", Tone::amber, "Chess", "45:00", "until 10:45" + nnbsp + "AM",
              "Notes, Radio open all day", std::nullopt}},
        Case{"NextWithAllDayFooterAndHourBudget",
             [](Summary& s) {
                 // The next calendar day gets "tmrw". A budget of exactly 60 minutes is written "1
                 // hour", while 90 becomes "1 h 30 min".
                 s.nextOpenAt = at(15, 9, 0);
                 s.nextOpenNames = {"Mail"};
                 s.nextOpenBudgetMinutes = 60;
                 s.allDayNames = {"Notes"};
             },
             {"Next", Tone::amber, "Mail", "tmrw 9:00" + nnbsp + "AM", "1 hour budget",
              "Notes open all day", std::nullopt}},
        Case{"NextWithMixedBudgetThreeDaysAway",
             [](Summary& s) {
                 // Three days ahead the weekday stands before the time. The 14th is a Monday, so
                 // the 17th is "Thu".
                 s.nextOpenAt = at(17, 9, 0);
                 s.nextOpenNames = {"Mail"};
                 s.nextOpenBudgetMinutes = 90;
             },
             {"Next", Tone::amber, "Mail", "Thu 9:00" + nnbsp + "AM", "1 h 30 min budget",
              std::nullopt, std::nullopt}},
        // Several open together: a budget is named only as each of them has it.
        Case{"NextTogetherWithDifferentBudgets", openTogether({30, 15}),
             {"Next", Tone::amber, "Mail, example.com", "8:00" + nnbsp + "PM",
              "30 min and 15 min budgets", std::nullopt, std::nullopt}},
        Case{"NextTogetherWithOneBudget", openTogether({30, 30}),
             {"Next", Tone::amber, "Mail, example.com", "8:00" + nnbsp + "PM", "30 min budget",
              std::nullopt, std::nullopt}},
        Case{"NextTogetherOneWithoutBudget", openTogether({30, std::nullopt}),
             {"Next", Tone::amber, "Mail, example.com", "8:00" + nnbsp + "PM", "2 blocked",
              std::nullopt, std::nullopt}},
        // After midnight the same opening is today's, judged against the entry's own date.
        Case{"NextAfterMidnightIsToday",
             [](Summary& s) {
                 // The entry is dated one second past midnight on the 15th, so 9:00 needs no
                 // "tmrw". With no budget set, the blocked count fills the detail.
                 s.nextOpenAt = at(15, 9, 0);
                 s.nextOpenNames = {"Mail"};
                 s.blockedCount = 1;
             },
             {"Next", Tone::amber, "Mail", "9:00" + nnbsp + "AM", "1 blocked", std::nullopt,
              std::nullopt},
             at(15, 0, 0, 1)},
        Case{"OpenAllDay",
             [](Summary& s) {
                 s.allDayNames = {"Notes", "Radio"};
                 // One pending change reads "1 change"; the blocked case further down has two and
                 // takes the plural.
                 s.pendingCount = 1;
             },
             {"Open all day", Tone::moss, "Notes, Radio", std::nullopt,
              "budget resets at midnight", std::nullopt, "1 change pending"}},
        Case{"NothingManaged", [](Summary&) {},
             {"Kestrova", Tone::amber, "Nothing managed", std::nullopt,
              "Open Kestrova to add apps.", std::nullopt, std::nullopt}},
        // Targets without a rule enforce nothing: never "All blocked".
        Case{"OnlyUnconfiguredTargets", [](Summary& s) { s.unconfiguredCount = 3; },
             {"Kestrova", Tone::amber, "Nothing enforced yet.", std::nullopt,
              "3 waiting for a schedule", std::nullopt, std::nullopt}},
        Case{"EverythingBlocked",
             [](Summary& s) {
                 s.blockedCount = 2;
                 s.pendingCount = 2;
             },
             {"Blocked", Tone::muted, "All blocked", std::nullopt, "2 blocked all day",
              std::nullopt, "2 changes pending"}},
        Case{"BlockedBesideUnconfigured",
             [](Summary& s) {
                 // One target still waits for a schedule, so "All blocked" would claim too much
                 // and the name gives the count.
                 s.blockedCount = 2;
                 s.unconfiguredCount = 1;
             },
             {"Blocked", Tone::muted, "2 blocked.", std::nullopt, "1 waiting for a schedule",
              std::nullopt, std::nullopt}},
        Case{"AnchorHoldsEverything",
             [](Summary& s) {
                 s.isAnchored = true;
                 // The counts stay at zero: the anchor alone brings "Blocked", where an otherwise
                 // empty summary gives "Nothing managed".
                 s.anchorsEverything = true;
             },
             {"Blocked", Tone::muted, "All blocked", std::nullopt, "0 blocked all day",
              std::nullopt, std::nullopt}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(StatusWidgetLines, PlaceholderShowsChessForAnHour) {
    const StatusEntry entry = StatusProvider::placeholder(monday10);
    const StatusWidgetLines lines = StatusWidgetLines::of(entry, calendar);
    EXPECT_EQ(lines.eyebrow, "Open now");
    EXPECT_EQ(lines.name, "Chess");
    EXPECT_EQ(lines.big(monday10), "1:00:00");
    EXPECT_EQ(lines.detail, "until 11:00" + nnbsp + "AM");
}

// One set of lines is asked at two later moments. At 10:01:30 there are 3:30 left until 10:05; at
// 10:07 the end has passed and the result stays at 0:00 and does not go negative.
TEST(StatusWidgetLines, CountdownRunsOnTheWallClockAndStopsAtZero) {
    StatusEntry entry{monday10, {}};
    entry.summary.openNames = {"Chess"};
    entry.summary.openUntil = at(14, 10, 5);
    const StatusWidgetLines lines = StatusWidgetLines::of(entry, calendar);
    EXPECT_EQ(lines.big(at(14, 10, 1, 30)), "3:30");
    EXPECT_EQ(lines.big(at(14, 10, 7)), "0:00");
}

// An anchored summary must give the anchored glass. For an empty one the expectation is computed
// by HourglassState::of from the same summary, date and calendar, so this checks that they are
// passed through, not which glass results.
TEST(StatusWidgetLines, HourglassFollowsTheSummary) {
    StatusEntry anchored{monday10, {}};
    anchored.summary.isAnchored = true;
    anchored.summary.anchorsEverything = true;
    EXPECT_EQ(StatusWidgetLines::of(anchored, calendar).hourglass, HourglassState::anchored());
    StatusEntry empty{monday10, {}};
    EXPECT_EQ(StatusWidgetLines::of(empty, calendar).hourglass,
              HourglassState::of(empty.summary, monday10, calendar));
}

}  // namespace statuswidgetlinestest
}  // namespace
}  // namespace kestrova::widget

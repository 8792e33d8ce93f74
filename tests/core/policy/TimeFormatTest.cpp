/*
 * Checks the wording of times, spans, weekdays, statuses, budgets and schedules. The tests are
 * tables of inputs and exact strings, run against calendars that differ in locale, clock style and
 * first day of the week. The simpler pieces, such as minutes and day sets, come before the lines
 * that combine them. Where a text depends on the current day, the fixed Monday noon in New York is
 * passed in.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "core/policy/TargetStatus.h"
#include "core/policy/TimeFormat.h"

namespace kestrova {
namespace {
namespace timeformattest {

// en_US puts a narrow no-break space (U+202F) before AM and PM.
#define NB "\u202f"

const Calendar us("America/New_York", "en_US");               // 12-hour, Sunday first
const Calendar usMonday("America/New_York", "en_US", 2);      // the same, Monday first
const Calendar german("Europe/Berlin", "de_DE");              // 24-hour, Monday first
const Date monday = *Iso8601::parse("2026-12-14T17:00:00Z");  // Monday noon in New York

TEST(TimeFormat, MinuteAndShortMinute) {
    struct Case {
        std::int64_t minute;
        // A reference, so a row must name a calendar that outlives the table, as the constants
        // above do; a temporary would dangle.
        const Calendar& calendar;
        std::string time;
        std::string compact;
    };
    // The two forms treat minutes past the day's end differently. From 1440 on, minute says
    // "midnight", even for 1500, while shortMinute wraps: 1500 - 1440 = 60, or 1 AM. Negative
    // values wrap in both, so -30 becomes 1410, 11:30 PM. The short form drops ":00" on a 12-hour
    // clock and keeps it on a 24-hour one.
    const std::vector<Case> cases = {
        {0, us, "12:00" NB "AM", "12" NB "AM"},
        {540, us, "9:00" NB "AM", "9" NB "AM"},
        {570, us, "9:30" NB "AM", "9:30" NB "AM"},
        {720, us, "12:00" NB "PM", "12" NB "PM"},
        {1439, us, "11:59" NB "PM", "11:59" NB "PM"},
        {1440, us, "midnight", "12" NB "AM"},
        {1500, us, "midnight", "1" NB "AM"},
        {-30, us, "11:30" NB "PM", "11:30" NB "PM"},
        {0, german, "00:00", "00:00"},
        {540, german, "09:00", "09:00"},
        {570, german, "09:30", "09:30"},
        {1440, german, "midnight", "00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minute) + " " + c.calendar.localeIdentifier());
        EXPECT_EQ(TimeFormat::minute(c.minute, c.calendar), c.time);
        EXPECT_EQ(TimeFormat::shortMinute(c.minute, c.calendar), c.compact);
    }
}

TEST(TimeFormat, SpanNamesNoonAndMidnight) {
    struct Case {
        TimeWindow window;
        const Calendar& calendar;
        std::string expected;
    };
    // Both ends of a span use the words noon and midnight in place of digits, in the 24-hour
    // locale too. An end past 1440 is wrapped first: 1440 + 720 is noon again.
    const std::vector<Case> cases = {
        {{0, 720}, us, "midnight to noon"},
        {{1320, 1440}, us, "10" NB "PM to midnight"},
        {{570, 1050}, us, "9:30" NB "AM to 5:30" NB "PM"},
        {{720, 1440 + 720}, us, "noon to noon"},
        {{540, 1020}, german, "09:00 to 17:00"},
        {{0, 1440}, german, "midnight to midnight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TimeFormat::span(c.window, c.calendar), c.expected);
    }
}

TEST(TimeFormat, InstantsAndWeekdayNames) {
    // 13:14:19 UTC is 8:14 in New York and 14:14 in Berlin. The seconds are dropped, not rounded.
    const Date moment = *Iso8601::parse("2026-12-14T13:14:19Z");
    EXPECT_EQ(TimeFormat::clock(moment, us), "8:14" NB "AM");
    EXPECT_EQ(TimeFormat::clock(moment, german), "14:14");
    EXPECT_EQ(TimeFormat::day(moment, us), "Dec 14");
    EXPECT_EQ(TimeFormat::day(moment, german), "14. Dez.");
    // Late on Monday in New York is Tuesday in Berlin.
    const Date late = *Iso8601::parse("2026-12-15T03:30:00Z");
    EXPECT_EQ(TimeFormat::clock(late, us), "10:30" NB "PM");
    EXPECT_EQ(TimeFormat::day(late, german), "15. Dez.");

    struct Case {
        std::int64_t daysAhead;
        bool abbreviated;
        const Calendar& calendar;
        std::string expected;
    };
    // The offset is counted from the weekday of the given moment in the calendar's zone. It may be
    // negative, and 7 comes back to the same name.
    const std::vector<Case> cases = {
        {0, false, us, "Monday"},  {3, false, us, "Thursday"}, {3, true, us, "Thu"},
        {-1, false, us, "Sunday"}, {7, false, us, "Monday"},   {1, false, german, "Dienstag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TimeFormat::weekdayName(c.daysAhead, c.abbreviated, monday, c.calendar),
                  c.expected);
    }
}

TEST(TimeFormat, StandaloneWeekdaySymbols) {
    struct Case {
        int weekday;
        bool abbreviated;
        const Calendar& calendar;
        std::string expected;
    };
    // Weekday numbers stay Sunday-based whatever day the week starts on.
    const std::vector<Case> cases = {
        {1, false, us, "Sunday"},
        {1, true, us, "Sun"},
        {2, false, usMonday, "Monday"},
        {7, true, us, "Sat"},
        {3, false, german, "Dienstag"},
        {3, true, german, "Di"},
        {0, false, us, ""},
        {8, true, us, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.weekday) + (c.abbreviated ? " short" : " wide"));
        EXPECT_EQ(TimeFormat::weekdaySymbol(c.weekday, c.abbreviated, c.calendar), c.expected);
    }
}

TEST(TimeFormat, WeekdayInitials) {
    EXPECT_EQ(TimeFormat::weekdayInitial(1, us), "S");
    EXPECT_EQ(TimeFormat::weekdayInitial(2, us), "M");
    // The initial comes from the localized name, so weekday 4 is M in German.
    EXPECT_EQ(TimeFormat::weekdayInitial(4, german), "M");  // Mittwoch
    // Out-of-range numbers give an empty string, as with the longer symbols.
    EXPECT_EQ(TimeFormat::weekdayInitial(0, us), "");
    EXPECT_EQ(TimeFormat::weekdayInitial(8, us), "");
}

TEST(TimeFormat, NextOpenAndStatusLines) {
    struct Case {
        NextOpen opening;
        std::string expected;
    };
    // Minute 0 one day ahead is the coming midnight and gets no day word, while minute 0 of today
    // is printed as a time. Exactly 7 days ahead falls on today's weekday, so the name gets "next"
    // in front; 8 days ahead is plain "Tuesday".
    const std::vector<Case> openings = {
        {{0, 1}, "at midnight"},
        {{0, 0}, "at 12:00" NB "AM"},
        {{540, 0}, "at 9:00" NB "AM"},
        {{540, 1}, "tomorrow at 9:00" NB "AM"},
        {{540, 7}, "next Monday at 9:00" NB "AM"},
        {{540, 3}, "Thursday at 9:00" NB "AM"},
        {{1020, 8}, "Tuesday at 5:00" NB "PM"},
    };
    for (const Case& c : openings) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TimeFormat::nextOpen(c.opening, monday, us), c.expected);
    }
    // The zone differs from New York, but the moment is still Monday there; the change that shows
    // is the 24-hour time.
    EXPECT_EQ(TimeFormat::nextOpen({540, 1}, monday, german), "tomorrow at 09:00");

    struct StatusCase {
        TargetStatus status;
        std::string expected;
    };
    // An end past midnight is wrapped here: 1500 reads 1:00 AM, whereas TimeFormat::minute would
    // say "midnight". An opening is added to the exhausted line only when there is one. Closed
    // lines reuse the opening texts after "Opens".
    const std::vector<StatusCase> statuses = {
        {TargetStatus::open(1020), "Open until 5:00" NB "PM"},
        {TargetStatus::open(1440), "Open until midnight"},
        {TargetStatus::open(1500), "Open until 1:00" NB "AM"},
        {TargetStatus::exhausted(std::nullopt), "Used up for today"},
        {TargetStatus::exhausted(NextOpen{540, 1}),
         "Used up for today \u00b7 opens tomorrow at 9:00" NB "AM"},
        {TargetStatus::closed(NextOpen{540, 0}), "Opens at 9:00" NB "AM"},
        {TargetStatus::closed(NextOpen{0, 1}), "Opens at midnight"},
        {TargetStatus::closed(NextOpen{600, 2}), "Opens Wednesday at 10:00" NB "AM"},
        {TargetStatus::anchored(), "Anchored"},
        {TargetStatus::unconfigured(), "Not enforced until you set a schedule"},
        {TargetStatus::blockedAllDay(), "Blocked all day"},
    };
    for (const StatusCase& c : statuses) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TimeFormat::status(c.status, monday, us), c.expected);
    }
}

TEST(TimeFormat, BudgetDelayAndCountdown) {
    // Below 60, negative amounts included, the number is printed in minutes. Whole hours are
    // spelled out, and other amounts combine both units: 90 = 60 + 30 gives "1 h 30 min".
    const std::vector<std::pair<std::int64_t, std::string>> budgets = {
        {-5, "-5 min"},    {0, "0 min"},       {59, "59 min"},   {60, "1 hour"},
        {61, "1 h 1 min"}, {90, "1 h 30 min"}, {120, "2 hours"}, {1440, "24 hours"},
    };
    for (const auto& [minutes, text] : budgets) {
        EXPECT_EQ(TimeFormat::budget(minutes), text) << minutes;
    }
    // Days are used when the hours divide evenly by 24, so 36 stays in hours and 0 reads "0 days".
    const std::vector<std::pair<std::int64_t, std::string>> delays = {
        {0, "0 days"},    {1, "1 hour"},  {12, "12 hours"}, {24, "1 day"},
        {36, "36 hours"}, {48, "2 days"}, {96, "4 days"},
    };
    for (const auto& [hours, text] : delays) {
        EXPECT_EQ(TimeFormat::delay(hours), text) << hours;
    }
    // Fractions of a second are cut off, so 59.9 shows 0:59, and a moment already past shows 0:00.
    // The hour field appears from 3600 s and does not roll over into days: 90061 s is 25:01:01.
    const std::vector<std::pair<double, std::string>> countdowns = {
        {-10, "0:00"},
        {0, "0:00"},
        {59.9, "0:59"},
        {61, "1:01"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {25 * 3600 + 61, "25:01:01"},
    };
    for (const auto& [seconds, text] : countdowns) {
        EXPECT_EQ(TimeFormat::countdown(monday, monday.adding(seconds)), text) << seconds;
    }
}

// No windows, because these cases look at the budgets alone.
Rule budgetRule(std::int64_t daily, std::optional<std::vector<std::int64_t>> byWeekday) {
    return Rule{{}, daily, std::move(byWeekday)};
}

TEST(TimeFormat, BudgetsGroupDaysOfEqualAmounts) {
    using List = std::vector<std::int64_t>;
    struct Case {
        const char* name;
        Rule rule;
        const Calendar& calendar;
        std::optional<std::string> expected;
    };
    // Index 0 is Sunday and index 6 Saturday, so the two long days are the weekend.
    const List weekendsLonger = {120, 60, 60, 60, 60, 60, 120};
    // A list of seven replaces the daily amount, and 1440 or more means no limit: a list with
    // nothing lower gives no text although daily is 45. Two different amounts make two groups, led
    // by the one that contains the first day of the calendar's week. Three amounts are not listed.
    // A list that does not have seven entries is ignored in favour of daily.
    const std::vector<Case> cases = {
        {"no budget", budgetRule(1440, std::nullopt), us, std::nullopt},
        {"no budget on any day", budgetRule(45, List{1440, 1440, 1500, 1440, 1440, 1440, 1440}), us,
         std::nullopt},
        {"one amount", budgetRule(45, std::nullopt), us, "45 min/day"},
        {"Monday first", budgetRule(60, weekendsLonger), usMonday,
         "1 hour weekdays, 2 hours weekends"},
        {"Sunday first", budgetRule(60, weekendsLonger), us, "2 hours weekends, 1 hour weekdays"},
        {"no limit at weekends", budgetRule(30, List{1440, 30, 30, 30, 30, 30, 1440}), usMonday,
         "30 min weekdays, no limit weekends"},
        {"other sets keep their names", budgetRule(90, List{90, 60, 60, 90, 90, 90, 90}), us,
         "1 h 30 min Sun, Wed\u2013Sat, 1 hour Mon, Tue"},
        {"three amounts", budgetRule(60, List{30, 60, 60, 60, 60, 60, 90}), us, "varies by day"},
        {"a list of six is ignored", budgetRule(45, List{1, 2, 3, 4, 5, 6}), us, "45 min/day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeFormat::budgets(c.rule, c.calendar), c.expected);
    }
}

TEST(TimeFormat, DaysCutIntoRunsInTheWeeksOrder) {
    using W = Weekdays;
    struct Case {
        Weekdays set;
        const Calendar& calendar;
        std::string expected;
    };
    // Weekdays, weekends, the full week and the empty set have fixed wording. Other sets are cut
    // into runs: three or more consecutive days become a range, two stay a list. Which days are
    // consecutive depends on the calendar's first day, so Friday to Sunday is one range in a
    // Monday-first week.
    const std::vector<Case> cases = {
        {W(), us, "No days"},
        {W::workdays, us, "Weekdays"},
        {W::weekend, us, "Weekends"},
        {W::everyDay, us, "Every day"},
        {W{W::monday, W::tuesday}, usMonday, "Mon, Tue"},
        {W{W::monday, W::tuesday, W::wednesday}, usMonday, "Mon\u2013Wed"},
        {W{W::friday, W::saturday, W::sunday}, usMonday, "Fri\u2013Sun"},
        // Runs do not wrap around the week's ends.
        {W{W::friday, W::saturday, W::sunday}, us, "Sun, Fri, Sat"},
        {W{W::monday, W::wednesday, W::thursday, W::friday, W::saturday}, us, "Mon, Wed\u2013Sat"},
        {W{W::monday, W::tuesday, W::wednesday}, german, "Mo\u2013Mi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TimeFormat::days(c.set, c.calendar), c.expected);
    }
}

TEST(TimeFormat, ScheduleAndRule) {
    using W = Weekdays;
    // The default budget of 1440 means no daily limit, so rules made without the second argument
    // add no budget text.
    const auto rule = [](std::vector<TimeWindow> windows, std::int64_t budget = 1440) {
        return Rule{std::move(windows), budget, std::nullopt};
    };
    const std::string nineToNoon = "9:00" NB "AM\u201312:00" NB "PM";
    const std::string fiveToEight = "5:00" NB "PM\u20138:00" NB "PM";
    // Listed with workdays first, so a Sunday-first calendar that puts the weekend in front shows
    // that groups are reordered.
    const Rule split = rule({{1020, 1200, W::workdays}, {540, 720, W::weekend}});
    struct Case {
        const char* name;
        Rule rule;
        const Calendar& calendar;
        std::string expected;
    };
    // Windows with the same days form one group, sorted by start time. Groups follow the first day
    // they contain in the calendar's week, and on a tie the larger set leads. A window that ends
    // at midnight joins the next day's window from 0:00 under the earlier day: Friday 22:00 to
    // 24:00 plus Saturday 0:00 to 6:00 is printed as one Friday entry. A group for the full week
    // on its own has no day label.
    const std::vector<Case> cases = {
        {"no windows", rule({}), us, "All day"},
        {"every day: times only, by start",
         rule({{1020, 1200, W::everyDay}, {540, 720, W::everyDay}}), us,
         nineToNoon + ", " + fiveToEight},
        {"ends at midnight", rule({{1320, 1440, W::everyDay}}), us, "10:00" NB "PM\u2013midnight"},
        {"the whole day", rule({{0, 1440, W::everyDay}}), us, "12:00" NB "AM\u2013midnight"},
        {"overnight pieces fold into one", rule({{1320, 1440, W::friday}, {0, 360, W::saturday}}),
         us, "Fri 10:00" NB "PM\u20136:00" NB "AM"},
        {"overnight every day", rule({{1320, 1440, W::everyDay}, {0, 360, W::everyDay}}), us,
         "10:00" NB "PM\u20136:00" NB "AM"},
        {"Sunday first lists the weekend first", split, us,
         "Weekends " + nineToNoon + " \u00b7 Weekdays " + fiveToEight},
        {"Monday first lists weekdays first", split, usMonday,
         "Weekdays " + fiveToEight + " \u00b7 Weekends " + nineToNoon},
        {"the larger set first", rule({{1020, 1200, W::workdays}, {540, 720, W::everyDay}}),
         usMonday, "Every day " + nineToNoon + " \u00b7 Weekdays " + fiveToEight},
        {"two windows in one group",
         rule({{1020, 1200, W::workdays}, {540, 720, W::workdays}, {600, 660, W::sunday}}), us,
         "Sun 10:00" NB "AM\u201311:00" NB "AM \u00b7 Weekdays " + nineToNoon + ", " + fiveToEight},
        {"24-hour locale", split, german,
         "Weekdays 17:00\u201320:00 \u00b7 Weekends 09:00\u201312:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeFormat::schedule(c.rule, c.calendar), c.expected);
    }

    const Rule windows = rule({{540, 720, W::everyDay}});
    // Having no rule at all is different from a rule without windows, which means open all day.
    EXPECT_EQ(TimeFormat::rule(std::nullopt, us), "Not configured yet");
    // A budget of 0 overrides the windows, so no times are printed.
    EXPECT_EQ(TimeFormat::rule(rule({{540, 720, W::everyDay}}, 0), us), "Blocked all day");
    EXPECT_EQ(TimeFormat::rule(rule({{540, 720, W::everyDay}}, 60), us),
              nineToNoon + " \u00b7 1 hour/day");
    EXPECT_EQ(TimeFormat::rule(windows, us), nineToNoon);
    // A limited budget is appended even when there are no windows to list.
    EXPECT_EQ(TimeFormat::rule(rule({}, 60), us), "All day \u00b7 1 hour/day");
}

TEST(TimeFormat, AnchorSchedulesByTimeThenDays) {
    const auto s = [](std::int64_t minute, Weekdays days, std::optional<std::int64_t> lift) {
        // Random ids keep the expected order from resting on the order of the ids.
        return AnchorSchedule{Uuid::random(), minute, days, lift};
    };
    EXPECT_EQ(TimeFormat::anchorSchedules({}, us), "No scheduled drops");
    // Entries are sorted by time first, so the 7:00 drop moves to the front, then by days:
    // weekdays, weekends, every day. The two daily drops tie on both and stay in the order given,
    // with the 6:00 lift before the 5:00 one, so the lift time is not a sort key. Without a lift
    // time the anchor lasts "until the tag".
    EXPECT_EQ(TimeFormat::anchorSchedules(
                  {s(1320, Weekdays::weekend, 540), s(1320, Weekdays::workdays, 420),
                   s(420, Weekdays::sunday, std::nullopt), s(1320, Weekdays::everyDay, 360),
                   s(1320, Weekdays::everyDay, 300)},
                  us),
              "7:00" NB "AM Sun, until the tag \u00b7 10:00" NB "PM weekdays, lifts 7:00" NB
              "AM \u00b7 10:00" NB "PM weekends, lifts 9:00" NB "AM \u00b7 10:00" NB
              "PM every day, lifts 6:00" NB "AM \u00b7 10:00" NB "PM every day, lifts 5:00" NB
              "AM");
}

}  // namespace timeformattest
}  // namespace
}  // namespace kestrova

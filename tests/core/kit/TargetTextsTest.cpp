// Row texts, status chips and kind tiles of the target lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "core/kit/KindTileFace.h"
#include "core/kit/RowCopy.h"
#include "core/kit/StatusChipFace.h"

namespace kestrova {
namespace {
namespace targettextstest {

// In en_US this narrow no-break space stands before AM and PM, so an ordinary space in an expected
// text would not match. The German expectations have none.
#define NB "\u202f"

const Calendar newYork("America/New_York", "en_US");

Date at(const char* text) {
    return *Iso8601::parse(text);
}

// Monday 14 December 2026, 10:00 in New York.
const Date monday = at("2026-12-14T15:00:00Z");

// The kind is fixed and the id random, since the row texts tested here vary only with the rule.
// Passing nullopt gives a target without a rule.
Target target(std::optional<Rule> rule) {
    Target made;
    made.id = Uuid::random();
    made.kind = TargetKind::macApp("org.example.video");
    made.rule = std::move(rule);
    return made;
}

// Builds seven budgets in minutes, all equal but for one day. Weekdays run from 1 for Sunday to 7
// for Saturday, hence the minus one: budgets(120, 7, 30) puts 30 at index 6. The weekday must lie
// in 1 to 7 to stay inside the list.
std::vector<std::int64_t> budgets(std::int64_t each, int weekday, std::int64_t that) {
    std::vector<std::int64_t> list(7, each);
    list[std::size_t(weekday - 1)] = that;
    return list;
}

TEST(KitRowCopy, DetailReadsTodaysRule) {
    const TimeWindow nineToFive{540, 1020, Weekdays::everyDay};
    const Rule office{{nineToFive}, 120, std::nullopt};
    Rule unevenSaturday = office;
    unevenSaturday.budgetByWeekday = budgets(120, 7, 30);
    // The window covers every day and the ordinary budget is 60, but Monday's own budget is 0.
    // That alone is enough for the row to read "Not today".
    Rule closedMonday{{nineToFive}, 120, budgets(60, 2, 0)};
    Rule sixBudgets = office;
    // A list of budgets by weekday counts only with seven entries. With six it is ignored, so the
    // row shows the general budget of 120 minutes and not 15.
    sixBudgets.budgetByWeekday = std::vector<std::int64_t>(6, 15);
    const Rule weekdays{{{540, 1020, Weekdays::workdays}}, 90, std::nullopt};
    const Rule lateNights{{{1200, 1440, Weekdays::workdays}}, 30, std::nullopt};
    // The afternoon window is listed first on purpose: the row has to sort by start time and show
    // 9:00 to 12:00 before 1:00 to 5:00.
    const Rule twoWindows{{{780, 1020, Weekdays::workdays}, {540, 720, Weekdays::workdays}},
                          45,
                          std::nullopt};
    // On 8 March 2026 New York's clocks jump from 2:00 to 3:00. Minute 120 must still read 2:00
    // AM, whereas adding 120 minutes to midnight would give 3:00 AM.
    const Rule sundayEarly{{{120, 600, Weekdays::sunday}}, 60, std::nullopt};
    const TargetStatus open = TargetStatus::open(1020);
    const TargetStatus usedUp = TargetStatus::exhausted(std::nullopt);
    // This one has a next opening and usedUp does not, yet both rows say only "Used up today" and
    // the budget. The opening is left to the status chip.
    const TargetStatus usedUpUntil = TargetStatus::exhausted(NextOpen{540, 1});
    const Date saturday = at("2026-12-19T15:00:00Z");

    struct Case {
        const char* name;
        std::optional<Rule> rule;
        TargetStatus status;
        Date now;
        std::string expected;
    };
    // A missing rule wins over any status, and a budget of zero every day wins over an open one.
    // After these come the used-up text, then "Not today", then the windows with today's budget.
    // "Today" is put in front when the windows or budgets differ between days, even if the day
    // shown is an ordinary one. No windows reads as "All day". Budgets are minutes: 45 gives "45
    // min", 90 gives "1 h 30 min" and 120 gives "2 hours".
    const std::vector<Case> cases = {
        {"no rule", std::nullopt, open, monday, "Not enforced yet"},
        {"no rule, used up", std::nullopt, usedUp, monday, "Not enforced yet"},
        {"zero budget every day", Rule{{nineToFive}, 0, std::nullopt}, open, monday,
         "Blocked all day"},
        {"used up, today's windows not listed", weekdays, usedUpUntil, monday,
         "Used up today \u00b7 1 h 30 min"},
        {"used up without an opening", office, usedUp, monday, "Used up today \u00b7 2 hours"},
        {"every day, one budget", office, open, monday,
         "9:00" NB "AM\u20135:00" NB "PM \u00b7 2 hours"},
        {"no windows", Rule{{}, 45, std::nullopt}, open, monday, "All day \u00b7 45 min"},
        {"no limit is written as minutes", Rule{{}, 1440, std::nullopt}, open, monday,
         "All day \u00b7 24 hours"},
        {"budgets differ on one day", unevenSaturday, open, monday,
         "Today 9:00" NB "AM\u20135:00" NB "PM \u00b7 2 hours"},
        {"budgets differ, on that day", unevenSaturday, open, saturday,
         "Today 9:00" NB "AM\u20135:00" NB "PM \u00b7 30 min"},
        {"six budgets are ignored", sixBudgets, open, monday,
         "9:00" NB "AM\u20135:00" NB "PM \u00b7 2 hours"},
        {"weekdays only, on a Saturday", weekdays, open, saturday, "Not today"},
        {"uneven budgets, zero today", closedMonday, open, monday, "Not today"},
        {"window to midnight", lateNights, open, monday,
         "Today 8:00" NB "PM\u2013midnight \u00b7 30 min"},
        {"two windows in order", twoWindows, open, monday,
         "Today 9:00" NB "AM\u201312:00" NB "PM, 1:00" NB "PM\u20135:00" NB "PM \u00b7 45 min"},
        // The morning the clocks go forward: minutes are wall-clock readings.
        {"clock change day", sundayEarly, open, at("2026-03-08T15:00:00Z"),
         "Today 2:00" NB "AM\u201310:00" NB "AM \u00b7 1 hour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowCopy::detail(target(c.rule), c.status, c.now, newYork), c.expected);
    }
}

TEST(KitRowCopy, PendingLineDatesTheChangeInTheUsersZone) {
    // The change carries two dates and only the second, the one it is waiting for, is shown. 20:00
    // UTC is 3:00 PM in New York and 21:00 in Berlin, so zone and locale both come from the
    // calendar passed in.
    const PendingChange change{Uuid::random(), PendingKind::removeTarget(Uuid::random()), monday,
                               at("2026-12-17T20:00:00Z")};
    EXPECT_EQ(RowCopy::pendingLine(change, newYork),
              "Change pending \u00b7 Dec 17, 2026, 3:00" NB "PM");
    EXPECT_EQ(RowCopy::pendingLine(change, Calendar("Europe/Berlin", "de_DE")),
              "Change pending \u00b7 17.12.2026, 21:00");
}

TEST(KitStatusChip, TextAndToneByStatus) {
    using Tone = StatusChipFace::Tone;
    const Date friday = at("2026-12-18T15:00:00Z");
    struct Case {
        const char* name;
        TargetStatus status;
        bool allDay;
        Date now;
        StatusChipFace expected;
    };
    // A closing minute may run past 1440: 1500 is 60 minutes into the next day and reads 1:00 AM.
    // A next opening is a minute and a number of days; 0 or 1 days shows the clock time, and from
    // 2 days on the weekday, so Monday plus 3 is "Thu" and plus 7 is "Mon" again. The all-day flag
    // replaces the time of an open target but does not touch an anchored one. With no opening to
    // announce, the chip has no text.
    const std::vector<Case> cases = {
        {"open past midnight", TargetStatus::open(1500), false, monday, {Tone::moss, "1:00" NB "AM"}},
        {"open to midnight", TargetStatus::open(1440), false, monday, {Tone::moss, "midnight"}},
        {"open in the day", TargetStatus::open(1050), false, monday, {Tone::moss, "5:30" NB "PM"}},
        {"open all day", TargetStatus::open(1050), true, monday, {Tone::moss, "All day"}},
        {"closed to midnight", TargetStatus::closed({0, 1}), false, monday,
         {Tone::muted, "midnight"}},
        {"closed, tomorrow", TargetStatus::closed({480, 1}), false, monday,
         {Tone::muted, "8:00" NB "AM"}},
        {"closed, later today", TargetStatus::closed({480, 0}), false, monday,
         {Tone::muted, "8:00" NB "AM"}},
        {"closed, three days", TargetStatus::closed({480, 3}), false, monday, {Tone::muted, "Thu"}},
        {"three days from a Friday", TargetStatus::closed({480, 3}), false, friday,
         {Tone::muted, "Mon"}},
        {"closed, a week", TargetStatus::closed({480, 7}), false, monday, {Tone::muted, "Mon"}},
        {"used up, tomorrow", TargetStatus::exhausted(NextOpen{540, 1}), false, monday,
         {Tone::muted, "9:00" NB "AM"}},
        {"used up, two days", TargetStatus::exhausted(NextOpen{540, 2}), false, monday,
         {Tone::muted, "Wed"}},
        {"used up for good", TargetStatus::exhausted(std::nullopt), false, monday,
         {Tone::muted, std::nullopt}},
        {"blocked all day", TargetStatus::blockedAllDay(), false, monday,
         {Tone::muted, std::nullopt}},
        {"anchored", TargetStatus::anchored(), true, monday, {Tone::ember, "Anchored"}},
        {"unconfigured", TargetStatus::unconfigured(), false, monday, {Tone::pending, "Set up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StatusChipFace::of(c.status, c.allDay, c.now, newYork), c.expected);
    }
}

// The days of a next opening are counted from the moment the status was worked out at,
// so the weekday follows that moment, not the day the wall clock shows.
TEST(KitStatusChip, WeekdayCountsFromTheEvaluationsNow) {
    // The opening is two days away, so the same status reads "Wed" counted from Monday the 14th
    // and "Sat" from Thursday the 17th. Callers therefore have to pass the moment the status was
    // worked out at. In the last check it is 11:30 PM on Monday in New York, and counting by the
    // UTC day would give "Thu".
    const TargetStatus closed = TargetStatus::closed({480, 2});
    const Date trusted = monday;
    const Date wallMovedAhead = at("2026-12-17T15:00:00Z");
    EXPECT_EQ(StatusChipFace::of(closed, false, trusted, newYork).text, "Wed");
    EXPECT_EQ(StatusChipFace::of(closed, false, wallMovedAhead, newYork).text, "Sat");
    // Late evening in New York is already the next day in UTC.
    EXPECT_EQ(StatusChipFace::of(closed, false, at("2026-12-15T04:30:00Z"), newYork).text, "Wed");
}

TEST(KitKindTile, FaceByKindAndCatalogue) {
    using App = KindTileFace::App;
    const TargetKind app = TargetKind::macApp("org.example.video");
    const TargetKind host = TargetKind::host("video.example");
    struct Case {
        const char* name;
        TargetKind kind;
        App app;
        KindTileFace expected;
    };
    // A host gets the globe whatever the app state says, which is why its case passes withIcon.
    // For an app the state decides: its own icon if there is one, a plain app symbol if it is
    // installed without one, and a dashed one if it is not installed.
    const std::vector<Case> cases = {
        {"host", host, App::withIcon, {false, "globe"}},
        {"installed with an icon", app, App::withIcon, {true, ""}},
        {"installed, no icon in the theme", app, App::withoutIcon, {false, "app"}},
        {"not installed", app, App::notInstalled, {false, "app.dashed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindTileFace::of(c.kind, c.app), c.expected);
    }
    // Both measures grow with the tile: at 40 points the corner radius is 0.26 of the side and the
    // symbol half of it.
    EXPECT_DOUBLE_EQ(KindTileFace::cornerRadius(40), 10.4);
    EXPECT_DOUBLE_EQ(KindTileFace::symbolSize(40), 20);
}

}  // namespace targettextstest
}  // namespace
}  // namespace kestrova

// The hero card's words per status and the pager's paging, as tables over values.
#include <gtest/gtest.h>

#include "../../model/ModelFixture.h"
#include "app/views/hero/HeroRows.h"
#include "foundation/Calendar.h"

namespace kestrova::app {
namespace {
namespace herorowstest {

using testing::app;
using testing::rule;
using testing::uuid;

// The zone and locale are fixed, so the times and the weekday come out the same on any computer.
const Calendar calendar("America/New_York", "en_US");
// Monday 14 December 2026, 10:00.
const Date monday = *calendar.date({2026, 12, 14, 10, 0, 0, 0});
const std::string dot = " \u00b7 ";
// A narrow no-break space, which the expected times carry before AM and PM. An ordinary space
// looks alike but would fail the comparison.
const std::string thin = "\u202f";

// The line holds a value that becomes text only for a given moment, so the countdown can move on
// without a new line.
std::string bigOf(const HeroRows::Line& line, Date now) {
    return HeroRows::bigText(line.big, now);
}

TEST(HeroRows, LinePerStatus) {
    using Tint = HomeRows::Tint;
    // A budget of 45 minutes with an empty list of windows, which makes the line read "Open all
    // day" and say when the budget resets.
    Target budgetOnly = app(2, Rule{{}, 45, std::nullopt});
    const struct Case {
        const char* name;
        Target target;
        // Minutes count from the start of the day: 1020 is 5:00 PM, 1440 is midnight and 1530 is
        // 1:30 the next morning. A next opening of {540, 1} is 9:00 AM one day on.
        TargetStatus status;
        // Seconds, while budgets are in minutes. Used time is rounded down, so 750 shows as 12 and
        // 59 as 0. Time left is rounded up: 57 minutes and 10 seconds of 60 leave 170 seconds,
        // shown as 3 min.
        std::int64_t usedSeconds;
        // The day of the last warning, or none. It turns the line amber only if it is today and
        // little time is left. Yesterday's date does not count, nor does today's once the budget
        // is 120, since 57 used then leave 63.
        std::optional<std::string> warnedOn;
        std::string eyebrow;
        Tint tint;
        // A countdown from 10:00 where there is a moment to wait for, and a word otherwise. 1020 -
        // 600 = 420 minutes gives 7:00:00, and opening at 9:00 tomorrow gives 23:00:00.
        std::string big;
        std::string sub;
    } cases[] = {
        {"open", app(1, rule(60)), TargetStatus::open(1020), 750, std::nullopt,
         "Open now" + dot + "until 5:00" + thin + "PM", Tint::moss, "7:00:00",
         "12 of 60 min used today"},
        {"open, warned today, the real minutes left", app(1, rule(60)), TargetStatus::open(1020),
         57 * 60 + 10, "2026-12-14", "Open now" + dot + "3 min left", Tint::amber, "7:00:00",
         "57 of 60 min used today" + dot + "under 3 min left"},
        {"open, warned today but the budget was raised since", app(1, rule(120)),
         TargetStatus::open(1020), 57 * 60, "2026-12-14",
         "Open now" + dot + "until 5:00" + thin + "PM", Tint::moss, "7:00:00",
         "57 of 120 min used today"},
        {"open, warned yesterday", app(1, rule(60)), TargetStatus::open(1020), 57 * 60,
         "2026-12-13", "Open now" + dot + "until 5:00" + thin + "PM", Tint::moss, "7:00:00",
         "57 of 60 min used today"},
        {"open, a budget and no windows", budgetOnly, TargetStatus::open(1440), 59, std::nullopt,
         "Open all day", Tint::moss, "14:00:00",
         "0 of 45 min used today" + dot + "resets at midnight"},
        {"open past midnight", app(1, rule(60)), TargetStatus::open(1530), 60, std::nullopt,
         "Open now" + dot + "until 1:30" + thin + "AM", Tint::moss, "15:30:00",
         "1 of 60 min used today"},
        {"open to the end of the day", app(1, rule(60)), TargetStatus::open(1440), 0, std::nullopt,
         "Open now" + dot + "until midnight", Tint::moss, "14:00:00", "0 of 60 min used today"},
        {"no budget still prints its number", app(1, rule(1440)), TargetStatus::open(1020), 0,
         std::nullopt, "Open now" + dot + "until 5:00" + thin + "PM", Tint::moss, "7:00:00",
         "0 of 1440 min used today"},
        {"closed", app(1, rule(60)), TargetStatus::closed({540, 1}), 0, std::nullopt, "Next window",
         Tint::amber, "23:00:00", "opens tomorrow at 9:00" + thin + "AM" + dot + "1 hour a day"},
        {"spent, opens again", app(1, rule(60)), TargetStatus::exhausted(NextOpen{540, 1}), 3600,
         std::nullopt, "Used up today", Tint::ember, "23:00:00",
         "opens tomorrow at 9:00" + thin + "AM" + dot + "1 hour a day"},
        {"spent, no next opening", app(1, rule(45)), TargetStatus::exhausted(std::nullopt), 2700,
         std::nullopt, "Used up today", Tint::ember, "spent", "45 min a day"},
        {"anchored", app(1, rule(60)), TargetStatus::anchored(), 0, std::nullopt, "Anchored",
         Tint::ember, "locked",
         "Your iPhone's tag releases it" + dot + "Today 9:00" + thin + "AM\u20135:00" + thin +
             "PM" + dot + "1 hour"},
        {"no rule", app(1), TargetStatus::unconfigured(), 0, std::nullopt, "Needs a schedule",
         Tint::pending, "not enforced", "Set windows and a budget below"},
        {"blocked all day", app(1, Rule{{}, 0, std::nullopt}), TargetStatus::blockedAllDay(), 0,
         std::nullopt, "Always blocked", Tint::muted, "all day",
         "No budget" + dot + "set one below"},
    };
    for (const Case& c : cases) {
        // New for each case, so a warning from one cannot colour the next.
        RuntimeState runtime;
        if (c.warnedOn) {
            // Warnings are stored under the text form of the target's id, so the same form has to
            // be used here for the line to find it.
            runtime.warned[c.target.id.text()] = *c.warnedOn;
        }
        const HeroRows::Line line =
            HeroRows::line({&c.target, c.status, &runtime, c.usedSeconds, monday}, calendar);
        EXPECT_EQ(line.eyebrow, c.eyebrow) << c.name;
        EXPECT_EQ(line.tint, c.tint) << c.name;
        EXPECT_EQ(bigOf(line, monday), c.big) << c.name;
        EXPECT_EQ(line.sub, c.sub) << c.name;
    }
}

TEST(HeroRows, TheWarningLineCountsDownWithTheBudget) {
    const Target target = app(1, rule(60));
    RuntimeState runtime;
    // The warning is from today in every case below, so only the time left decides between the two
    // wordings.
    runtime.warned[target.id.text()] = "2026-12-14";
    const struct {
        // Five minutes is the inclusive limit. 3300 seconds used leave exactly 300, which counts.
        // One second less used leaves 301, which does not. 3541 used leave 59 seconds, rounded up
        // to 1 min.
        std::int64_t used;
        std::string eyebrow;
    } cases[] = {
        {55 * 60, "Open now" + dot + "5 min left"},
        {55 * 60 - 1, "Open now" + dot + "until 5:00" + thin + "PM"},  // a second over five
        {59 * 60 + 1, "Open now" + dot + "1 min left"},
    };
    for (const auto& c : cases) {
        const auto line =
            HeroRows::line({&target, TargetStatus::open(1020), &runtime, c.used, monday}, calendar);
        EXPECT_EQ(line.eyebrow, c.eyebrow) << c.used;
    }
}

TEST(HeroRows, TodaysBudgetFollowsTheTrustedNowsWeekday) {
    // The plain budget of 60 is the fallback, and it differs from the value of each weekday
    // checked here so the two cannot be confused.
    Target target = app(1, rule(60));
    // Sunday ... Saturday; Monday is 20.
    target.rule->budgetByWeekday = std::vector<std::int64_t>{10, 20, 30, 40, 50, 60, 70};
    EXPECT_EQ(HeroRows::todayBudget(target, monday, calendar), 20);
    // Two days after Monday is Wednesday, at index 3 counting from Sunday as 0, hence 40.
    EXPECT_EQ(HeroRows::todayBudget(target, calendar.addingDays(2, monday), calendar), 40);
    target.rule->budgetByWeekday = std::vector<std::int64_t>{10, 20, 30, 40, 50, 60};
    EXPECT_EQ(HeroRows::todayBudget(target, monday, calendar), 60);  // six entries: ignored
    // A target without a rule has a budget of 0 and needs no check by the caller.
    EXPECT_EQ(HeroRows::todayBudget(app(2), monday, calendar), 0);
}

TEST(HeroRows, CardAddressAndHelp) {
    Target site = app(1, rule(60));
    site.kind = TargetKind::host("video.example.org");
    // With the nickname empty, the help text falls back to the host itself.
    site.nickname = "";
    RuntimeState runtime;
    const HeroRows::Card card =
        HeroRows::card({&site, TargetStatus::open(1020), &runtime, 0, monday}, calendar);
    EXPECT_EQ(card.address, "video.example.org and its subdomains");
    EXPECT_EQ(card.help, "Open video.example.org's rule");
    // The card already holds finished text for the given moment, unlike a line, whose big value
    // still has to be worked out.
    EXPECT_EQ(card.bigText, "7:00:00");
    // An application has a bare address. The note about subdomains belongs to hosts.
    EXPECT_EQ(HeroRows::address(app(2)), "app2");
}

// Each number n becomes app(n) with a 60 minute rule, in the order given. The tests compare the
// results with uuid(n), so the numbers double as names for the pages.
std::vector<Target> targets(std::initializer_list<int> numbers) {
    std::vector<Target> list;
    for (int n : numbers) {
        list.push_back(app(n, rule(60)));
    }
    return list;
}

TEST(HeroRows, LandingAndCurrent) {
    const std::vector<Target> list = targets({1, 2, 3});
    // The first target is closed and the next two are open, so landing must pass over the first
    // and then stop at the earlier of the open ones.
    const TargetStatuses someOpen{{uuid(1), TargetStatus::closed({540, 1})},
                                  {uuid(2), TargetStatus::open(1020)},
                                  {uuid(3), TargetStatus::open(1020)}};
    EXPECT_EQ(HeroRows::landing(list, someOpen), uuid(2));
    // Without a known status nothing counts as open, and the first page is used.
    EXPECT_EQ(HeroRows::landing(list, {}), uuid(1));
    // An empty list has no page to land on, even when the statuses name open targets.
    EXPECT_EQ(HeroRows::landing({}, someOpen), std::nullopt);

    EXPECT_EQ(HeroRows::current(list, uuid(3))->id, uuid(3));
    // An unknown id and no id at all both fall back to the first page. Only an empty list gives
    // null, so callers must check for that.
    EXPECT_EQ(HeroRows::current(list, uuid(9))->id, uuid(1));
    EXPECT_EQ(HeroRows::current(list, std::nullopt)->id, uuid(1));
    EXPECT_EQ(HeroRows::current({}, uuid(1)), nullptr);
    // A target missing from the statuses reads as unconfigured and not as an error.
    EXPECT_EQ(HeroRows::statusOf(uuid(9), someOpen), TargetStatus::unconfigured());
}

TEST(HeroRows, TurningWrapsAndNeedsTwoPages) {
    const std::vector<Target> three = targets({1, 2, 3});
    const struct {
        const char* name;
        std::vector<Target> pages;
        std::optional<Uuid> featured;
        // One step forward from the last of three gives the first, and one step back from the
        // first gives the last. In C++ -1 % 3 is -1, so a plain remainder would not be enough for
        // the second.
        int by;
        // With a single page, nothing featured or a featured page that has left the list, the
        // value comes back unchanged. Finding a new page is the work of follow and appear.
        std::optional<Uuid> expected;
    } cases[] = {
        {"forward", three, uuid(1), 1, uuid(2)},
        {"past the last", three, uuid(3), 1, uuid(1)},
        {"before the first", three, uuid(1), -1, uuid(3)},
        {"one page", targets({1}), uuid(1), 1, uuid(1)},
        {"nothing featured", three, std::nullopt, 1, std::nullopt},
        {"featured gone", three, uuid(7), 1, uuid(7)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HeroRows::turn(c.pages, c.featured, c.by), c.expected) << c.name;
    }
}

TEST(HeroRows, FollowingAChangedList) {
    // Only target 3 is open, so a result of 3 below means the landing rule was applied, and any
    // other result means the page was kept or left empty.
    const TargetStatuses statuses{{uuid(3), TargetStatus::open(1020)}};
    // Reordered: the featured page stays.
    EXPECT_EQ(HeroRows::follow(targets({3, 1, 2}), statuses, uuid(1)), uuid(1));
    // Removed: the landing page of the new list.
    EXPECT_EQ(HeroRows::follow(targets({1, 3}), statuses, uuid(2)), uuid(3));
    // Empty stays empty.
    EXPECT_EQ(HeroRows::follow(targets({1, 3}), statuses, std::nullopt), std::nullopt);
    // On appearance an empty or stale page lands.
    EXPECT_EQ(HeroRows::appear(targets({1, 3}), statuses, std::nullopt), uuid(3));
    // A page that is still in the list is kept even though it is not open and another one is.
    EXPECT_EQ(HeroRows::appear(targets({1, 3}), statuses, uuid(1)), uuid(1));
}

TEST(HeroRows, Caption) {
    EXPECT_EQ(HeroRows::caption(1), "Click it to set its windows and budget.");
    EXPECT_EQ(HeroRows::caption(2),
              "Click a glass to page through, or the page to set its windows.");
    // Paging starts at two targets, the same count at which the caption begins to mention it.
    EXPECT_FALSE(HeroRows::turns(1));
    EXPECT_TRUE(HeroRows::turns(2));
}

}  // namespace herorowstest
}  // namespace
}  // namespace kestrova::app

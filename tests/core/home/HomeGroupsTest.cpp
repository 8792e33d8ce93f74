// The Rules half's groups: where each status lands, the dates that order a group, and
// the sections in their fixed order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../policy/PolicyFixtures.h"
#include "foundation/Calendar.h"
#include "core/home/HomeGroups.h"

namespace kestrova {
namespace {
namespace homegroupstest {

using testing::app;

const Calendar newYork("America/New_York", "en_US");

// The result of parse is dereferenced without a check, so callers must pass a well-formed ISO 8601
// literal.
Date at(const char* text) {
    return *Iso8601::parse(text);
}

std::string iso(std::optional<Date> date) {
    return date ? Iso8601::format(*date) : "none";
}

// Monday 14 December 2026, 10:00 in New York.
const Date monday = at("2026-12-14T15:00:00Z");

// The section holding the one target, and the date stored with it.
struct Placed {
    std::string title;
    std::string date;
};

// Builds the groups for one target and reports where it went. A null status leaves the target out
// of the map, a different input from an unconfigured status, though both end under "Needs a
// schedule".
Placed placeOne(std::optional<TargetStatus> status, Date now, const Calendar& calendar) {
    const Target target = app(1);
    TargetStatuses statuses;
    // No target here has this id, so the entry also shows that a status without a target adds no
    // section: both counts below must stay at 1.
    statuses.emplace(testing::uuid(99), TargetStatus::open(600));  // the map is never empty
    if (status) {
        statuses.emplace(target.id, *status);
    }
    const HomeGroups groups({target}, statuses, now, calendar);
    const auto sections = groups.sections();
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function
    // returns Placed. Execution goes on after a failure, so front() needs the empty check that
    // follows.
    EXPECT_EQ(sections.size(), 1u);
    EXPECT_EQ(groups.ordered().size(), 1u);
    if (sections.empty()) {
        return {};
    }
    // With one target at most one of these groups is filled, so the order of the tests does not
    // matter. A blocked or unscheduled target matches none and the date stays null.
    std::optional<Date> date;
    if (!groups.open.empty()) {
        date = groups.open.front().until;
    } else if (!groups.laterToday.empty()) {
        date = groups.laterToday.front().at;
    } else if (!groups.tomorrow.empty()) {
        date = groups.tomorrow.front().at;
    } else if (!groups.laterThisWeek.empty()) {
        date = groups.laterThisWeek.front().at;
    }
    return {sections.front().title, iso(date)};
}

TEST(HomeGroups, EachStatusLandsInItsGroupWithItsDate) {
    struct Case {
        const char* name;
        std::optional<TargetStatus> status;
        const char* title;
        const char* date;
    };
    // Minutes count from local midnight, five hours behind UTC here, and the second number of an
    // opening is days ahead. open(1500) is 25 hours after Monday's midnight: 1 AM Tuesday, or
    // 06:00Z. closed({540, 7}) is 9 AM on Monday the 21st, or 14:00Z. An exhausted target with an
    // opening at minute 1200 today keeps that date, 8 PM Monday or 01:00Z, but is filed under
    // "Tomorrow".
    const std::vector<Case> cases = {
        {"open until 5 PM", TargetStatus::open(1020), "Open now", "2026-12-14T22:00:00Z"},
        {"open until midnight", TargetStatus::open(1440), "Open now", "2026-12-15T05:00:00Z"},
        {"open past midnight", TargetStatus::open(1500), "Open now", "2026-12-15T06:00:00Z"},
        {"closed, opens at 11:59 PM", TargetStatus::closed({1439, 0}), "Later today",
         "2026-12-15T04:59:00Z"},
        {"closed, opens at midnight", TargetStatus::closed({0, 1}), "Tomorrow",
         "2026-12-15T05:00:00Z"},
        {"closed, two days ahead", TargetStatus::closed({0, 2}), "Later this week",
         "2026-12-16T05:00:00Z"},
        {"closed, same weekday next week", TargetStatus::closed({540, 7}), "Later this week",
         "2026-12-21T14:00:00Z"},
        {"used up, no next opening", TargetStatus::exhausted(std::nullopt), "Tomorrow", "none"},
        {"used up, opens tomorrow", TargetStatus::exhausted(NextOpen{540, 1}), "Tomorrow",
         "2026-12-15T14:00:00Z"},
        {"used up, an opening today still counts as tomorrow",
         TargetStatus::exhausted(NextOpen{1200, 0}), "Tomorrow", "2026-12-15T01:00:00Z"},
        {"used up, opens in two days", TargetStatus::exhausted(NextOpen{540, 2}), "Later this week",
         "2026-12-16T14:00:00Z"},
        {"anchored", TargetStatus::anchored(), "Always blocked", "none"},
        {"blocked all day", TargetStatus::blockedAllDay(), "Always blocked", "none"},
        {"no rule", TargetStatus::unconfigured(), "Needs a schedule", "none"},
        {"no status given", std::nullopt, "Needs a schedule", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed placed = placeOne(c.status, monday, newYork);
        EXPECT_EQ(placed.title, c.title);
        EXPECT_EQ(placed.date, c.date);
    }
}

// Days start at the calendar's midnight: one second either side of it moves every
// date by a day, and a held zone's midnight is not the system's.
TEST(HomeGroups, DaysTurnAtTheCalendarsMidnight) {
    // Tokyo is nine hours ahead of UTC all year, so its midnight falls at 15:00Z, exactly the
    // instant held by monday.
    const Calendar tokyo("Asia/Tokyo", "en_US");
    const Date lastSecond = at("2026-12-15T04:59:59Z");  // 11:59:59 PM Monday, New York
    const Date midnight = at("2026-12-15T05:00:00Z");    // 12:00 AM Tuesday, New York
    struct Case {
        const char* name;
        TargetStatus status;
        Date now;
        const Calendar* calendar;
        const char* title;
        const char* date;
    };
    // One status gives dates a day apart across the boundary. open(1440) at the last second counts
    // from Monday's midnight and ends at 05:00Z on the 15th; one second later it counts from
    // Tuesday's and ends on the 16th. In Tokyo, minute 540 one day ahead is 9 AM on Wednesday the
    // 16th, which is 00:00Z.
    const std::vector<Case> cases = {
        {"open until midnight, last second", TargetStatus::open(1440), lastSecond, &newYork,
         "Open now", "2026-12-15T05:00:00Z"},
        {"open until midnight, at midnight", TargetStatus::open(1440), midnight, &newYork,
         "Open now", "2026-12-16T05:00:00Z"},
        {"opens tomorrow at midnight, last second", TargetStatus::closed({0, 1}), lastSecond,
         &newYork, "Tomorrow", "2026-12-15T05:00:00Z"},
        {"opens tomorrow at midnight, at midnight", TargetStatus::closed({0, 1}), midnight,
         &newYork, "Tomorrow", "2026-12-16T05:00:00Z"},
        {"opens later today, last second", TargetStatus::closed({1439, 0}), lastSecond, &newYork,
         "Later today", "2026-12-15T04:59:00Z"},
        // 10:00 AM Monday in New York is midnight starting Tuesday in Tokyo.
        {"held zone: open until 1 AM", TargetStatus::open(60), monday, &tokyo, "Open now",
         "2026-12-14T16:00:00Z"},
        {"held zone: opens tomorrow at 9 AM", TargetStatus::closed({540, 1}), monday, &tokyo,
         "Tomorrow", "2026-12-16T00:00:00Z"},
        {"held zone: opens in three days", TargetStatus::closed({0, 3}), monday, &tokyo,
         "Later this week", "2026-12-17T15:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed placed = placeOne(c.status, c.now, *c.calendar);
        EXPECT_EQ(placed.title, c.title);
        EXPECT_EQ(placed.date, c.date);
    }
}

// Reads the last byte of each id, which the expected lists match against the n passed to app(n).
// One byte limits this to numbers up to 255.
std::vector<int> numbers(const std::vector<Target>& targets) {
    std::vector<int> made;
    for (const Target& target : targets) {
        made.push_back(int(target.id.bytes()[15]));
    }
    return made;
}

// Within a group: the earliest date first, ties and undated entries in configuration
// order; the undated groups keep configuration order.
TEST(HomeGroups, OrdersInsideEachGroup) {
    std::vector<Target> targets;
    for (int n = 1; n <= 16; ++n) {
        targets.push_back(app(n));
    }
    const TargetStatuses statuses = {
        {testing::uuid(1), TargetStatus::open(1110)},  // 6:30 PM
        {testing::uuid(2), TargetStatus::open(1020)},  // 5 PM
        {testing::uuid(3), TargetStatus::open(1020)},
        {testing::uuid(4), TargetStatus::open(1500)},  // 1 AM tomorrow
        {testing::uuid(5), TargetStatus::closed({900, 0})},
        {testing::uuid(6), TargetStatus::closed({780, 0})},
        {testing::uuid(7), TargetStatus::exhausted(std::nullopt)},
        {testing::uuid(8), TargetStatus::closed({600, 1})},
        {testing::uuid(9), TargetStatus::exhausted(NextOpen{540, 1})},
        {testing::uuid(10), TargetStatus::exhausted(std::nullopt)},
        {testing::uuid(11), TargetStatus::closed({0, 7})},
        {testing::uuid(12), TargetStatus::closed({600, 2})},
        {testing::uuid(13), TargetStatus::blockedAllDay()},
        {testing::uuid(14), TargetStatus::unconfigured()},
        {testing::uuid(15), TargetStatus::anchored()},
    };  // 16 has no status
    const HomeGroups groups(targets, statuses, monday, newYork);

    struct Expected {
        const char* title;
        std::vector<int> targets;
    };
    // Targets 2 and 3 both end at 1020 and keep their order, before 1 at 1110 and 4 at 1500. Under
    // "Tomorrow", 9 opens at 540 and 8 at 600, then come the undated 7 and 10. Target 12 precedes
    // 11 because two days ahead is earlier than seven, although its minute is the larger.
    const std::vector<Expected> expected = {
        {"Open now", {2, 3, 1, 4}},    {"Later today", {6, 5}},      {"Tomorrow", {9, 8, 7, 10}},
        {"Later this week", {12, 11}}, {"Always blocked", {13, 15}}, {"Needs a schedule", {14, 16}},
    };
    const auto sections = groups.sections();
    // A size mismatch must stop the test here, since the loop indexes sections by the length of
    // expected.
    ASSERT_EQ(sections.size(), expected.size());
    std::vector<int> flat;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sections[i].title, expected[i].title);
        EXPECT_EQ(numbers(sections[i].targets), expected[i].targets) << expected[i].title;
        // Joining the expected groups gives the list that ordered() must return, which ties the
        // flat order to the sections.
        flat.insert(flat.end(), expected[i].targets.begin(), expected[i].targets.end());
    }
    EXPECT_EQ(numbers(groups.ordered()), flat);
}

TEST(HomeGroups, OnlyNonEmptyGroupsMakeSections) {
    struct Case {
        const char* name;
        std::vector<Target> targets;
        TargetStatuses statuses;
        std::vector<std::string> titles;
        std::vector<int> ordered;
    };
    // The targets without statuses are given as 3, 1, 2 to show that ids do not sort a group. In
    // the last row target 2 comes first although it is configured second, because its group
    // precedes the other, and the four empty groups between them leave no section.
    const std::vector<Case> cases = {
        {"no targets", {}, {}, {}, {}},
        {"no statuses at all", {app(3), app(1), app(2)}, {}, {"Needs a schedule"}, {3, 1, 2}},
        {"one open, one without a rule",
         {app(1), app(2)},
         {{testing::uuid(1), TargetStatus::unconfigured()},
          {testing::uuid(2), TargetStatus::open(1020)}},
         {"Open now", "Needs a schedule"},
         {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HomeGroups groups(c.targets, c.statuses, monday, newYork);
        std::vector<std::string> titles;
        for (const auto& section : groups.sections()) {
            titles.push_back(section.title);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(numbers(groups.ordered()), c.ordered);
    }
}

}  // namespace homegroupstest
}  // namespace
}  // namespace kestrova

/*
 * Checks the operations on lists of TimeWindow values: splitting at midnight and folding back,
 * joining, finding a free slot and grouping for display. A window is a start minute, an end minute
 * and a set of weekdays, and its order by those three underlies the sorting in the folding test.
 * Expected results are compared as whole lists, so the order of the output is pinned too.
 */
#include <gtest/gtest.h>

#include "foundation/Calendar.h"
#include "foundation/Json.h"
#include "core/model/TimeWindow.h"

namespace kestrova {
namespace {
namespace timewindowtest {

using Windows = std::vector<TimeWindow>;

constexpr Weekdays sun = Weekdays::sunday, mon = Weekdays::monday, tue = Weekdays::tuesday,
                   fri = Weekdays::friday, sat = Weekdays::saturday;

TEST(TimeWindow, OrderIdAndJson) {
    // The start decides first, then the end, and the weekdays only when both are equal. That is
    // why 539 to 1440 on Saturday still comes before 540 to 541 on Sunday.
    EXPECT_LT((TimeWindow{540, 600, sun}), (TimeWindow{540, 600, mon}));
    EXPECT_LT((TimeWindow{540, 600, sat}), (TimeWindow{540, 601, sun}));
    EXPECT_LT((TimeWindow{539, 1440, sat}), (TimeWindow{540, 541, sun}));
    // The last part of the id is the weekday set as a number: 62 is the 127 of a full week without
    // the two weekend bits, 1 and 64.
    EXPECT_EQ((TimeWindow{540, 1020, Weekdays::workdays}).id(), "540-1020-62");

    // Missing days read as every day, and they are written out explicitly afterwards, so a save
    // adds the member.
    const Json stored = parseJson(R"({"startMinute": 540, "endMinute": 600})");
    const TimeWindow window = TimeWindow::fromJson(JsonReader(stored));
    EXPECT_EQ(window, (TimeWindow{540, 600, Weekdays::everyDay}));
    EXPECT_EQ(dumpJson(window.toJson()), R"({"startMinute":540,"endMinute":600,"days":127})");
}

TEST(TimeWindow, Split) {
    // An end before the start means the window runs past midnight. 1320 to 120 on Friday becomes
    // 1320 to 1440 on Friday and 0 to 120 on Saturday, and Saturday wraps round to Sunday. An end
    // of 0 leaves no morning piece, and equal start and end do not count as crossing midnight.
    const struct {
        TimeWindow window;
        Windows expected;
    } cases[] = {
        {{1320, 120, fri}, {{1320, 1440, fri}, {0, 120, sat}}},
        {{1320, 120, sat}, {{1320, 1440, sat}, {0, 120, sun}}},
        {{1320, 120, fri | sat}, {{1320, 1440, fri | sat}, {0, 120, sat | sun}}},
        {{1320, 0, fri}, {{1320, 1440, fri}}},
        {{540, 600, fri}, {{540, 600, fri}}},
        {{600, 600, fri}, {{600, 600, fri}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.window.split(), c.expected) << c.window.id();
    }
}

TEST(TimeWindow, Folded) {
    // An evening ending at 1440 takes a morning starting at 0 if its days are the evening's days
    // moved on by one. The morning must also end before the evening starts: folding 1200 to 1440
    // with 0 to 1380 would give 1200 to 1380, which reads as a plain daytime window. Each morning
    // is used once, so two Sunday evenings take the 60 and the 90 in turn.
    const struct {
        const char* name;
        Windows windows;
        Windows expected;
    } cases[] = {
        {"evening and morning", {{0, 120, sat}, {1320, 1440, fri}}, {{1320, 120, fri}}},
        {"a morning that reaches the evening's start",
         {{1200, 1440, mon}, {0, 1380, tue}},
         {{1200, 1440, mon}, {0, 1380, tue}}},
        {"an evening without its morning",
         {{1320, 1440, fri}, {0, 120, sun}},
         {{1320, 1440, fri}, {0, 120, sun}}},
        {"an unmatched morning moves to the end",
         {{0, 60, mon}, {540, 600, mon}},
         {{540, 600, mon}, {0, 60, mon}}},
        {"a whole day is no piece",
         {{0, 1440, mon}, {1320, 1440, sun}},
         {{0, 1440, mon}, {1320, 1440, sun}}},
        {"the first fitting morning is taken once",
         {{1320, 1440, sun}, {1380, 1440, sun}, {0, 60, mon}, {0, 90, mon}},
         {{1320, 60, sun}, {1380, 90, sun}}},
    };
    for (const auto& c : cases) {
        const Windows folded = TimeWindow::folded(c.windows);
        EXPECT_EQ(folded, c.expected) << c.name;
        // Splitting the folded windows must give back the input, which proves that folding loses
        // and invents nothing. Both sides are sorted because folding may move an unmatched morning
        // to the end. Inputs must not cross midnight themselves, or the pieces would not match
        // them.
        Windows again;
        for (const TimeWindow& window : folded) {
            const Windows pieces = window.split();
            again.insert(again.end(), pieces.begin(), pieces.end());
        }
        std::sort(again.begin(), again.end());
        Windows sorted = c.windows;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(again, sorted) << c.name;
    }
}

TEST(TimeWindow, Joined) {
    // Windows on the same days merge when they overlap or touch: 540 to 600 and 600 to 700 become
    // one, while a start at 601 leaves a gap. Monday's run continues even though Tuesday's 560 to
    // 570 sorts between its two parts.
    const struct {
        const char* name;
        Windows windows;
        Windows expected;
    } cases[] = {
        {"overlapping", {{700, 800, mon}, {540, 720, mon}}, {{540, 800, mon}}},
        {"touching", {{540, 600, mon}, {600, 700, mon}}, {{540, 700, mon}}},
        {"inside", {{540, 900, mon}, {600, 700, mon}}, {{540, 900, mon}}},
        {"other days stay apart",
         {{540, 720, mon}, {700, 800, tue}},
         {{540, 720, mon}, {700, 800, tue}}},
        {"a run across another day's window",
         {{540, 600, mon}, {560, 570, tue}, {600, 650, mon}},
         {{540, 650, mon}, {560, 570, tue}}},
        {"a gap", {{540, 600, mon}, {601, 700, mon}}, {{540, 600, mon}, {601, 700, mon}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeWindow::joined(c.windows), c.expected) << c.name;
    }
}

TEST(TimeWindow, NextFree) {
    // The slot sought is 60 minutes long, first at 720, then after the latest end, as in 1020 to
    // 1080. With only ten minutes left after 1430, the search turns to the gaps from the start of
    // the day and finds 0 to 60. A shorter gap is used whole if it is long enough: 20 minutes are
    // accepted, 10 are passed over.
    const struct {
        const char* name;
        Windows windows;
        std::optional<TimeWindow> expected;
    } cases[] = {
        {"nothing on those days", {{540, 1020, tue}}, TimeWindow{720, 780, mon}},
        {"after the latest end", {{540, 1020, mon | tue}}, TimeWindow{1020, 1080, mon}},
        {"ten minutes left at night", {{540, 1430, mon}}, TimeWindow{0, 60, mon}},
        {"a whole day", {{0, 1440, mon}}, std::nullopt},
        {"a twenty-minute gap", {{0, 1410, mon}, {1430, 1440, mon}}, TimeWindow{1410, 1430, mon}},
        {"a short run is passed over",
         {{0, 600, mon}, {610, 700, mon}, {720, 1440, mon}},
         TimeWindow{700, 720, mon}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeWindow::nextFree(c.windows, mon), c.expected) << c.name;
    }
}

TEST(TimeWindow, GroupedFollowsTheCalendarsWeek) {
    const Windows windows{{600, 700, sat},        {540, 600, mon}, {540, 600, Weekdays::workdays},
                          {400, 500, Weekdays()}, {480, 500, mon}, {900, 960, sun}};
    // The calendar's last argument is the first day of the week, here Monday, so Sunday's window
    // follows Saturday's. The weekday set decides before the start minute: the workdays window at
    // 540 precedes Monday's at 480. A window without days goes last.
    EXPECT_EQ(TimeWindow::grouped(windows, Calendar("Europe/Berlin", "en_US", 2)),
              (Windows{{540, 600, Weekdays::workdays},
                       {480, 500, mon},
                       {540, 600, mon},
                       {600, 700, sat},
                       {900, 960, sun},
                       {400, 500, Weekdays()}}));
    // With the week starting on Sunday, only Sunday's window moves, from behind Saturday to the
    // front.
    EXPECT_EQ(TimeWindow::grouped(windows, Calendar("America/New_York", "en_US", 1)),
              (Windows{{900, 960, sun},
                       {540, 600, Weekdays::workdays},
                       {480, 500, mon},
                       {540, 600, mon},
                       {600, 700, sat},
                       {400, 500, Weekdays()}}));
}

}  // namespace timewindowtest
}  // namespace
}  // namespace kestrova

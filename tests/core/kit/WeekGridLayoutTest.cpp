// Where the week grid draws hours, columns and blocks, and what a point falls on.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "foundation/Calendar.h"
#include "core/kit/WeekGridLayout.h"

namespace kestrova {
namespace {
namespace weekgridlayouttest {

// The narrow no-break space that stands between a time and AM or PM in the expected texts. It is a
// macro so that it can be joined with neighbouring string literals.
#define NB "\u202f"

using namespace WeekGridLayout;

// The last argument is the first weekday, 1 for Sunday and 2 for Monday.
const Calendar sundayFirst("America/New_York", "en_US", 1);
const Calendar mondayFirst("America/New_York", "en_US", 2);
const WeekMetrics metrics{17, 44};

// Splits windows that run past midnight before building the draft, so each piece lies within one
// day. Saturday 1320 to 120 becomes Saturday 1320 to 1440 and Sunday 0 to 120.
WeekDraft draft(std::vector<TimeWindow> windows) {
    std::vector<TimeWindow> pieces;
    for (const TimeWindow& window : windows) {
        for (const TimeWindow& piece : window.split()) {
            pieces.push_back(piece);
        }
    }
    return WeekDraft(pieces);
}

TEST(KitWeekGridLayout, BlocksSitAtTheirMinutesWithLabelsByHeight) {
    struct Case {
        const char* name;
        TimeWindow span;
        Block expected;
    };
    // At 17 points an hour, one minute would be 0.28 points high and is raised to 4 so that it can
    // still be seen. The start label appears between 84 minutes (23.8 points) and 85 (about 24.1).
    // Both labels need more room: 170 minutes, about 48.2 points, has it.
    const std::vector<Case> cases = {
        {"quarter hour", {540, 555}, {153, 4.25, false, false}},
        {"one minute is raised to the least height", {540, 541}, {153, 4, false, false}},
        {"84 minutes shows no label", {0, 84}, {0, 23.8, false, false}},
        {"85 minutes shows its start", {0, 85}, {0, 85.0 / 60 * 17, true, false}},
        {"170 minutes shows both ends", {60, 230}, {17, 170.0 / 60 * 17, true, true}},
        {"the whole day is the grid's height", {0, 1440}, {0, 408, true, true}},
    };
    EXPECT_EQ(metrics.dayHeight(), 408);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Block shape = block(c.span, metrics);
        // Heights such as 85 / 60 * 17 are not exact in floating point, hence the tolerance.
        EXPECT_NEAR(shape.top, c.expected.top, 1e-9);
        EXPECT_NEAR(shape.height, c.expected.height, 1e-9);
        EXPECT_EQ(shape.showsStart, c.expected.showsStart);
        EXPECT_EQ(shape.showsEnd, c.expected.showsEnd);
    }
}

TEST(KitWeekGridLayout, EdgesGrabAndAskForTheResizeCursor) {
    struct Case {
        double height;
        double y;
        bool isLive;
        WindowGrab grab;
        bool cursor;
    };
    // Edges reach 9 points inward, both limits included: on a block of 34, up to 9 is the start
    // and from 25 on the end. On 25.5 they shrink to a third, 8.5, which leaves the middle third
    // for moving. At 23.8 and below the whole block moves, since edges would leave too little to
    // hold.
    const std::vector<Case> cases = {
        {34, 5, true, WindowGrab::start, true},     {34, 9, true, WindowGrab::start, true},
        {34, 9.5, true, WindowGrab::move, false},   {34, 17, true, WindowGrab::move, false},
        {34, 25, true, WindowGrab::end, true},      {34, 34, true, WindowGrab::end, true},
        {34, 5, false, WindowGrab::start, false},    // a read-only column never resizes
        {25.5, 8.5, true, WindowGrab::start, true},  // a third of the height
        {25.5, 9, true, WindowGrab::move, false},   {23.8, 1, true, WindowGrab::move, false},
        {4.25, 0, true, WindowGrab::move, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.height << " at " << c.y);
        EXPECT_EQ(grab(c.y, c.height), c.grab);
        // The cursor follows the grab, but only in a live column: the same point at 5 still counts
        // as the start edge when the column is read-only.
        EXPECT_EQ(wantsResizeCursor(c.isLive, c.height, c.y), c.cursor);
    }
}

TEST(KitWeekGridLayout, ColumnsFollowTheWeeksFirstDayAndMarkToday) {
    // A width of 706 is seven columns of 100 and six dividers of 1, so columns start 101 apart.
    // Weekday 3 is today in both layouts; its weekday number stays the same while its place moves
    // from 202 to 101.
    const auto sunday = columns(706, 3, sundayFirst);
    const auto monday = columns(706, 3, mondayFirst);
    EXPECT_EQ(sunday[0], (Column{1, 0, 100, false}));
    EXPECT_EQ(sunday[2], (Column{3, 202, 100, true}));
    EXPECT_EQ(monday[0].weekday, 2);
    EXPECT_EQ(monday[1], (Column{3, 101, 100, true}));
    EXPECT_EQ(monday[6], (Column{1, 606, 100, false}));
    // Three points cannot even hold the six dividers, so the width is held at 0 instead of going
    // negative.
    EXPECT_EQ(columns(3, 1, sundayFirst)[6].width, 0);

    EXPECT_EQ(hourLabelY(0, metrics), -5);
    // Labels sit 5 points above their line: hour 21 is at 357, its label at 352.
    EXPECT_EQ(hourLabelY(21, metrics), 352);
    EXPECT_EQ(hourLineY(24, metrics), 408);
    const auto labels = hourLabels(sundayFirst);
    EXPECT_EQ(labels[0], "12" NB "AM");
    // The list is not indexed by hour: entry 4 is noon.
    EXPECT_EQ(labels[4], "12" NB "PM");
}

TEST(KitWeekGridLayout, ShownWindowsAndSpokenDays) {
    const WeekDraft none = draft({});
    const WeekDraft mondays = draft({{540, 720, Weekdays::monday},
                                     {840, 930, Weekdays::monday},
                                     {1200, 1440, Weekdays::monday}});
    for (int weekday = 1; weekday <= 7; ++weekday) {
        // No windows in the whole week means every day is open, so each shows a full span. Once
        // any day has a window, a day without one is truly empty, as weekday 3 is below.
        EXPECT_EQ(shown(none, weekday), (std::vector<TimeWindow>{{0, 1440}}));
        EXPECT_EQ(accessibilityValue(none, weekday, sundayFirst), "All day");
    }
    EXPECT_FALSE(hasWindows(none));
    EXPECT_FALSE(hasWindows(WeekDraft{}));
    EXPECT_TRUE(hasWindows(mondays));
    EXPECT_TRUE(shown(mondays, 3).empty());
    EXPECT_EQ(accessibilityValue(mondays, 3, sundayFirst), "No windows");
    EXPECT_EQ(shown(mondays, 2).size(), 3u);
    // An end at 1440 is spoken as midnight and not as 12:00 AM.
    EXPECT_EQ(accessibilityValue(mondays, 2, sundayFirst),
              "9:00" NB "AM\u201312:00" NB "PM, 2:00" NB "PM\u20133:30" NB "PM, 8:00" NB
              "PM\u2013midnight");
}

TEST(KitWeekGridLayout, DayHeadersShowCapitalsAndSpeakTheFullName) {
    const WeekDraft mondays = draft({{540, 720, Weekdays::monday}});
    const WeekDraft none = draft({});
    const Calendar german("Europe/Berlin", "de_DE");
    struct Case {
        // The rows hold references, so the drafts and calendars must be declared before the table
        // and outlive it.
        const WeekDraft& week;
        int weekday;
        const Calendar& calendar;
        DayHeader expected;
    };
    // The short name follows the calendar's locale, hence two letters for German, while the window
    // text stays English. The final flag is true only for weekday 2, the one passed as the third
    // argument.
    const std::vector<Case> cases = {
        {mondays, 2, sundayFirst, {"MON", "Monday", "9:00" NB "AM\u201312:00" NB "PM", true}},
        {mondays, 3, sundayFirst, {"TUE", "Tuesday", "No windows", false}},
        {none, 1, mondayFirst, {"SUN", "Sunday", "All day", false}},
        {mondays, 4, german, {"MI", "Mittwoch", "No windows", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.name);
        EXPECT_EQ(dayHeader(c.week, c.weekday, 2, c.calendar), c.expected);
    }
}

TEST(KitWeekGridLayout, AWindowPastMidnightIsTwoBlocksWhereverTheNextDayStands) {
    // Saturday 22:00 to Sunday 2:00; with Monday first, Sunday is the last column.
    const WeekDraft week = draft({{1320, 120, Weekdays::saturday}});
    const auto saturday = shown(week, 7);
    const auto sunday = shown(week, 1);
    ASSERT_EQ(saturday.size(), 1u);
    ASSERT_EQ(sunday.size(), 1u);
    const Block evening = block(saturday[0], metrics);
    const Block morning = block(sunday[0], metrics);
    // The evening piece starts at 374 and, with its 34 points, must end exactly on the grid's
    // bottom line.
    EXPECT_EQ(evening.top + evening.height, 408);
    EXPECT_EQ(evening.height, 34);
    // At 34 points there is room for the start label but not for the end.
    EXPECT_EQ(morning, (Block{0, 34, true, false}));
    const auto layout = columns(706, 1, mondayFirst);
    EXPECT_EQ(layout[5].weekday, 7);
    EXPECT_EQ(layout[6].weekday, 1);
}

TEST(KitWeekGridLayout, PointsFallOnBlocksEdgesOrEmptyMinutes) {
    const auto layout = columns(706, 1, sundayFirst);  // each column 100 wide, 101 apart
    // This array is indexed by weekday minus one, unlike WeekDraft::spans, so spans[1] is weekday
    // 2.
    std::array<std::vector<TimeWindow>, 7> spans;
    spans[1] = {{540, 660}, {720, 735}};  // Monday: 9:00 to 11:00 (153...187), 12:00 to 12:15
    struct Case {
        const char* name;
        double x;
        double y;
        Hit expected;
    };
    using K = Hit::Kind;
    // A block hit carries the weekday, the position, the grab and the distance from the block's
    // top: 158 - 153 is 5. An empty hit carries position -1 and the minute: 221 / 17 is 13 hours,
    // or 780. A block's bottom line and the grid's, at 408, still count as inside. At x 102.5 the
    // point is in Monday's column but left of the drawn block, so it is empty although 600 lies
    // within a window. Dividers and points off the grid give a default Hit.
    const std::vector<Case> cases = {
        {"top edge", 150, 158, {K::block, 2, 0, WindowGrab::start, 5, 0}},
        {"middle", 150, 170, {K::block, 2, 0, WindowGrab::move, 17, 0}},
        {"bottom edge", 150, 186, {K::block, 2, 0, WindowGrab::end, 33, 0}},
        {"short block moves", 150, 205, {K::block, 2, 1, WindowGrab::move, 1, 0}},
        {"the bottom line", 150, 187, {K::block, 2, 0, WindowGrab::end, 34, 0}},
        {"below the blocks", 150, 221, {K::empty, 2, -1, WindowGrab::move, 0, 780}},
        {"margin beside a block", 102.5, 170, {K::empty, 2, -1, WindowGrab::move, 0, 600}},
        {"another day", 250, 170, {K::empty, 3, -1, WindowGrab::move, 0, 600}},
        {"bottom of the grid", 650, 408, {K::empty, 7, -1, WindowGrab::move, 0, 1440}},
        {"on a divider", 100.5, 170, {}},
        {"above the grid", 150, -1, {}},
        {"below the grid", 150, 409, {}},
        {"right of the grid", 707, 170, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hit(c.x, c.y, layout, spans, metrics), c.expected);
    }
}

TEST(KitWeekGridLayout, PointsToMinutesRoundHalvesAwayFromZero) {
    EXPECT_EQ(minutes(0, metrics), 0);
    EXPECT_EQ(minutes(170, metrics), 600);
    // 20 points are 70.6 minutes, rounded to 71.
    EXPECT_EQ(minutes(20, metrics), 71);
    EXPECT_EQ(minutes(2, metrics), 7);
    // Negative distances stay negative, which upward drags rely on; nothing is clamped to the day
    // here.
    EXPECT_EQ(minutes(-17, metrics), -60);
    // One point per minute makes exact halves possible. 2.5 must give 3, which rounding to even
    // would not, and -0.5 must give -1, which adding a half and flooring would not.
    const WeekMetrics minutePerPoint{60, 44};
    EXPECT_EQ(minutes(0.5, minutePerPoint), 1);
    EXPECT_EQ(minutes(2.5, minutePerPoint), 3);
    EXPECT_EQ(minutes(-0.5, minutePerPoint), -1);
    EXPECT_EQ(minutes(0.49, minutePerPoint), 0);
}

}  // namespace weekgridlayouttest
}  // namespace
}  // namespace kestrova

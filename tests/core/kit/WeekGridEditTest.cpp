// Clicks, drags, keys and removals on the week grid, written into the draft.
#include <gtest/gtest.h>

#include <vector>

#include "core/kit/WeekGridEdit.h"

namespace kestrova {
namespace {
namespace weekgridedittest {

using Spans = std::vector<TimeWindow>;
// Weekdays count from Sunday as 1, and WeekDraft::spans is indexed by that number directly, so
// spans[1] is Sunday.
constexpr int monday = 2;
constexpr int tuesday = 3;

// Builds a draft with the given Monday and one Sunday window. An empty Monday can thus be edited
// too, because a week without windows refuses every edit made in these tests.
WeekDraft mondayWith(const Spans& spans) {
    WeekDraft week(Spans{{60, 120, Weekdays::sunday}});  // a window elsewhere keeps editing on
    week.set(spans, monday);
    return week;
}

// Turns a minute of the day into grid points at 17 points an hour, so minute 630 lies at 178.5 and
// the whole day is 408 high.
double y(std::int64_t minute) {
    return double(minute) / 60 * 17;
}

// A click in a free gap adds two hours centred on the point: 170 points is minute 600, giving 540
// to 660. Near midnight the window slides instead of shrinking, so minute 10 gives 0 to 120. A gap
// shorter than two hours is filled whole and joins the windows it touches, but 10 minutes is too
// little. Points off the grid are clamped: -30 becomes minute 0, and 500 becomes 1440, where no
// gap is left to fill.
TEST(KitWeekGridEdit, ClicksAddInTheFreeGap) {
    struct Case {
        const char* name;
        Spans day;
        int weekday;
        double y;
        Spans expected;
    };
    const std::vector<Case> cases = {
        {"empty day", {}, tuesday, 170, {{540, 660}}},
        {"near midnight's start", {}, tuesday, y(10), {{0, 120}}},
        {"near midnight's end", {}, tuesday, y(1430), {{1320, 1440}}},
        {"fills a short gap and joins", {{540, 600}, {660, 720}}, monday, y(630), {{540, 720}}},
        {"a 10-minute gap takes nothing",
         {{540, 600}, {610, 720}},
         monday,
         y(605),
         {{540, 600}, {610, 720}}},
        {"inside a window takes nothing", {{540, 600}}, monday, y(570), {{540, 600}}},
        {"below the grid is midnight", {}, tuesday, 500, {}},
        {"above the grid is 0:00", {}, tuesday, -30, {{0, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only Monday's cases use their starting windows; Tuesday's begin empty.
        WeekDraft week = mondayWith(c.weekday == monday ? c.day : Spans{});
        WeekGridEdit().click(week, c.weekday, c.y);
        EXPECT_EQ(week.spans[c.weekday], c.expected);
        // Sunday's window must come through each click unchanged.
        EXPECT_EQ(week.spans[1], (Spans{{60, 120}}));
    }
}

TEST(KitWeekGridEdit, NothingIsEditedWithoutWindowsOrWhenReadOnly) {
    WeekDraft none(Spans{});
    const WeekDraft before = none;
    WeekGridEdit edit;
    EXPECT_FALSE(edit.edits(none));
    edit.click(none, tuesday, 170);
    edit.addInFirstGap(none, tuesday);
    // A movement of 50 points would normally count as a drag. With nothing to edit, the drop is
    // still taken as a press.
    EXPECT_TRUE(edit.dropped(none, tuesday, 0, 17, 408, 50));  // opens the day
    EXPECT_EQ(none, before);

    // This draft has windows, so only the read-only flag can stop the edits below.
    WeekDraft week = mondayWith({{540, 660}});
    const WeekDraft shown = week;
    WeekGridEdit readOnly({}, false);
    readOnly.click(week, tuesday, 170);
    readOnly.nudge(week, monday, 0, 15, false);
    readOnly.remove(week, monday, 0);
    EXPECT_EQ(week, shown);
}

// Each dy is the whole distance since the press, not a step, so the result is worked out from the
// original span. A dy of 20 is 71 minutes: 540 becomes 611 and snaps to 615, with the two-hour
// length kept. On the path case -40 is -141 minutes, giving 399 and then 405, yet the release at
// 17 still ends at 600. A drop returns true, to open the day, when the movement stayed under 2
// points or the index matches no block.
TEST(KitWeekGridEdit, DragsMoveAndStretchFromWhereTheyBegan) {
    struct Change {
        double startY;
        double dy;
    };
    struct Case {
        const char* name;
        Spans day;
        int index;
        std::vector<Change> changes;  // the last one is the release
        Spans whileDragged;           // before the release
        Spans dropped;
        bool opens;
    };
    // This block is 34 points high, so startY 5 grabs its top edge, 17 its middle and 30 its
    // bottom edge. Edges stop 15 minutes short of the opposite edge: dragging the top down by 100
    // points ends at 645. They also stop at the neighbouring window.
    const Spans nineToEleven{{540, 660}};
    const std::vector<Case> cases = {
        {"middle down an hour",
         nineToEleven,
         0,
         {{17, 17}, {17, 17}},
         {{600, 720}},
         {{600, 720}},
         false},
        {"71 minutes snaps to 75",
         nineToEleven,
         0,
         {{17, 20}, {17, 20}},
         {{615, 735}},
         {{615, 735}},
         false},
        {"the path does not count",
         nineToEleven,
         0,
         {{17, 90}, {17, -40}, {17, 17}},
         {{405, 525}},
         {{600, 720}},
         false},
        {"under 2 points opens the day",
         nineToEleven,
         0,
         {{17, 1}, {17, 1.9}},
         nineToEleven,
         nineToEleven,
         true},
        {"2 points snaps back and stays shut",
         nineToEleven,
         0,
         {{17, 2}, {17, 2}},
         nineToEleven,
         nineToEleven,
         false},
        {"top edge up", nineToEleven, 0, {{5, -17}, {5, -17}}, {{480, 660}}, {{480, 660}}, false},
        {"top edge keeps 15 minutes",
         nineToEleven,
         0,
         {{5, 100}, {5, 100}},
         {{645, 660}},
         {{645, 660}},
         false},
        {"bottom edge stops at the next window and joins it",
         {{540, 660}, {720, 780}},
         0,
         {{30, 60}, {30, 60}},
         {{540, 720}, {720, 780}},
         {{540, 780}},
         false},
        {"a short block moves from its edge",
         {{540, 610}},
         0,
         {{1, 17}, {1, 17}},
         {{600, 670}},
         {{600, 670}},
         false},
        {"the first stops at 0:00",
         {{60, 120}, {540, 660}},
         0,
         {{17, -900}, {17, -900}},
         {{0, 60}, {540, 660}},
         {{0, 60}, {540, 660}},
         false},
        {"the last stops at 24:00",
         {{60, 120}, {540, 660}},
         1,
         {{17, 900}, {17, 900}},
         {{60, 120}, {1320, 1440}},
         {{60, 120}, {1320, 1440}},
         false},
        {"a stale block changes nothing",
         nineToEleven,
         3,
         {{17, 30}, {17, 30}},
         nineToEleven,
         nineToEleven,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeekDraft week = mondayWith(c.day);
        WeekGridEdit edit;
        // The height comes from the day's first window even when the index is 1. That case still
        // moves its block, because a block 17 points high has no edges to grab.
        const double height = WeekGridLayout::block(c.day[0], {}).height;
        // The loop leaves out the last change, which goes to dropped() below as the release.
        for (std::size_t i = 0; i + 1 < c.changes.size(); ++i) {
            edit.dragged(week, monday, c.index, c.changes[i].startY, height, c.changes[i].dy);
        }
        // While dragging, a window that touches its neighbour is still listed apart: 540 to 720
        // beside 720 to 780. They become 540 to 780 only on the drop.
        EXPECT_EQ(edit.shown(week, monday), c.whileDragged);
        const Change last = c.changes.back();
        EXPECT_EQ(edit.dropped(week, monday, c.index, last.startY, height, last.dy), c.opens);
        EXPECT_EQ(week.spans[monday], c.dropped);
        // A drop has to clear the drag, so that shown() gives the draft's joined windows again and
        // not the lifted block.
        EXPECT_EQ(edit.drag(), std::nullopt);
        EXPECT_EQ(edit.shown(week, monday), c.dropped);
    }
}

TEST(KitWeekGridEdit, ADragLiftsItsBlockAndANewPressReplacesIt) {
    WeekDraft week = mondayWith({{540, 660}, {900, 960}});
    week.set({{540, 600}}, tuesday);
    WeekGridEdit edit;
    // Position 1 is the 900 to 960 window, and 17 points move it by an hour to 960.
    edit.dragged(week, monday, 1, 17, 17, 17);
    EXPECT_EQ(edit.dragging(monday), 1);
    // The lifted position is reported for its own weekday only, so a block at the same position on
    // another day is not drawn as lifted.
    EXPECT_EQ(edit.dragging(tuesday), std::nullopt);
    EXPECT_EQ(edit.shown(week, monday), (Spans{{540, 660}, {960, 1020}}));

    edit.dragged(week, tuesday, 0, 8, 17, 0);  // a press elsewhere, not yet moved
    ASSERT_TRUE(edit.drag().has_value());
    EXPECT_EQ(edit.drag()->weekday, tuesday);
    EXPECT_FALSE(edit.drag()->moved);
    // The new press takes the place of a drag that was never dropped, and Monday still shows the
    // moved window.
    EXPECT_EQ(edit.shown(week, monday), (Spans{{540, 660}, {960, 1020}}));
    // With no movement, the release opens Tuesday and leaves its window alone.
    EXPECT_TRUE(edit.dropped(week, tuesday, 0, 8, 17, 0));
    EXPECT_EQ(week.spans[tuesday], (Spans{{540, 600}}));
}

TEST(KitWeekGridEdit, KeysNudgeStretchAndRemove) {
    using Kind = GridKeyAction::Kind;
    EXPECT_EQ(keyAction(GridKey::up, false), (GridKeyAction{Kind::nudge, -15, false}));
    EXPECT_EQ(keyAction(GridKey::up, true), (GridKeyAction{Kind::nudge, -15, true}));
    EXPECT_EQ(keyAction(GridKey::down, false), (GridKeyAction{Kind::nudge, 15, false}));
    EXPECT_EQ(keyAction(GridKey::down, true), (GridKeyAction{Kind::nudge, 15, true}));
    // Shift has no say in deleting or in other keys; it only turns a nudge into a stretch of the
    // window's end.
    for (bool shift : {false, true}) {
        EXPECT_EQ(keyAction(GridKey::backspace, shift), (GridKeyAction{Kind::remove, 0, false}));
        EXPECT_EQ(keyAction(GridKey::forwardDelete, shift),
                  (GridKeyAction{Kind::remove, 0, false}));
        EXPECT_EQ(keyAction(GridKey::other, shift), GridKeyAction{});
    }

    struct Case {
        const char* name;
        Spans day;
        int index;
        GridKey key;
        bool shift;
        Spans expected;
    };
    // A nudge adds 15 minutes and then snaps the start to the quarter hour: 547 becomes 562 and
    // then 555, and the length of 60 is kept, so the end is 615. A stretch from 600 to 615 touches
    // the next window and joins it. At 0:00 a window stays whole instead of being cut, and an end
    // cannot come nearer than 15 minutes to its start. A position past the last window is ignored.
    const std::vector<Case> cases = {
        {"down moves", {{540, 660}}, 0, GridKey::down, false, {{555, 675}}},
        {"shift down stretches the end", {{540, 660}}, 0, GridKey::down, true, {{540, 675}}},
        {"shift up keeps 15 minutes", {{540, 555}}, 0, GridKey::up, true, {{540, 555}}},
        {"the start lands on the grid", {{547, 607}}, 0, GridKey::down, false, {{555, 615}}},
        {"stops at the neighbour and joins",
         {{540, 600}, {615, 660}},
         0,
         GridKey::down,
         true,
         {{540, 660}}},
        {"up at 0:00 stays", {{0, 60}}, 0, GridKey::up, false, {{0, 60}}},
        {"delete keeps the others in place",
         {{60, 90}, {540, 660}, {900, 960}},
         1,
         GridKey::backspace,
         false,
         {{60, 90}, {900, 960}}},
        {"forward delete", {{540, 660}, {900, 960}}, 0, GridKey::forwardDelete, true, {{900, 960}}},
        {"a stale position", {{540, 660}}, 4, GridKey::down, false, {{540, 660}}},
        {"another key", {{540, 660}}, 0, GridKey::other, false, {{540, 660}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeekDraft week = mondayWith(c.day);
        // The edit can be const because nudges and removals write only to the draft passed in; no
        // drag is kept between presses.
        const WeekGridEdit edit;
        const GridKeyAction action = keyAction(c.key, c.shift);
        // Other keys give an action that is neither a nudge nor a removal, and so fall through
        // without an edit.
        if (action.kind == Kind::nudge) {
            edit.nudge(week, monday, c.index, action.minutes, action.resizeEnd);
        } else if (action.kind == Kind::remove) {
            edit.remove(week, monday, c.index);
        }
        EXPECT_EQ(week.spans[monday], c.expected);
    }

    WeekDraft week = mondayWith({{540, 660}});
    const WeekGridEdit edit;
    edit.nudge(week, monday, 0, 15, false);
    edit.nudge(week, monday, 0, 15, false);
    EXPECT_EQ(week.spans[monday], (Spans{{570, 690}}));  // presses add up
}

TEST(KitWeekGridEdit, TheHeaderAddsAfterTheDaysLastWindow) {
    struct Case {
        const char* name;
        int weekday;
        Spans day;
        Spans expected;
    };
    // The header adds one hour at the end of the last window, so 540 to 1020 grows to 1080. After
    // 1430 only 10 minutes remain, so the search starts again from 0:00 and finds 0 to 60. An
    // empty day gets noon, and a full day stays as it is.
    const std::vector<Case> cases = {
        {"joins the window it follows", monday, {{540, 1020}}, {{540, 1080}}},
        {"noon on a day without windows", tuesday, {}, {{720, 780}}},
        {"past the last minutes, from 0:00", monday, {{1320, 1430}}, {{0, 60}, {1320, 1430}}},
        {"a full day has no room", monday, {{0, 1440}}, {{0, 1440}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeekDraft week = mondayWith(c.weekday == monday ? c.day : Spans{});
        WeekGridEdit().addInFirstGap(week, c.weekday);
        EXPECT_EQ(week.spans[c.weekday], c.expected);
    }
}

TEST(KitWeekGridEdit, RemovingTheLastWindowEndsEditing) {
    // Built without the helper, whose Sunday window would keep the week editable after the
    // removal.
    WeekDraft week(Spans{{540, 660, Weekdays::monday}});
    WeekGridEdit edit;
    ASSERT_TRUE(edit.edits(week));
    edit.remove(week, monday, 0);
    EXPECT_FALSE(edit.edits(week));
    // Without windows the week applies all day, so each of these days shows one full span in place
    // of an empty column.
    EXPECT_EQ(edit.shown(week, monday), (Spans{{0, 1440}}));
    EXPECT_EQ(edit.shown(week, tuesday), (Spans{{0, 1440}}));
    // The full span shown is not a window, and a click cannot bring editing back from here.
    edit.click(week, monday, 170);
    EXPECT_FALSE(WeekGridLayout::hasWindows(week));
}

}  // namespace weekgridedittest
}  // namespace
}  // namespace kestrova

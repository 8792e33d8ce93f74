// The painted week grid under real mouse and key events: drags that move and stretch
// windows, clicks that add them, keys, the cursor over edges, headers and menus.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/Calendar.h"
#include "ui/DayHeader.h"
#include "ui/Ember.h"
#include "ui/ReduceMotion.h"
#include "ui/WeekGrid.h"

namespace kestrova {
namespace {
namespace weekgridtest {

// A macro rather than a constant, because QStringLiteral needs a literal at compile time and
// adjacent literals join: "9:00" NB "AM" becomes one string holding the narrow no-break space that
// the expected times carry.
#define NB "\u202f"

const Calendar newYork("America/New_York", "en_US", 1);  // Sunday first
// Weekday numbers run from 1 for Sunday to 7 for Saturday. The same numbers are the keys of
// WeekDraft::spans and the arguments of the grid's methods, so they must not be mixed with the
// Weekdays values that TimeWindow takes.
constexpr int sunday = 1, monday = 2, tuesday = 3, saturday = 7;
// 44 points of hour labels and seven columns 60 points wide with six dividers.
constexpr int gridWidth = 44 + 7 * 60 + 6;

// Builds the draft from split pieces, so that a window running past midnight reaches WeekDraft as
// one piece per day. {1320, 120} on Saturday becomes 1320 to 1440 on Saturday and 0 to 120 on
// Sunday.
WeekDraft draft(const std::vector<TimeWindow>& windows) {
    std::vector<TimeWindow> pieces;
    for (const TimeWindow& window : windows) {
        for (const TimeWindow& piece : window.split()) {
            pieces.push_back(piece);
        }
    }
    return WeekDraft(pieces);
}

// Spans are pairs of start and end in minutes after midnight, so {540, 660} means 9:00 to 11:00
// and 1440 is the end of the day.
std::vector<TimeWindow> onDay(const std::vector<std::pair<int, int>>& spans, Weekdays day) {
    std::vector<TimeWindow> windows;
    for (const auto& [start, end] : spans) {
        windows.push_back({start, end, day});
    }
    return windows;
}

// Looks the day up with find, so a day without windows reads as an empty list and asking leaves
// the draft unchanged.
std::vector<TimeWindow> day(const WeekDraft& week, int weekday) {
    auto found = week.spans.find(weekday);
    return found == week.spans.end() ? std::vector<TimeWindow>{} : found->second;
}

// The expected side of comparisons with day() and shown(). The weekday is named by the key a test
// passes to those calls, so everyDay fills the field here whichever day is asked about.
std::vector<TimeWindow> spans(const std::vector<std::pair<int, int>>& list) {
    return onDay(list, Weekdays::everyDay);
}

// A grid as the week sheet shows it, recording what it hands its host.
struct Host {
    // Both callbacks capture this Host's address, so a Host has to stay where it was built. The
    // scale of 17 points an hour is what the numbers in the tests rest on: 15 minutes are 4.25
    // points and a whole day is 408.
    explicit Host(WeekDraft week, bool isEditable = true, int today = monday)
        : grid(std::move(week), today, newYork, WeekMetrics{17, 44}, isEditable,
               [this](int weekday) { opened.push_back(weekday); }) {
        grid.setOnChange([this](const WeekDraft& changed) { changes.push_back(changed); });
        grid.resize(gridWidth, grid.sizeHint().height());
        grid.show();
        // Lets the events queued by the show run before a test reads geometry or sends input.
        QApplication::processEvents();
    }

    // A point at the centre of a day's column, y points below the top of the body. It ignores
    // blocks, so a test picks y to hit free space: 170 points are 10 hours, or 10:00.
    QPointF inBody(int weekday, double y) const {
        return {grid.columnRect(weekday).center().x(), grid.bodyTop() + y};
    }
    // A point at the centre of a block's width, offset points below its top. The offset decides
    // what a press grabs: on a two-hour block 34 points high, 5 is the top edge, 17 the middle and
    // 30 the bottom edge.
    QPointF onBlock(int weekday, int index, double offset) const {
        const QRectF block = grid.blockRect(weekday, index);
        return {block.center().x(), block.top() + offset};
    }

    // Sends the event straight to the grid, without hit testing by the window system, so a drag
    // may run outside the grid and still reach it. As in Qt's own events, a move names no button
    // as its cause, and buttons is the state after the event, which is why a release passes
    // NoButton.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, grid.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&grid, &event);
    }
    void press(QPointF at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void move(QPointF at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    void hover(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton); }
    void release(QPointF at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void click(QPointF at) {
        press(at);
        release(at);
    }
    // Press, move there in a few steps, release.
    void drag(QPointF from, double dy) {
        // Intermediate moves make the grid handle a running drag and not a single jump. A dy of 20
        // arrives as 5, 10, 15 and 20 points, and the release repeats the last position.
        press(from);
        for (int step = 1; step <= 4; ++step) {
            move(from + QPointF(0, dy * step / 4));
        }
        release(from + QPointF(0, dy));
    }
    // Returns whether the grid took the key: the event stays accepted when it is handled and comes
    // back ignored when it is passed on. The repeat flag imitates a key held down.
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QApplication::sendEvent(&grid, &event);
        return event.isAccepted();
    }

    WeekGrid grid;
    std::vector<int> opened;
    std::vector<WeekDraft> changes;
};

// The expected rectangles follow from the scale. Columns are 60 points wide with a 1-point
// divider, so Monday starts at 44 + 60 + 1 = 105. A block is inset 2 points on both sides, giving
// x 107 and width 56; 9:00 lies 9 * 17 = 153 points down, and two hours are 34 points high.
TEST(KitWeekGrid, LaysOutHeadersHoursAndBlocksAtTheHostsScale) {
    Host host(draft(onDay({{540, 660}}, Weekdays::monday)));
    const WeekGrid& grid = host.grid;
    EXPECT_EQ(grid.headerHeight(), 26);
    EXPECT_EQ(grid.bodyTop(), 34);
    EXPECT_EQ(grid.sizeHint().height(), 34 + 408 + 1);  // the last hour line sits on the edge
    EXPECT_EQ(grid.bodyRect(), QRectF(44, 34, 7 * 60 + 6, 408));
    EXPECT_EQ(grid.columnRect(sunday), QRectF(44, 34, 60, 408));
    EXPECT_EQ(grid.columnRect(monday), QRectF(105, 34, 60, 408));
    EXPECT_EQ(grid.blockRect(monday, 0), QRectF(107, 34 + 153, 56, 34));
    EXPECT_TRUE(grid.blockRect(tuesday, 0).isEmpty());

    const char* labels[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const DayHeader* header = grid.header(weekday);
        EXPECT_EQ(header->text(), QString::fromLatin1(labels[weekday - 1]));
        EXPECT_EQ(header->geometry(), grid.headerRect(weekday).toAlignedRect());
        // Monday is the Host's default for today, so its header alone is amber.
        EXPECT_EQ(header->textColor(), weekday == monday ? Ember::amber() : Ember::faint());
    }
    // The two spoken forms differ: a day's value keeps the minutes and joins the times with a
    // dash, while a block's value drops ":00" on full hours and says "to".
    EXPECT_EQ(grid.accessibilityValue(monday), QStringLiteral("9:00" NB "AM\u201311:00" NB "AM"));
    EXPECT_EQ(grid.accessibilityValue(tuesday), QStringLiteral("No windows"));
    EXPECT_EQ(grid.blockName(monday), QStringLiteral("Window on Monday"));
    EXPECT_EQ(grid.blockValue(monday, 0), QStringLiteral("9" NB "AM to 11" NB "AM"));
    test::expectChildrenInside(host.grid);

    // A scale of no height would divide by zero turning points into minutes.
    WeekGrid flat(WeekDraft{}, monday, newYork, WeekMetrics{0, 44});
    // The label width passed in was already 44, so the hour height is the part that gets replaced,
    // from 0 to 17.
    EXPECT_EQ(flat.metrics(), (WeekMetrics{17, 44}));
}

// Saturday is the last column and Sunday the first, so the window leaves at the bottom right and
// comes back at the top left. After the split the two pieces have no link: moving Sunday's by 17
// points, one hour, gives 60 to 180 and leaves Saturday's as it was.
TEST(KitWeekGrid, AWindowPastMidnightIsTwoBlocksEditedApart) {
    Host host(draft({{1320, 120, Weekdays::saturday}}));
    const double bottom = host.grid.bodyRect().bottom();
    EXPECT_EQ(host.grid.blockRect(saturday, 0).bottom(), bottom);
    EXPECT_EQ(host.grid.blockRect(sunday, 0).top(), host.grid.bodyTop());
    host.drag(host.onBlock(sunday, 0, 17), 17);
    EXPECT_EQ(day(host.grid.week(), sunday), spans({{60, 180}}));
    EXPECT_EQ(day(host.grid.week(), saturday), spans({{1320, 1440}}));
}

// One drag on Monday's column. The index picks the window in the day's order before the drag, and
// opens tells whether the gesture counts as a click that opens the day.
struct DragCase {
    const char* name;
    std::vector<std::pair<int, int>> monday;
    int index;
    double offset;  // of the press below the block's top
    double dy;
    std::vector<std::pair<int, int>> after;
    bool opens;
};

// Positions snap to the nearest 15 minutes. 20 points are 70.6 minutes, so 540 becomes 610.6 and
// lands on 615. Movement under 2 points still counts as a click; at exactly 2 points it is a drag,
// but 7 minutes snap back to 540, so nothing changes and the day stays shut. A block under 24
// points, such as the 70 minutes of {540, 610} at 19.8 points, has no edges to grab and moves as a
// whole.
TEST(KitWeekGrid, DragsMoveAndStretchWindowsOrOpenTheDay) {
    const DragCase cases[] = {
        {"middle down an hour", {{540, 660}}, 0, 17, 17, {{600, 720}}, false},
        {"down 20 points snaps to 10:15", {{540, 660}}, 0, 17, 20, {{615, 735}}, false},
        {"1.9 points opens the day", {{540, 660}}, 0, 17, 1.9, {{540, 660}}, true},
        {"2 points snaps back and stays shut", {{540, 660}}, 0, 17, 2, {{540, 660}}, false},
        {"top edge up an hour", {{540, 660}}, 0, 5, -17, {{480, 660}}, false},
        {"top edge down keeps 15 minutes", {{540, 660}}, 0, 5, 100, {{645, 660}}, false},
        {"bottom edge joins the next window",
         {{540, 660}, {720, 780}},
         0,
         30,
         60,
         {{540, 780}},
         false},
        {"a short block moves wherever pressed", {{540, 610}}, 0, 1, 17, {{600, 670}}, false},
        {"the first window stops at midnight",
         {{60, 120}, {540, 600}},
         0,
         8,
         -100,
         {{0, 60}, {540, 600}},
         false},
        {"the last window stops at 24:00",
         {{540, 600}, {1320, 1380}},
         1,
         8,
         100,
         {{540, 600}, {1380, 1440}},
         false},
        {"dragged past the grid's top", {{540, 660}}, 0, 17, -400, {{0, 120}}, false},
        {"dragged past the grid's bottom", {{540, 660}}, 0, 30, 400, {{540, 1440}}, false},
    };
    // In the case that joins windows, 60 points would carry the end from 660 to about 870, but it
    // stops at 720, where the next window starts. The two then touch and merge into 540 to 780.
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(draft(onDay(c.monday, Weekdays::monday)));
        host.drag(host.onBlock(monday, c.index, c.offset), c.dy);
        EXPECT_EQ(day(host.grid.week(), monday), spans(c.after));
        EXPECT_EQ(host.opened, c.opens ? std::vector<int>{monday} : std::vector<int>{});
        // A drag that ends where it began must not report a change, so the host hears nothing when
        // the result equals the start.
        EXPECT_EQ(host.changes.empty(), c.after == c.monday);
        if (!host.changes.empty()) {
            // Several changes may arrive during one drag. The last one has to match what the grid
            // holds, or the host would keep a stale draft.
            EXPECT_EQ(host.changes.back(), host.grid.week());
        }
        EXPECT_FALSE(host.grid.edit().drag());
    }
}

// Two views of the day are kept apart while a drag runs: week() is the draft with touching windows
// already merged, shown() is what the column paints. Painting the merged day at once would swallow
// the neighbour under the pointer and change the index of the block being dragged.
TEST(KitWeekGrid, ADragLiftsTheBlockAndKeepsItApartUntilTheDrop) {
    Host host(draft(onDay({{540, 660}, {720, 780}}, Weekdays::monday)));
    // 30 points down a 34-point block is its bottom edge, so the moves stretch the end and leave
    // the start at 540.
    const QPointF from = host.onBlock(monday, 0, 30);
    host.press(from);
    EXPECT_EQ(host.grid.edit().dragging(monday), 0);  // lifted at the press
    host.move(from + QPointF(0, 30));
    host.move(from + QPointF(0, 60));
    // The draft already holds the joined day; the column still shows two blocks.
    EXPECT_EQ(day(host.grid.week(), monday), spans({{540, 780}}));
    EXPECT_EQ(host.grid.shown(monday), spans({{540, 720}, {720, 780}}));
    host.release(from + QPointF(0, 60));
    EXPECT_EQ(host.grid.shown(monday), spans({{540, 780}}));
    EXPECT_EQ(host.grid.edit().dragging(monday), std::nullopt);
}

// A host may hand each change straight back through setWeek. An equal draft has to leave the drag
// running: had the echo ended it after the first step of 5 points, the window would have stayed at
// 555 and not reached 615.
TEST(KitWeekGrid, AHostEchoingEachChangeKeepsTheDragGoing) {
    Host host(draft(onDay({{540, 660}}, Weekdays::monday)));
    // Replaces the callback that records, so host.changes stays empty in this test and the draft
    // is read from the grid itself.
    host.grid.setOnChange([&](const WeekDraft& changed) { host.grid.setWeek(changed); });
    host.drag(host.onBlock(monday, 0, 17), 20);
    EXPECT_EQ(day(host.grid.week(), monday), spans({{615, 735}}));
    EXPECT_TRUE(host.opened.empty());

    // A new draft from elsewhere ends the drag; so does hiding the grid.
    const QPointF from = host.onBlock(monday, 0, 17);
    host.press(from);
    host.move(from + QPointF(0, 17));
    host.grid.setWeek(draft(onDay({{60, 120}}, Weekdays::monday)));
    EXPECT_FALSE(host.grid.edit().drag());
    // The release belongs to a drag that no longer exists, so it must neither move the new window
    // nor count as a click that opens the day.
    host.release(from + QPointF(0, 34));
    EXPECT_EQ(day(host.grid.week(), monday), spans({{60, 120}}));
    EXPECT_TRUE(host.opened.empty());

    // The window is now 60 to 120, one hour or 17 points high, so 8 is about its middle.
    host.press(host.onBlock(monday, 0, 8));
    host.grid.hide();
    EXPECT_FALSE(host.grid.edit().drag());
}

// One click in Tuesday's column and the windows Tuesday should hold afterwards; the input windows
// carry their own weekdays because other days matter too.
struct ClickCase {
    const char* name;
    std::vector<TimeWindow> windows;
    double y;       // below the column's top
    double xInset;  // from the column's left edge; 0 for its centre
    std::vector<std::pair<int, int>> tuesday;
};

// A click adds two hours centred on it: 170 points are 600 minutes, giving 540 to 660. Near
// midnight the window slides to stay inside the day, so 0:10 gives 0 to 120 and 23:50 gives 1320
// to 1440. In a smaller gap it shrinks to fit: between 600 and 660 it fills the hour and joins
// both neighbours. A gap of 10 minutes is below the shortest window of 15 and stays empty.
TEST(KitWeekGrid, AClickInFreeSpaceAddsAWindowThere) {
    // Monday's window has to be there even for cases about an empty Tuesday: a week without any
    // window takes no edits, so a click would add nothing.
    const auto mondayOnly = onDay({{540, 600}}, Weekdays::monday);
    const auto withTuesday = [&](std::vector<std::pair<int, int>> extra) {
        auto windows = mondayOnly;
        for (const TimeWindow& window : onDay(extra, Weekdays::tuesday)) {
            windows.push_back(window);
        }
        return windows;
    };
    const ClickCase cases[] = {
        {"10:00 in an empty day", mondayOnly, 170, 0, {{540, 660}}},
        {"0:10 starts at midnight", mondayOnly, 17.0 * 10 / 60, 0, {{0, 120}}},
        {"23:50 ends at 24:00", mondayOnly, 17.0 * 1430 / 60, 0, {{1320, 1440}}},
        {"a 60-minute gap fills and joins",
         withTuesday({{540, 600}, {660, 720}}),
         178.5,
         0,
         {{540, 720}}},
        {"a 10-minute gap adds nothing",
         withTuesday({{540, 600}, {610, 720}}),
         17.0 * 605 / 60,
         0,
         {{540, 600}, {610, 720}}},
        {"beside a block adds nothing", withTuesday({{540, 660}}), 170, 1, {{540, 660}}},
        {"below the last hour adds nothing", mondayOnly, 408, 0, {}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(draft(c.windows));
        QPointF at = host.inBody(tuesday, c.y);
        // An inset of 1 lands in the 2-point margin between the column's edge and the block. The
        // point misses the block, but its time, 10:00, is already covered by 540 to 660, so there
        // is nothing to add.
        if (c.xInset > 0) {
            at.setX(host.grid.columnRect(tuesday).left() + c.xInset);
        }
        host.click(at);
        EXPECT_EQ(day(host.grid.week(), tuesday), spans(c.tuesday));
        EXPECT_TRUE(host.opened.empty());
    }
}

// 20 points sideways from the centre is still inside the 60-point column, so the press ends over
// the same free day and is still no click.
TEST(KitWeekGrid, APressThatWandersOffIsNoClick) {
    Host host(draft(onDay({{540, 600}}, Weekdays::monday)));
    const QPointF at = host.inBody(tuesday, 170);
    host.press(at);
    host.hover(at + QPointF(20, 0));
    host.release(at + QPointF(20, 0));
    EXPECT_TRUE(day(host.grid.week(), tuesday).empty());
}

// A draft with no windows means open all day, every day, and is painted as one full block of 0 to
// 1440 per column. That block is not an editable window: clicks, drags and edge hovers on it do
// nothing. A single empty day beside others with windows is a different case and shows no block.
TEST(KitWeekGrid, WithoutWindowsEveryDayIsOpenAndOnlyHeadersAnswer) {
    Host host(WeekDraft{});
    EXPECT_FALSE(host.grid.takesEdits());
    for (int weekday = 1; weekday <= 7; ++weekday) {
        EXPECT_EQ(host.grid.shown(weekday), spans({{0, 1440}}));
        EXPECT_EQ(host.grid.blockRect(weekday, 0).height(), 408);
        EXPECT_EQ(host.grid.header(weekday)->hours(), QStringLiteral("All day"));
        EXPECT_FALSE(host.grid.header(weekday)->canAdd());
    }
    host.click(host.inBody(tuesday, 170));
    host.drag(host.onBlock(tuesday, 0, 200), 40);
    // 2 points below the top would be an edge on an editable block this tall, so the arrow cursor
    // shows that editing is off.
    host.hover(host.onBlock(tuesday, 0, 2));
    EXPECT_EQ(host.grid.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(host.grid.week(), WeekDraft{});
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(host.changes.empty());
    // The header is a widget of its own, so the click goes to it directly; Host::click would
    // deliver it to the grid.
    QTest::mouseClick(host.grid.header(tuesday), Qt::LeftButton);
    EXPECT_EQ(host.opened, std::vector<int>{tuesday});
}

// With editing off, even a plain click on a block no longer opens the day. The header remains the
// way in, and Delete is passed on and not swallowed.
TEST(KitWeekGrid, AGridThatOnlyShowsTakesNoEdits) {
    Host host(draft(onDay({{540, 660}}, Weekdays::monday)), false);
    host.drag(host.onBlock(monday, 0, 17), 17);
    host.click(host.onBlock(monday, 0, 17));
    host.click(host.inBody(tuesday, 170));
    EXPECT_FALSE(host.key(Qt::Key_Delete));
    EXPECT_EQ(day(host.grid.week(), monday), spans({{540, 660}}));
    EXPECT_TRUE(day(host.grid.week(), tuesday).empty());
    EXPECT_TRUE(host.opened.empty());
    EXPECT_FALSE(host.grid.header(monday)->canAdd());
    QTest::mouseClick(host.grid.header(monday), Qt::LeftButton);
    EXPECT_EQ(host.opened, std::vector<int>{monday});
}

// One key press on Monday's first window, which the test focuses beforehand.
struct KeyCase {
    const char* name;
    std::vector<std::pair<int, int>> monday;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::pair<int, int>> after;
};

// Arrows move by 15 minutes, and Shift moves the end alone, also when Control is held. A start off
// the grid goes to the next quarter hour and the length is kept: 547 to 607 becomes 555 to 615.
// Deleting works with or without Shift.
TEST(KitWeekGrid, KeysNudgeStretchAndRemoveTheFocusedWindow) {
    const KeyCase cases[] = {
        {"down", {{540, 660}}, Qt::Key_Down, Qt::NoModifier, {{555, 675}}},
        {"up", {{540, 660}}, Qt::Key_Up, Qt::NoModifier, {{525, 645}}},
        {"shift down stretches the end",
         {{540, 660}},
         Qt::Key_Down,
         Qt::ShiftModifier,
         {{540, 675}}},
        {"shift up keeps 15 minutes", {{540, 555}}, Qt::Key_Up, Qt::ShiftModifier, {{540, 555}}},
        {"shift with control still stretches",
         {{540, 660}},
         Qt::Key_Down,
         Qt::ShiftModifier | Qt::ControlModifier,
         {{540, 675}}},
        {"down lands the start on the grid",
         {{547, 607}},
         Qt::Key_Down,
         Qt::NoModifier,
         {{555, 615}}},
        {"delete", {{540, 600}, {720, 780}}, Qt::Key_Delete, Qt::NoModifier, {{720, 780}}},
        {"backspace", {{540, 600}, {720, 780}}, Qt::Key_Backspace, Qt::ShiftModifier, {{720, 780}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(draft(onDay(c.monday, Weekdays::monday)));
        host.grid.focusBlock(monday, 0);
        // The key counts as taken even when it changes nothing, as for Shift and Up on a window
        // already at the 15-minute minimum.
        EXPECT_TRUE(host.key(c.key, c.modifiers));
        EXPECT_EQ(day(host.grid.week(), monday), spans(c.after));
    }
}

// A held arrow key is swallowed without an edit, so one press is one step of 15 minutes. Keys
// without a meaning here come back unaccepted, so that others can use them.
TEST(KitWeekGrid, RepeatsAndOtherKeysLeaveTheWindowAlone) {
    Host host(draft(onDay({{540, 660}}, Weekdays::monday)));
    host.grid.focusBlock(monday, 0);
    EXPECT_TRUE(host.key(Qt::Key_Down, Qt::NoModifier, true));  // taken, but no edit
    EXPECT_FALSE(host.key(Qt::Key_A));                          // passed on
    EXPECT_FALSE(host.key(Qt::Key_Left));
    EXPECT_EQ(day(host.grid.week(), monday), spans({{540, 660}}));
    EXPECT_TRUE(host.changes.empty());
    // Nudges start from the draft each time, so presses add up.
    host.key(Qt::Key_Down);
    host.key(Qt::Key_Down);
    EXPECT_EQ(day(host.grid.week(), monday), spans({{570, 690}}));
    host.key(Qt::Key_Return);
    EXPECT_EQ(host.opened, std::vector<int>{monday});
}

// Taking away the last window does not leave a closed week: the draft is empty, which means open
// all day. Editing ends with it, so the focus is dropped and a click on Tuesday no longer adds a
// window.
TEST(KitWeekGrid, RemovingTheLastWindowEndsEditing) {
    Host host(draft(onDay({{540, 660}}, Weekdays::monday)));
    host.grid.focusBlock(monday, 0);
    host.key(Qt::Key_Delete);
    EXPECT_FALSE(WeekGridLayout::hasWindows(host.grid.week()));
    EXPECT_FALSE(host.grid.takesEdits());
    EXPECT_EQ(host.grid.focusedBlock(), std::nullopt);
    EXPECT_EQ(host.grid.shown(tuesday), spans({{0, 1440}}));
    EXPECT_EQ(host.grid.header(tuesday)->hours(), QStringLiteral("All day"));
    host.click(host.inBody(tuesday, 100));
    EXPECT_FALSE(WeekGridLayout::hasWindows(host.grid.week()));
    QTest::mouseClick(host.grid.header(monday), Qt::LeftButton);
    EXPECT_EQ(host.opened, std::vector<int>{monday});
}

// Tab follows the days, then the windows within a day, and Shift with Tab goes back the same way.
TEST(KitWeekGrid, TabWalksTheBlocksInTheWeeksOrder) {
    auto windows = onDay({{540, 600}, {720, 780}}, Weekdays::monday);
    windows.push_back({540, 600, Weekdays::tuesday});
    Host host(draft(windows));
    host.grid.activateWindow();
    // Keyboard focus needs an active window, so the test stops here if the platform never
    // activates it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.grid));
    host.grid.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(host.grid.focusedBlock(), (WeekGrid::Focus{monday, 0}));
    QTest::keyClick(&host.grid, Qt::Key_Tab);
    EXPECT_EQ(host.grid.focusedBlock(), (WeekGrid::Focus{monday, 1}));
    QTest::keyClick(&host.grid, Qt::Key_Tab);
    EXPECT_EQ(host.grid.focusedBlock(), (WeekGrid::Focus{tuesday, 0}));
    QTest::keyClick(&host.grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(host.grid.focusedBlock(), (WeekGrid::Focus{monday, 1}));
    // The focused window is Monday's second. Once it is gone, index 1 no longer exists on Monday
    // and the focus falls back to the window before it, not on to Tuesday.
    host.key(Qt::Key_Delete);
    EXPECT_EQ(host.grid.focusedBlock(), (WeekGrid::Focus{monday, 0}));
}

struct EdgeCase {
    const char* name;
    std::pair<int, int> window;
    double offset;
    bool resize;
};

// The cursor has to agree with what a press would do: resize near the edges of a block at least 24
// points high, arrow in its middle and anywhere on a shorter one. {540, 610} is 19.8 points high,
// so even 2 points from its top it moves and does not stretch.
TEST(KitWeekGrid, EdgesAskForTheResizeCursorAndGiveItBack) {
    const EdgeCase cases[] = {
        {"top edge", {540, 660}, 5, true},
        {"middle", {540, 660}, 17, false},
        {"bottom edge", {540, 660}, 30, true},
        {"a block under 24 points", {540, 610}, 2, false},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(draft(onDay({c.window}, Weekdays::monday)));
        host.hover(host.onBlock(monday, 0, c.offset));
        EXPECT_EQ(host.grid.cursor().shape(), c.resize ? Qt::SizeVerCursor : Qt::ArrowCursor);
        host.hover(host.inBody(tuesday, 20));
        EXPECT_EQ(host.grid.cursor().shape(), Qt::ArrowCursor);
        // Goes back over the block first, so that on an edge there is a resize cursor for the
        // leave event to reset.
        host.hover(host.onBlock(monday, 0, c.offset));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&host.grid, &leave);
        EXPECT_EQ(host.grid.cursor().shape(), Qt::ArrowCursor);
    }
    Host readOnly(draft(onDay({{540, 660}}, Weekdays::monday)), false);
    readOnly.hover(readOnly.onBlock(monday, 0, 5));
    EXPECT_EQ(readOnly.grid.cursor().shape(), Qt::ArrowCursor);
}

TEST(KitWeekGrid, TheBlockMenuOpensTheDayOrRemovesTheWindow) {
    Host host(draft(onDay({{540, 600}, {720, 780}}, Weekdays::monday)));
    // The caller owns the menu. It is declared after host, so it is deleted before the grid goes
    // away.
    std::unique_ptr<QMenu> menu(host.grid.blockMenu(monday, 0));
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Open Monday"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Remove window"));
    actions[0]->trigger();
    EXPECT_EQ(host.opened, std::vector<int>{monday});
    // Opening the day changed no window, so index 0 still means 540 to 600 and removing it leaves
    // 720 to 780.
    actions[1]->trigger();
    EXPECT_EQ(day(host.grid.week(), monday), spans({{720, 780}}));
}

// The same menu is reached in two ways. The keyboard event carries a null point that lies over no
// block, so the focused block decides; the mouse event is resolved by the block under the point.
TEST(KitWeekGrid, TheMenuKeyAndARightClickPopTheBlockMenu) {
    Host host(draft(onDay({{540, 660}}, Weekdays::monday)));
    host.grid.focusBlock(monday, 0);
    const QPoint centre = host.grid.blockRect(monday, 0).center().toPoint();
    const std::pair<QContextMenuEvent::Reason, QPoint> ways[] = {
        {QContextMenuEvent::Keyboard, QPoint()},
        {QContextMenuEvent::Mouse, centre},
    };
    for (const auto& [reason, at] : ways) {
        QContextMenuEvent event(reason, at, host.grid.mapToGlobal(at));
        QApplication::sendEvent(&host.grid, &event);
        EXPECT_TRUE(event.isAccepted());
        auto* menu = host.grid.findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Open Monday"));
        menu->close();
        QApplication::processEvents();
        // Deferred deletion is not run by processEvents, so the menu is deleted by hand. Otherwise
        // findChild in the second pass could return the first menu, which is closed. Deleting null
        // does nothing if it is already gone.
        delete host.grid.findChild<QMenu*>();  // closed menus delete themselves later
    }
    // Over free space there is no menu.
    const QPoint free = host.inBody(tuesday, 100).toPoint();
    QContextMenuEvent empty(QContextMenuEvent::Mouse, free, host.grid.mapToGlobal(free));
    QApplication::sendEvent(&host.grid, &empty);
    EXPECT_FALSE(empty.isAccepted());
}

// One use of the add action on a weekday, with the windows that day should hold afterwards.
struct AddCase {
    const char* name;
    std::vector<TimeWindow> windows;
    int weekday;
    std::vector<std::pair<int, int>> after;
};

// The new hour goes right after the day's last window: 1020 to 1080 touches 540 to 1020, and they
// merge into 540 to 1080. After 1430 there are 10 minutes left, too few for an hour, so the search
// starts over and takes 0 to 60.
TEST(KitWeekGrid, TheHeadersAddActionTakesTheNextFreeHour) {
    const AddCase cases[] = {
        {"after a working day", onDay({{540, 1020}}, Weekdays::monday), monday, {{540, 1080}}},
        {"an empty day gets noon", onDay({{540, 1020}}, Weekdays::monday), tuesday, {{720, 780}}},
        {"too late in the day starts over at midnight",
         onDay({{1320, 1430}}, Weekdays::monday),
         monday,
         {{0, 60}, {1320, 1430}}},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(draft(c.windows));
        QAccessibleInterface* header =
            QAccessible::queryAccessibleInterface(host.grid.header(c.weekday));
        ASSERT_NE(header, nullptr);
        ASSERT_NE(header->actionInterface(), nullptr);
        EXPECT_TRUE(
            header->actionInterface()->actionNames().contains(QStringLiteral("Add a window")));
        // Adding through the accessible action edits the week directly and must not open the day
        // as a press does.
        header->actionInterface()->doAction(QStringLiteral("Add a window"));
        EXPECT_EQ(day(host.grid.week(), c.weekday), spans(c.after));
        EXPECT_TRUE(host.opened.empty());
    }
}

TEST(KitWeekGrid, HeadersSpeakTheDayItsHoursAndWhatTheyDo) {
    Host host(draft(onDay({{540, 660}}, Weekdays::monday)));
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(host.grid.header(monday));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Monday"));
    EXPECT_EQ(header->text(QAccessible::Value), QStringLiteral("9:00" NB "AM\u201311:00" NB "AM"));
    EXPECT_EQ(header->text(QAccessible::Description),
              QStringLiteral("Opens the day's exact times"));
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(host.opened, std::vector<int>{monday});

    Host none(WeekDraft{});
    QAccessibleInterface* idle = QAccessible::queryAccessibleInterface(none.grid.header(monday));
    // With no windows the header cannot add, so asking for the action by name has to leave the
    // week open all day.
    idle->actionInterface()->doAction(QStringLiteral("Add a window"));
    EXPECT_EQ(none.grid.week(), WeekDraft{});
}

// Assistive technology sees the headers as children 0 to 6 and the blocks from 7 on, so Monday's
// window is child 7 and Tuesday's child 8. Increase and decrease move the whole window by 15
// minutes, as the arrow keys do.
TEST(KitWeekGrid, EditableBlocksAreAdjustableElementsWithTheirOwnActions) {
    auto windows = onDay({{540, 660}}, Weekdays::monday);
    windows.push_back({720, 780, Weekdays::tuesday});
    Host host(draft(windows));
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(&host.grid);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->childCount(), 7 + 2);  // the headers, then the blocks in week order
    QAccessibleInterface* block = grid->child(7);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(grid->indexOfChild(block), 7);
    EXPECT_EQ(block->text(QAccessible::Name), QStringLiteral("Window on Monday"));
    EXPECT_EQ(block->text(QAccessible::Value), QStringLiteral("9" NB "AM to 11" NB "AM"));
    EXPECT_EQ(grid->child(8)->text(QAccessible::Name), QStringLiteral("Window on Tuesday"));
    QAccessibleActionInterface* actions = block->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(),
              (QStringList{QAccessibleActionInterface::increaseAction(),
                           QAccessibleActionInterface::decreaseAction(),
                           QStringLiteral("Remove window"), QStringLiteral("Open Monday")}));
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(day(host.grid.week(), monday), spans({{555, 675}}));
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(day(host.grid.week(), monday), spans({{525, 645}}));
    // Read from the interface fetched before the edits, which keeps following its block: 540 + 15
    // - 15 - 15 = 525, or 8:45. Minutes are spoken here because they are not zero.
    EXPECT_EQ(block->text(QAccessible::Value), QStringLiteral("8:45" NB "AM to 10:45" NB "AM"));
    actions->doAction(QStringLiteral("Open Monday"));
    EXPECT_EQ(host.opened, std::vector<int>{monday});
    actions->doAction(QStringLiteral("Remove window"));
    EXPECT_TRUE(day(host.grid.week(), monday).empty());
    // The interface outlives its window and reports itself invalid, so a client holding it can
    // tell that the block is gone.
    EXPECT_FALSE(block->isValid());
    EXPECT_EQ(grid->childCount(), 7 + 1);

    // Without editing, the blocks are not offered as elements; the headers already speak the
    // hours.
    Host readOnly(draft(windows), false);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&readOnly.grid)->childCount(), 7);
}

// With reduced motion the wash takes its final value at once, so 0.07 and 0 can be read right
// after the events without waiting for an animation.
TEST(KitWeekGrid, HeadersWashOnHoverAndAddFromTheKeyboard) {
    // The setting is shared by the whole process, so the old value is saved and put back on the
    // last line. An ASSERT in between would return early and leave it on for later tests.
    const bool motion = ReduceMotion::isOn();
    ReduceMotion::instance().setOn(true);
    Host host(draft(onDay({{540, 1020}}, Weekdays::monday)));
    DayHeader* header = host.grid.header(monday);
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), header->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(header, &enter);
    EXPECT_DOUBLE_EQ(header->wash(), 0.07);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(header, &leave);
    EXPECT_DOUBLE_EQ(header->wash(), 0);
    QTest::keyClick(header, Qt::Key_Insert);
    EXPECT_EQ(day(host.grid.week(), monday), spans({{540, 1080}}));
    QTest::keyClick(header, Qt::Key_Space);
    EXPECT_EQ(host.opened, std::vector<int>{monday});
    ReduceMotion::instance().setOn(motion);
}

// A week as a rule editor shows it: working days, a split day, an evening that runs
// past midnight, a window too short for labels and a free Saturday.
WeekDraft sampleWeek() {
    std::vector<TimeWindow> windows = onDay({{540, 1020}}, Weekdays::monday);
    for (const TimeWindow& window : onDay({{540, 660}, {840, 930}}, Weekdays::tuesday)) {
        windows.push_back(window);
    }
    windows.push_back({1320, 120, Weekdays::wednesday});
    windows.push_back({720, 735, Weekdays::friday});
    windows.push_back({420, 1380, Weekdays::sunday});
    return draft(windows);
}

TEST(KitWeekGridRender, DrawsAtTheHostsScaleInEachState) {
    // Saves a picture to look at and checks that something was painted over the ground colour.
    // There is no comparison with a stored picture, so a changed drawing does not fail here; the
    // image is returned for checks on single pixels.
    const auto check = [](WeekGrid& grid, const char* name) {
        QImage image(grid.size(), QImage::Format_ARGB32);
        image.fill(Ember::ground());
        grid.render(&image);
        image.save(QDir(test::renderDirectory()).filePath(QLatin1String(name) + ".png"));
        EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgb()), 0) << name;
        return image;
    };
    Host shown(sampleWeek());
    shown.grid.focusBlock(tuesday, 1);
    const QImage resting = check(shown.grid, "week-grid");
    // Today's column is washed amber: its empty space differs from another day's.
    const QPointF saturdayAt = shown.inBody(saturday, 100);
    const QPointF mondayAt = shown.inBody(monday, 60);
    EXPECT_NE(resting.pixel(mondayAt.toPoint()), resting.pixel(saturdayAt.toPoint()));

    Host dragging(sampleWeek());
    const QPointF from = dragging.onBlock(tuesday, 0, 17);
    dragging.press(from);
    dragging.move(from + QPointF(0, 30));
    // Taken between press and release, so the picture shows the lifted block; the release comes
    // afterwards to end the drag.
    check(dragging.grid, "week-grid-dragging");
    dragging.release(from + QPointF(0, 30));

    Host allDay(WeekDraft{});
    check(allDay.grid, "week-grid-all-day");

    // A taller scale draws without overlapping itself.
    WeekGrid tall(sampleWeek(), monday, newYork, WeekMetrics{30, 56});
    tall.resize(640, tall.sizeHint().height());
    tall.show();
    EXPECT_EQ(tall.sizeHint().height(), 34 + 720 + 1);
    check(tall, "week-grid-tall");
}

}  // namespace weekgridtest
}  // namespace
}  // namespace kestrova

// The week sheet over the rule editor: the grid opens the day it reports, the day
// editor writes through to the editor's drafts, and back returns to the grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "EditorFixture.h"
#include "app/views/editor/DayEditor.h"
#include "app/views/editor/DayStrip.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/editor/WeekSheet.h"
#include "app/views/editor/WindowsCard.h"
#include "ui/CardAction.h"
#include "ui/DayHeader.h"
#include "ui/ProminentButton.h"
#include "ui/WeekGrid.h"

namespace kestrova::app {
namespace {
namespace weeksheettest {

using testing::editorCalendar;
using testing::editorTarget;
using testing::editorUuid;
using testing::RecordingBackend;

// Opens the rule editor and then its week sheet, so each test starts with the grid on screen. From
// there a day is chosen by its header, by a press on a window or by select(); the day editor
// writes into the rule editor's drafts, and going back shows the grid again. Nothing along this
// path calls the backend, as saving belongs to the rule editor itself.
class WeekSheetTest : public ::testing::Test {
protected:
    // The default rule has Monday 9:00 to 10:00 and Wednesday 13:00 to 14:00, two separate days
    // with one window each, which the tests below count on. Events run before the click so that
    // the button is laid out, and after it so that the sheet is up.
    explicit WeekSheetTest(Rule rule = Rule{
                               {{540, 600, Weekdays::monday}, {780, 840, Weekdays::wednesday}},
                               60,
                               std::nullopt}) {
        backend.state_.config.targets = {editorTarget(1, std::move(rule))};
        editor = std::make_unique<RuleEditor>(backend, editorUuid(1), editorCalendar());
        editor->resize(720, 900);
        editor->show();
        QApplication::processEvents();
        QTest::mouseClick(editor->windowsCard()->visualizeButton(), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Dereferences the editor's pointer, so it may be used only while the sheet is open; after
    // closing, tests ask editor->weekSheet() instead.
    WeekSheet& sheet() const { return *editor->weekSheet(); }
    // Sends both events straight to the widget at one position, so there is no movement that could
    // count as a drag. The release names the left button as its cause but lists no buttons as
    // held, which is how Qt describes the last button going up.
    void pressAndRelease(QWidget* widget, QPointF at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
        QApplication::processEvents();
    }

    RecordingBackend backend;
    std::unique_ptr<RuleEditor> editor;
};

TEST_F(WeekSheetTest, VisualizeOpensTheWeekAtItsSize) {
    ASSERT_NE(editor->weekSheet(), nullptr);
    EXPECT_TRUE(editor->editor().showWeek);
    EXPECT_EQ(sheet().size(), QSize(600, 680));
    EXPECT_EQ(sheet().title(), QStringLiteral("Week"));
    EXPECT_EQ(sheet().windowModality(), Qt::WindowModal);
    // The grid must show the rule editor's current drafts, so it is compared with weekDraft() and
    // not with the stored rule.
    EXPECT_EQ(sheet().grid()->week(), editor->editor().weekDraft());
    EXPECT_EQ(sheet().grid()->metrics().hourHeight, 17);
    EXPECT_NE(sheet().inWords().indexOf(QStringLiteral("Mon")), -1);
}

// Whichever day's name the grid reports, its day editor opens on it.
TEST_F(WeekSheetTest, ADaysNameOpensThatDay) {
    // Weekdays count from 1 for Sunday to 7 for Saturday, so 2 is Monday and 4 is Wednesday in the
    // other tests.
    const std::vector<std::pair<int, QString>> days = {
        {1, QStringLiteral("Sunday")},   {2, QStringLiteral("Monday")},
        {3, QStringLiteral("Tuesday")},  {4, QStringLiteral("Wednesday")},
        {5, QStringLiteral("Thursday")}, {6, QStringLiteral("Friday")},
        {7, QStringLiteral("Saturday")},
    };
    for (const auto& [weekday, name] : days) {
        SCOPED_TRACE(weekday);
        QTest::mouseClick(sheet().grid()->header(weekday), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(sheet().selectedDay(), weekday);
        ASSERT_NE(sheet().dayEditor(), nullptr);
        EXPECT_EQ(sheet().dayEditor()->model().weekday(), weekday);
        EXPECT_EQ(sheet().title(), name);
        EXPECT_EQ(sheet().dayEditor()->sectionTitle(), (QStringLiteral("Windows on ") + name));
        // Going back belongs to each round: the next header can be clicked only once the grid is
        // showing again.
        QTest::mouseClick(sheet().dayEditor()->backButton(), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(sheet().selectedDay(), std::nullopt);
        EXPECT_EQ(sheet().title(), QStringLiteral("Week"));
    }
}

// A press on a window that ends where it began opens the window's day too.
TEST_F(WeekSheetTest, APressOnAWindowOpensItsDay) {
    WeekGrid* grid = sheet().grid();
    const QRectF block = grid->blockRect(4, 0);  // Wednesday 13:00 to 14:00
    // An empty rectangle would mean that no block was drawn there, and its centre would press on
    // something else.
    ASSERT_FALSE(block.isEmpty());
    pressAndRelease(grid, block.center());
    EXPECT_EQ(sheet().selectedDay(), 4);
    ASSERT_NE(sheet().dayEditor(), nullptr);
    ASSERT_EQ(sheet().dayEditor()->model().rows.size(), 1U);
    EXPECT_EQ(sheet().dayEditor()->model().rows[0].window, (TimeWindow{780, 840}));
}

TEST_F(WeekSheetTest, TheDayEditorWritesTheDraftsAndBackShowsThem) {
    sheet().select(2);
    DayEditor* day = sheet().dayEditor();
    QTest::mouseClick(day->addButton(), Qt::LeftButton);  // 10:00 to 11:00, after 9:00-10:00
    // The new window touches the old one, so in the week draft 540 to 600 and 600 to 660 join into
    // one span, 540 to 660. The day editor's rows stay apart, so a row does not vanish under the
    // user's hands.
    EXPECT_EQ(editor->editor().weekDraft().spans.at(2),
              (std::vector<TimeWindow>{{540, 660, Weekdays::everyDay}}));
    EXPECT_EQ(day->rows().size(), 2U);  // still two rows while the day is open

    day->applyStrip()->chip(3)->click();  // Tuesday
    EXPECT_EQ(day->applyButton()->text(), QStringLiteral("Apply to Tue"));
    QTest::mouseClick(day->applyButton(), Qt::LeftButton);
    // Tuesday had no windows and now gets Monday's joined span, which shows that applying copies
    // the edited hours and not those the sheet was opened with.
    EXPECT_EQ(editor->editor().weekDraft().spans.at(3),
              (std::vector<TimeWindow>{{540, 660, Weekdays::everyDay}}));
    EXPECT_EQ(day->footnote(), QStringLiteral("Tue now has Monday's hours too."));

    QTest::mouseClick(day->backButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(sheet().grid()->week(), editor->editor().weekDraft());
    // Escape closes the sheet but keeps the edits: the drafts still count as changes, waiting for
    // the rule editor's own Save.
    QTest::keyClick(&sheet(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(editor->weekSheet(), nullptr);
    EXPECT_FALSE(editor->editor().showWeek);
    EXPECT_TRUE(editor->editor().byDay);
    EXPECT_TRUE(editor->editor().hasChanges());
    EXPECT_TRUE(backend.calls.empty());  // nothing saved
}

}  // namespace weeksheettest
}  // namespace
}  // namespace kestrova::app

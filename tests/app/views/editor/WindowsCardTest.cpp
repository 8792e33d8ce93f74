// The windows card and its rows under the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "EditorFixture.h"
#include "app/views/editor/DayStrip.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/editor/WindowRow.h"
#include "app/views/editor/WindowsCard.h"
#include "app/views/sheetkit/TimeField.h"
#include "app/views/sheetkit/ToggleSwitch.h"
#include "ui/CardAction.h"

namespace kestrova::app {
namespace {
namespace windowscardtest {

using testing::editorCalendar;
using testing::editorTarget;
using testing::editorUuid;
using testing::RecordingBackend;
using testing::workdayRule;

// The editor is built on the backend, so it is declared after it and destroyed first.
class WindowsCardTest : public ::testing::Test {
protected:
    // The editor is given a size and shown, and pending events are run, so that the card is laid
    // out before a test sends mouse clicks to it. The editor opens target 1, which the list must
    // therefore contain.
    void open(std::vector<Target> targets) {
        backend.state_.config.targets = std::move(targets);
        editor = std::make_unique<RuleEditor>(backend, editorUuid(1), editorCalendar());
        editor->resize(720, 1000);
        editor->show();
        QApplication::processEvents();
    }
    WindowsCard& card() const { return *editor->windowsCard(); }
    // Asks whether the widget would be visible if the editor were, so the answer depends on what
    // is hidden inside the editor and not on the state of its window.
    bool shown(QWidget* widget) const { return widget->isVisibleTo(editor.get()); }

    RecordingBackend backend;
    std::unique_ptr<RuleEditor> editor;
};

// Without windows the card shows its empty text in place of the day switch, and with no other
// target there is neither a copy nor an apply row. The first added window is 1200 to 1320, and its
// row hides the days while the switch for the same days is shown.
TEST_F(WindowsCardTest, RowsFollowTheDraftsAndKeepTheirIdentity) {
    open({editorTarget(1, Rule{{}, 60, std::nullopt})});
    EXPECT_TRUE(shown(card().emptyText()));
    EXPECT_FALSE(shown(card().sameEveryDaySwitch()));
    EXPECT_FALSE(shown(card().copyButton()));
    EXPECT_FALSE(shown(card().applyButton()));

    QTest::mouseClick(card().addButton(), Qt::LeftButton);
    ASSERT_EQ(card().rows().size(), 1U);
    EXPECT_EQ(card().rows()[0]->window(), (TimeWindow{1200, 1320}));
    EXPECT_FALSE(shown(card().emptyText()));
    EXPECT_TRUE(shown(card().sameEveryDaySwitch()));
    EXPECT_FALSE(card().rows()[0]->showsDays());

    // The pointer is kept to prove that an edit updates the row and does not build a new one.
    // 23:30 is 23 * 60 + 30 = 1410 in the draft.
    WindowRow* row = card().rows()[0];
    row->endField()->setTime(QTime(23, 30));
    EXPECT_EQ(card().rows()[0], row);  // edited in place
    EXPECT_EQ(editor->editor().drafts[0].window.endMinute, 1410);

    // After this click the row pointer is not used again, because its draft is gone.
    QTest::mouseClick(row->removeButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(card().rows().empty());
    EXPECT_TRUE(editor->editor().drafts.empty());
    EXPECT_TRUE(shown(card().emptyText()));
}

// Windows on different days open the card with the switch off and the days shown. Turning it on
// puts both windows on every day, and as 540 to 600 and 600 to 660 then touch, they join into one
// row of 540 to 660.
TEST_F(WindowsCardTest, SameEveryDayShowsAndMergesTheDays) {
    open({editorTarget(
        1, Rule{{{540, 600, Weekdays::monday}, {600, 660, Weekdays::tuesday}}, 60, std::nullopt})});
    ASSERT_EQ(card().rows().size(), 2U);
    EXPECT_FALSE(card().sameEveryDaySwitch()->isOn());
    EXPECT_TRUE(card().rows()[0]->showsDays());
    EXPECT_EQ(card().rows()[0]->dayStrip()->summary(), QStringLiteral("Mon"));

    // A chip in the row switches that day of its window.
    card().rows()[0]->dayStrip()->chip(4)->click();
    // Chips are numbered from Sunday as 1, so chip 4 is Wednesday. The click adds it and keeps
    // Monday.
    EXPECT_EQ(editor->editor().drafts[0].window.days,
              (Weekdays{Weekdays::monday, Weekdays::wednesday}));

    card().sameEveryDaySwitch()->click();
    ASSERT_EQ(card().rows().size(), 1U);
    EXPECT_EQ(editor->editor().drafts[0].window, (TimeWindow{540, 660, Weekdays::everyDay}));
    EXPECT_FALSE(card().rows()[0]->showsDays());
}

TEST_F(WindowsCardTest, CopyAndApplyRowsComeWithOtherTargets) {
    Target other = editorTarget(2, Rule{{{1080, 1200, Weekdays::everyDay}}, 90, std::nullopt});
    open({editorTarget(1, workdayRule(60)), other});
    EXPECT_TRUE(shown(card().copyButton()));
    EXPECT_TRUE(shown(card().applyButton()));
    EXPECT_TRUE(card().applyButton()->isEnabled());

    // The caller owns the menu that copyMenu returns, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> menu(card().copyMenu());
    ASSERT_EQ(menu->actions().size(), 1U);
    EXPECT_TRUE(menu->actions()[0]->text().startsWith(QStringLiteral("App 2 \u00b7 ")));
    // Triggers the action directly, without opening the menu. The whole rule is taken over, the
    // budget of 90 as well as the window.
    menu->actions()[0]->trigger();
    EXPECT_EQ(editor->editor().draft(), *other.rule);
    ASSERT_EQ(card().rows().size(), 1U);
    EXPECT_EQ(card().rows()[0]->window(), (TimeWindow{1080, 1200}));

    // 18:05 is 1085, and 1085 - 1080 leaves 5 minutes. That is below the 15 minutes where the tone
    // turns, and the draft is no longer valid for applying to others.
    card().rows()[0]->endField()->setTime(QTime(18, 5));  // five minutes long
    EXPECT_FALSE(card().applyButton()->isEnabled());
    EXPECT_EQ(card().rows()[0]->face().durationTone, WindowRowFace::Tone::ember);
}

// A locked chip cannot be switched; the summary warns once no day is left.
TEST(DayStripTest, ChipsSwitchDaysUnlessLocked) {
    // Monday is switched on and Sunday is locked; they are chips 2 and 1.
    DayStrip strip(Weekdays::monday, Weekdays::sunday, std::nullopt, editorCalendar());
    std::vector<Weekdays> changes;
    // Each report is recorded, so an empty list after the click on the locked chip shows that
    // nothing was sent.
    strip.setOnChange([&](Weekdays days) { changes.push_back(days); });
    strip.resize(360, 30);
    strip.show();
    QApplication::processEvents();
    EXPECT_FALSE(strip.chip(1)->isEnabled());
    QTest::mouseClick(strip.chip(1), Qt::LeftButton);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(strip.chip(2)->toolTip(), QStringLiteral("Monday"));
    EXPECT_TRUE(strip.chip(2)->isChecked());
    QTest::mouseClick(strip.chip(2), Qt::LeftButton);
    // Exactly one report, with the empty set: switching off the last day is allowed and is
    // answered by the summary, not refused.
    EXPECT_EQ(changes, (std::vector<Weekdays>{Weekdays()}));
    EXPECT_EQ(strip.summary(), QStringLiteral("No days"));
    EXPECT_FALSE(strip.chip(2)->isChecked());
}

}  // namespace windowscardtest
}  // namespace
}  // namespace kestrova::app

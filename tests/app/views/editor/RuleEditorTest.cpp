// The rule editor's widget over a recording backend, under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QPointer>
#include <QTest>

#include "../../../ui/TestSupport.h"
#include "EditorFixture.h"
#include "app/views/editor/BudgetCard.h"
#include "app/views/editor/BudgetFigure.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/sheetkit/TimeField.h"
#include "app/views/editor/WindowRow.h"
#include "app/views/editor/WindowsCard.h"
#include "ui/EmberGlass.h"
#include "ui/GhostButton.h"
#include "ui/ProminentButton.h"

namespace kestrova::app {
namespace {
namespace ruleeditortest {

using testing::editorCalendar;
using testing::editorTarget;
using testing::editorUuid;
using testing::RecordingBackend;
using testing::workdayRule;

// Shows a real RuleEditor over a backend that records calls and gives preset answers. Tests act
// through clicks and keys, then compare three places: the widgets, the model behind
// editor->editor(), and backend.calls. A test that changes that model or the backend's state
// directly calls refresh() to bring the widgets into line. The backend is declared before the
// editor, so it is still there while the editor is destroyed.
class RuleEditorTest : public ::testing::Test {
protected:
    // Two targets are stored, and the editor opens on the first. The second lets a test remove the
    // edited target without leaving the list empty. Events are processed once after show(), so
    // layout and visibility have settled before a test starts.
    RuleEditorTest() {
        Target target = editorTarget(1, workdayRule(60));
        backend.state_.config.targets = {target, editorTarget(2)};
        backend.proposeAnswer = ProposalResult::appliedNow();
        editor = std::make_unique<RuleEditor>(backend, editorUuid(1), editorCalendar());
        editor->resize(720, 900);
        editor->show();
        QApplication::processEvents();
    }

    // Both field accessors look the row up afresh and need at least one window row; the starting
    // rule supplies it.
    TimeField* startField() const { return editor->windowsCard()->rows().at(0)->startField(); }
    TimeField* endField() const { return editor->windowsCard()->rows().at(0)->endField(); }

    RecordingBackend backend;
    std::unique_ptr<RuleEditor> editor;
};

TEST_F(RuleEditorTest, SavingAnEditedWindowCallsTheModelOnce) {
    ASSERT_EQ(editor->windowsCard()->rows().size(), 1U);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // Moving the end to 16:00 shortens the workday window, which is why the effect text speaks of
    // a tighter rule.
    endField()->setTime(QTime(16, 0));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->effectText()->text(),
              QStringLiteral("Tighter than now, so it applies the moment you save."));

    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_EQ(backend.calls.size(), 1U);
    EXPECT_EQ(backend.calls[0].operation, "propose");
    // The recorded rule holds minutes of the day: 540 is 9:00 and 960 is 16 times 60. The budget
    // of 60 goes along unchanged, as the whole rule is proposed and not just the edited window.
    EXPECT_EQ(backend.calls[0].rule, (Rule{{{540, 960, Weekdays::workdays}}, 60, std::nullopt}));

    ASSERT_NE(editor->dialog(), nullptr);
    // "Saved" names the window once; the box says what the save did.
    EXPECT_EQ(editor->dialog()->windowTitle(), QStringLiteral("Saved"));
    EXPECT_EQ(editor->dialog()->text(), QStringLiteral("Applied immediately."));
    EXPECT_EQ(editor->dialog()->informativeText(), QString());
    // Dismissing the box must also clear the model's saved message. Events run before the check,
    // so whatever the click left for the event loop is done by then.
    editor->dialog()->buttons().front()->click();
    QApplication::processEvents();
    EXPECT_EQ(editor->dialog(), nullptr);
    EXPECT_FALSE(editor->editor().saved);
}

// Escape is pressed in the nickname field but has to undo the edit as a whole: the budget chosen
// in another card goes back from 120 to 60 too, and nothing reaches the backend.
TEST_F(RuleEditorTest, EscapeDiscardsTheEdit) {
    editor->nicknameField()->setFocus();
    QTest::keyClicks(editor->nicknameField(), "Mail");
    QTest::mouseClick(editor->budgetCard()->preset(3), Qt::LeftButton);  // 120
    EXPECT_EQ(editor->budgetCard()->figure()->minutes(), 120);
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    QTest::keyClick(editor->nicknameField(), Qt::Key_Escape);
    EXPECT_EQ(editor->nicknameField()->text(), QString());
    EXPECT_EQ(editor->budgetCard()->figure()->minutes(), 60);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_TRUE(backend.calls.empty());
}

TEST_F(RuleEditorTest, ReturnSavesOnlyWhileSaveIsEnabled) {
    editor->nicknameField()->setFocus();
    // Nothing has been edited yet, so Save is disabled and Return must not get round it.
    QTest::keyClick(editor->nicknameField(), Qt::Key_Return);
    EXPECT_TRUE(backend.calls.empty());
    QTest::keyClicks(editor->nicknameField(), "Mail");
    QTest::keyClick(editor->nicknameField(), Qt::Key_Return);
    ASSERT_EQ(backend.calls.size(), 1U);
    EXPECT_EQ(backend.calls[0].nickname, "Mail");
}

// Removal takes two steps. The first click opens a question, and the backend is called once the
// Remove button inside it is pressed; a second box then reports the outcome.
TEST_F(RuleEditorTest, RemovalAsksFirst) {
    QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    ASSERT_NE(editor->dialog(), nullptr);
    // A question with no body says it once, inside the box, and answers to it on the bus.
    EXPECT_EQ(editor->dialog()->text(), QStringLiteral("Remove from Kestrova?"));
    EXPECT_EQ(editor->dialog()->informativeText(), QString());
    EXPECT_EQ(editor->dialog()->windowTitle(), QStringLiteral("Kestrova"));
    EXPECT_EQ(editor->dialog()->accessibleName(), QStringLiteral("Remove from Kestrova?"));
    QPushButton* remove = nullptr;
    // The button is found by its text, so the test does not depend on the order in which the
    // message box lists its buttons.
    for (QAbstractButton* button : editor->dialog()->buttons()) {
        if (button->text() == QStringLiteral("Remove")) {
            remove = qobject_cast<QPushButton*>(button);
        }
    }
    ASSERT_NE(remove, nullptr);
    // The answer has to be in place before the click, since that click is what sets off the
    // removal call.
    backend.removeAnswer = ProposalResult::appliedNow();
    remove->click();
    QApplication::processEvents();
    EXPECT_EQ(backend.calls.size(), 1U);
    ASSERT_NE(editor->dialog(), nullptr);
    EXPECT_EQ(editor->dialog()->text(), QStringLiteral("Applied immediately."));
}

TEST_F(RuleEditorTest, BlockingSomethingEssentialCanBeKeptOpen) {
    editor->editor().setTier(Utility::essential);
    // The tier was set on the model and not through a widget, so the widgets need a refresh before
    // Save is clicked.
    editor->refresh();
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_NE(editor->dialog(), nullptr);
    EXPECT_EQ(editor->dialog()->windowTitle(), QStringLiteral("Block something essential?"));
    EXPECT_EQ(editor->dialog()->text(), QString::fromStdString(*editor->editor().caution()));
    QTest::keyClick(editor->dialog(), Qt::Key_Escape);  // "Keep it open"
    QApplication::processEvents();
    EXPECT_EQ(editor->dialog(), nullptr);
    EXPECT_TRUE(backend.calls.empty());
    // Declining gives up the save, not the edit: the essential tier stays in the editor.
    EXPECT_EQ(editor->editor().tier, Utility::essential);
}

// The question is asked for what the editor holds: the tier changed away from essential
// while it waited, it goes, and the save asked for goes ahead as any other save does.
TEST_F(RuleEditorTest, TheEssentialQuestionGoesOnceTheTierIsNoLongerEssential) {
    editor->editor().setTier(Utility::essential);
    editor->refresh();
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_NE(editor->dialog(), nullptr);
    // Processing events may delete the box, and a raw pointer would then dangle. QPointer turns
    // null instead, so the check below can accept a box that is gone as well as one that is
    // hidden.
    QPointer<QMessageBox> asked = editor->dialog();
    editor->editor().setTier(Utility::hazard);
    editor->refresh();
    QApplication::processEvents();
    EXPECT_TRUE(asked.isNull() || !asked->isVisible());
    EXPECT_FALSE(editor->editor().confirmBlockEssential);
    EXPECT_FALSE(backend.calls.empty());
    // The save that went ahead may have put up a box of its own, so a dialog is allowed here as
    // long as it is not the question.
    if (editor->dialog() != nullptr) {
        EXPECT_NE(editor->dialog()->windowTitle(), QStringLiteral("Block something essential?"));
    }
}

TEST_F(RuleEditorTest, AnEndAtMidnightIsTheEndOfTheDay) {
    endField()->setTime(QTime(0, 0));
    // As an end, 0:00 is stored as 24 times 60, or 1440; a stored 0 would mean the start of the
    // day.
    EXPECT_EQ(editor->editor().drafts[0].window.endMinute, 1440);
}

// The clock's tick redraws in place: the field being typed in keeps focus and text.
TEST_F(RuleEditorTest, ARefreshKeepsFocusAndInput) {
    // A widget has keyboard focus only in the active window, so hasFocus() below depends on this.
    editor->activateWindow();
    editor->nicknameField()->setFocus();
    QTest::keyClicks(editor->nicknameField(), "Ma");
    TimeField* field = startField();
    backend.now_ = backend.now_.adding(1);
    editor->refresh();
    // The same pointer shows that the row was updated and not rebuilt; a rebuilt field would have
    // lost its focus and any half-typed input.
    EXPECT_EQ(startField(), field);
    EXPECT_TRUE(editor->nicknameField()->hasFocus());
    EXPECT_EQ(editor->nicknameField()->text(), QStringLiteral("Ma"));
    EXPECT_EQ(editor->nicknameField()->cursorPosition(), 2);
}

TEST_F(RuleEditorTest, TheColumnStaysAtMost620PointsWideAndCentred) {
    editor->resize(1400, 900);
    QApplication::processEvents();
    QWidget* column = editor->saveButton()->parentWidget();
    EXPECT_EQ(column->width(), RuleEditor::columnWidth);
    const int left = column->geometry().left();
    // QRect::right() is the last column inside the rectangle, hence the extra 1. With a viewport
    // of 1400 and a column of 620, left is 390 and right() is 1009, so 1400 - 1009 - 1 gives 390
    // again. The tolerance of 1 covers an odd remainder that cannot be halved.
    const int right = editor->viewport()->width() - column->geometry().right() - 1;
    EXPECT_LE(std::abs(left - right), 1);
}

// Scrolled to its end, the column stops 40 pt below its last line (the kit draws a point
// as one pixel), whatever the width: narrow wraps the notes onto more lines, wide centres
// the column; and again once the nickname note has grown and shrunk.
TEST_F(RuleEditorTest, ScrolledToTheEndItStops40PointsBelowTheLastLine) {
    // Events are processed first because the scroll bar's maximum depends on a finished layout,
    // and again after scrolling so that the note has moved. The note's bottom edge is then mapped
    // into viewport coordinates; subtracting it from the viewport's height leaves the gap.
    const auto gapBelowTheLastLine = [&] {
        QApplication::processEvents();
        QScrollBar* bar = editor->verticalScrollBar();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        const QWidget* last = editor->findChild<QWidget*>(QStringLiteral("removalNote"));
        const int bottom = last->mapTo(editor->viewport(), QPoint(0, last->height())).y();
        return editor->viewport()->height() - bottom;
    };
    for (const QSize size : {QSize(720, 600), QSize(480, 500), QSize(1400, 700)}) {
        SCOPED_TRACE(size.width());
        editor->resize(size);
        // If the content fitted without scrolling, the gap would measure spare room and not the
        // margin at the end.
        ASSERT_GT(editor->verticalScrollBar()->maximum(), 0) << "nothing to scroll";
        EXPECT_NEAR(gapBelowTheLastLine(), 40, 1);
    }
    editor->resize(720, 600);
    // Called here for its effect, not its result: it scrolls to the end so that the picture shows
    // it.
    gapBelowTheLastLine();
    editor->grab().save(QDir(test::renderDirectory()).filePath(QStringLiteral("rule-editor-end.png")));
    QTest::keyClicks(editor->nicknameField(), "Mail");
    EXPECT_NEAR(gapBelowTheLastLine(), 40, 1);
    editor->nicknameField()->clear();
    QTest::keyClicks(editor->nicknameField(), "M");
    // clear() emits textChanged but not textEdited. Typing a letter and deleting it empties the
    // field by a route that emits both, so the note must shrink that way as well.
    QTest::keyClick(editor->nicknameField(), Qt::Key_Backspace);
    EXPECT_NEAR(gapBelowTheLastLine(), 40, 1);
}

TEST_F(RuleEditorTest, AMissingTargetShowsNothing) {
    // Only the edited target goes; the other one remains, so the editor has to miss its own target
    // and cannot rely on the list being empty.
    backend.state_.config.targets.erase(backend.state_.config.targets.begin());
    editor->refresh();
    // isVisibleTo() asks whether the button would show whenever the editor does, so the answer
    // does not depend on the editor's own visibility.
    EXPECT_FALSE(editor->saveButton()->isVisibleTo(editor.get()));
}

TEST_F(RuleEditorTest, Renders) {
    endField()->setTime(QTime(18, 0));
    // This window runs from 22:00 to 2:00, so its end lies before its start and the picture
    // includes a row that passes midnight. It is pushed straight into the drafts, which is why a
    // refresh follows.
    editor->editor().drafts.push_back(DraftWindow::make(TimeWindow{1320, 120, Weekdays::weekend}));
    editor->refresh();
    const QImage image = test::render(*editor, QSize(720, 1000), QStringLiteral("rule-editor"));
    // A coarse check that something was drawn over the background; the look itself is left to the
    // saved pictures.
    EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgb()), 1000);
    const QImage narrow =
        test::render(*editor, QSize(480, 900), QStringLiteral("rule-editor-narrow"));
    EXPECT_FALSE(narrow.isNull());
}

}  // namespace ruleeditortest
}  // namespace
}  // namespace kestrova::app

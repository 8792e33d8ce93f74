// First-run onboarding's view under the offscreen platform: the panes, the
// permission request, the selection and what finishing hands on.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <optional>

#include "../../../ui/TestSupport.h"
#include "app/views/onboarding/OnboardingRows.h"
#include "app/views/onboarding/OnboardingView.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/ReduceMotion.h"

namespace kestrova::app {
namespace {
namespace onboardingviewtest {

// The window's specified size: mark, pane and the room around and between them.
const QSize windowSize(OnboardingView::markWidth + OnboardingView::paneWidth +
                           3 * OnboardingView::gap,
                       620);

// Records what the view hands on; the notification answer waits until given.
struct Recorder {
    int asks = 0;
    // Holds the view's completion callback so that a test decides when the answer comes, or lets
    // the view die first. It is empty until the view has asked.
    std::function<void(bool)> pending;
    std::vector<bool> recorded;
    std::vector<std::pair<Half, bool>> chosen;
    int finished = 0;

    // The callbacks are matched to the fields of OnboardingActions by position: ask, record the
    // answer, take the choice, finish. They hold a pointer to this recorder, which is why each
    // test declares the recorder before the view.
    OnboardingActions actions() {
        return {[this](std::function<void(bool)> completion) {
                    ++asks;
                    pending = std::move(completion);
                },
                [this](bool granted) { recorded.push_back(granted); },
                [this](Half half, bool both) { chosen.emplace_back(half, both); },
                [this] { ++finished; }};
    }
    // The view must have asked before this is called, because calling an empty std::function
    // throws. Processing events afterwards lets the change of pane take effect before the test
    // looks at it.
    void answer(bool granted) {
        pending(granted);
        QApplication::processEvents();
    }
};

// The visibility, mouse and geometry checks need a view that is on screen and laid out, so the
// pending events are run here.
void showAt(QWidget& view, QSize size) {
    view.resize(size);
    view.show();
    QApplication::processEvents();
}

// The answer is recorded but does not steer the flow: both passes must end on the same pane with
// the same default selection.
TEST(OnboardingView, StartAsksOnceShowsAskingAndMovesOnWhateverTheAnswer) {
    for (bool granted : {true, false}) {
        Recorder recorder;
        OnboardingView view(recorder.actions());
        showAt(view, windowSize);
        EXPECT_TRUE(view.promisePane()->isVisible());
        EXPECT_FALSE(view.startPane()->isVisible());
        EXPECT_EQ(view.startButton()->text(), "Start");

        // The key goes to the view and not to the button, which shows that Return starts the
        // request without the button having the focus.
        QTest::keyClick(&view, Qt::Key_Return);
        EXPECT_EQ(recorder.asks, 1);
        EXPECT_EQ(view.startButton()->text(), "Asking\u2026");
        EXPECT_FALSE(view.startButton()->isEnabled());
        // Neither the mouse nor Return asks a second time meanwhile.
        QTest::mouseClick(view.startButton(), Qt::LeftButton);
        QTest::keyClick(&view, Qt::Key_Return);
        // The count is still one after a click and a Return, so both were ignored while the first
        // request was open.
        EXPECT_EQ(recorder.asks, 1);

        recorder.answer(granted);
        EXPECT_EQ(recorder.recorded, std::vector<bool>{granted});
        EXPECT_TRUE(view.startPane()->isVisible());
        EXPECT_FALSE(view.promisePane()->isVisible());
        EXPECT_TRUE(view.mark()->showsStart());
        EXPECT_TRUE(view.anchorRow()->isOn());
        EXPECT_FALSE(view.bothOption()->isTicked());
    }
}

TEST(OnboardingView, TabReachesEveryControlOfTheStartPane) {
    Recorder recorder;
    OnboardingView view(recorder.actions());
    showAt(view, windowSize);
    // Keyboard focus follows the active window. Without this, focusWidget could not be relied on
    // to return the view's own controls.
    QApplication::setActiveWindow(&view);
    view.startButton()->click();
    recorder.answer(true);
    view.anchorRow()->setFocus();
    // The row focused by hand is the first entry and four Tabs add the rest, five controls in
    // total. Each key goes to whichever widget has the focus at that moment, as it would for a
    // user.
    std::vector<QWidget*> reached{QApplication::focusWidget()};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(reached, (std::vector<QWidget*>{view.anchorRow(), view.rulesRow(), view.bothOption(),
                                              view.finishButton(), view.backButton()}));
}

// The callback kept in the recorder outlives the view that made it. Calling it then must neither
// touch the destroyed view nor record an answer.
TEST(OnboardingView, AnAnswerAfterTheViewIsGoneIsDropped) {
    Recorder recorder;
    {
        // The inner block ends the view's life while the request is still open.
        OnboardingView view(recorder.actions());
        view.startButton()->click();
    }
    recorder.answer(true);
    EXPECT_TRUE(recorder.recorded.empty());
}

TEST(OnboardingView, BothThenReturnHandsTheAnchorAndBothToTheModel) {
    Recorder recorder;
    OnboardingView view(recorder.actions());
    showAt(view, windowSize);
    view.startButton()->click();
    recorder.answer(false);

    // Starting from Rules makes the later change visible: picking both must bring the title and
    // the mark back to the Anchor, which would prove little if the Anchor had been picked all
    // along.
    QTest::mouseClick(view.rulesRow(), Qt::LeftButton);
    EXPECT_TRUE(view.rulesRow()->isOn());
    EXPECT_FALSE(view.anchorRow()->isOn());
    // Checked is what assistive technology reads as selected; clicking it again keeps it.
    QTest::mouseClick(view.rulesRow(), Qt::LeftButton);
    EXPECT_TRUE(view.rulesRow()->isChecked());
    EXPECT_FALSE(view.anchorRow()->isChecked());
    EXPECT_EQ(view.finishButton()->text(), "Start with Rules");
    EXPECT_FALSE(view.mark()->anchorLit());

    QTest::mouseClick(view.bothOption(), Qt::LeftButton);
    EXPECT_TRUE(view.bothOption()->isTicked());
    EXPECT_TRUE(view.bothOption()->isChecked());
    EXPECT_FALSE(view.rulesRow()->isOn());
    EXPECT_FALSE(view.anchorRow()->isOn());
    EXPECT_EQ(view.finishButton()->text(), "Start with the Anchor");
    EXPECT_TRUE(view.mark()->anchorLit());

    // Back has no shortcut: Return finishes even with the focus on it.
    view.backButton()->setFocus();
    QTest::keyClick(view.backButton(), Qt::Key_Return);
    // The pair carries the half to start with and whether both are wanted. Ticking both after
    // Rules hands on the Anchor with true, and finished is reported once.
    EXPECT_EQ(recorder.chosen, (std::vector<std::pair<Half, bool>>{{Half::anchor, true}}));
    EXPECT_EQ(recorder.finished, 1);
}

// The three start choices exclude each other: a screen reader reads them as radio buttons,
// one of them selected.
TEST(OnboardingView, StartChoicesAreRadioButtonsToAssistiveTechnology) {
    Recorder recorder;
    OnboardingView view(recorder.actions());
    showAt(view, windowSize);
    view.startButton()->click();
    recorder.answer(false);
    QTest::mouseClick(view.rulesRow(), Qt::LeftButton);
    // The same three widgets are read before and after the second pick, so a stale checked state
    // on any of them would show.
    const std::vector<QWidget*> choices{view.anchorRow(), view.rulesRow(), view.bothOption()};
    for (QWidget* choice : choices) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(choice);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::RadioButton) << accessible->text(QAccessible::Name).toStdString();
        // Comparing each choice with the picked row checks two things at once: the picked one
        // reads as checked and the other two do not.
        EXPECT_EQ(accessible->state().checked, choice == view.rulesRow());
    }
    // Both picked: the rows read unselected.
    QTest::mouseClick(view.bothOption(), Qt::LeftButton);
    for (QWidget* choice : choices) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(choice)->state().checked,
                  choice == view.bothOption());
    }
}

// The rows' icons are one size, so their titles start in one column.
TEST(OnboardingView, StartRowsTitlesStartInOneColumn) {
    Recorder recorder;
    OnboardingView view(recorder.actions());
    showAt(view, windowSize);
    view.startButton()->click();
    recorder.answer(false);
    QApplication::processEvents();
    // Finds the leftmost direct child that starts more than 20 from the row's left edge, which
    // passes over whatever stands at the very start of the row. The result is mapped to the view,
    // so the two rows can be compared even if they were placed differently.
    const auto titleLeft = [&](QWidget* row) {
        int left = row->width();
        for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->x() > 20) {
                left = std::min(left, child->mapTo(&view, QPoint(0, 0)).x());
            }
        }
        return left;
    };
    EXPECT_EQ(titleLeft(view.anchorRow()), titleLeft(view.rulesRow()));
}

// A screen reader offers a checkable row's toggle, not a click: toggling picks as a
// click does, and the picks agree with what it reads back.
TEST(OnboardingView, AssistiveTechnologyPicksByToggling) {
    Recorder recorder;
    OnboardingView view(recorder.actions());
    showAt(view, windowSize);
    view.startButton()->click();
    recorder.answer(false);
    // Does what a screen reader does: looks up the accessible interface, makes sure a toggle is
    // offered and triggers it. An ASSERT that fails in here returns from the lambda, and the
    // checks after the call still run.
    const auto toggle = [](QWidget* row) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QApplication::processEvents();
    };

    toggle(view.rulesRow());
    EXPECT_TRUE(view.rulesRow()->isOn());
    EXPECT_FALSE(view.anchorRow()->isChecked());
    EXPECT_EQ(view.finishButton()->text(), "Start with Rules");
    toggle(view.rulesRow());  // again: still picked, as a second click keeps it
    EXPECT_TRUE(view.rulesRow()->isChecked());
    toggle(view.bothOption());
    EXPECT_TRUE(view.bothOption()->isTicked());
    EXPECT_EQ(view.finishButton()->text(), "Start with the Anchor");
    // Picking a single row after both must clear the both tick, just as a mouse click does.
    toggle(view.anchorRow());
    EXPECT_TRUE(view.anchorRow()->isChecked());
    EXPECT_FALSE(view.bothOption()->isTicked());
}

TEST(OnboardingView, BackKeepsTheSelectionAndStartAsksAgain) {
    Recorder recorder;
    OnboardingView view(recorder.actions());
    showAt(view, windowSize);
    view.startButton()->click();
    recorder.answer(true);
    QTest::mouseClick(view.rulesRow(), Qt::LeftButton);
    QTest::mouseClick(view.backButton(), Qt::LeftButton);
    EXPECT_TRUE(view.promisePane()->isVisible());
    EXPECT_FALSE(view.mark()->showsStart());
    // Going back is not finishing, so the finish callback must not have run.
    EXPECT_EQ(recorder.finished, 0);

    view.startButton()->click();
    recorder.answer(false);
    EXPECT_EQ(recorder.asks, 2);
    // Each round asks and records anew. The second answer is added after the first, and the
    // selection made in between survives both the way back and the new answer.
    EXPECT_EQ(recorder.recorded, (std::vector<bool>{true, false}));
    EXPECT_TRUE(view.rulesRow()->isOn());
    EXPECT_EQ(view.finishButton()->text(), "Start with Rules");
}

// With no function to ask through, the view must not wait for an answer that cannot come. It
// records false and moves on within the click itself, so the test neither answers nor processes
// events.
TEST(OnboardingView, WithoutANotificationServiceTheAnswerIsNo) {
    Recorder recorder;
    OnboardingActions actions = recorder.actions();
    // The other callbacks in this copy still point to the recorder, so the recorded answer can be
    // read there.
    actions.askNotifications = nullptr;
    OnboardingView view(actions);
    view.startButton()->click();
    EXPECT_EQ(recorder.recorded, std::vector<bool>{false});
    // The view was not shown, so the flow is asked for its pane instead of checking which pane is
    // visible.
    EXPECT_EQ(view.flow().pane(), OnboardingFlow::Pane::start);
}

TEST(OnboardingView, TheMarkFadesBetweenHalvesUnlessMotionIsReduced) {
    // The setting is shared by the whole test program, so its value is kept here and put back at
    // the end. Otherwise later tests would run with the last value of the loop.
    const bool before = ReduceMotion::isOn();
    for (bool reduced : {false, true}) {
        ReduceMotion::instance().setOn(reduced);
        Recorder recorder;
        OnboardingView view(recorder.actions());
        showAt(view, windowSize);
        view.startButton()->click();
        recorder.answer(true);
        // A progress of 1 means the Anchor is lit and 0 that the hourglass is. Right after the
        // change of pane it must be exactly 1, with no fade on the way.
        EXPECT_DOUBLE_EQ(view.mark()->litProgress(), 1);
        QTest::mouseClick(view.rulesRow(), Qt::LeftButton);
        if (reduced) {
            // With reduced motion the mark jumps to its end value within the click.
            EXPECT_DOUBLE_EQ(view.mark()->litProgress(), 0);
        } else {
            // Still above 0 straight after the click means that a fade is under way. The next
            // check waits for it to end and allows twice its nominal length, so a slow machine
            // does not fail the test.
            EXPECT_GT(view.mark()->litProgress(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(view.mark()->litProgress(), 0.0,
                                      2 * OnboardingMark::litMilliseconds);
        }
        // Back to the promise pane and out again: no fade across a change of pane.
        view.backButton()->click();
        view.startButton()->click();
        recorder.answer(true);
        // Rules is still picked, so the mark appears at 0 at once. A fade started by the pane
        // change would show some value above it here.
        EXPECT_DOUBLE_EQ(view.mark()->litProgress(), 0);
    }
    ReduceMotion::instance().setOn(before);
}

// Left beside the build for a look at each pane, and at a window too short for it.
TEST(OnboardingViewRender, EachPaneDrawsAtTheWindowSizeAndScrollsWhenShort) {
    // Still pictures: the mark shows where its fade ends.
    const bool before = ReduceMotion::isOn();
    ReduceMotion::instance().setOn(true);
    Recorder recorder;
    OnboardingView view(recorder.actions());
    QImage promise = test::render(view, windowSize, QStringLiteral("onboarding-promise"));
    // Counts the pixels that differ from the background colour. Requiring more than 10000 rules
    // out a blank picture without tying the test to exact drawing.
    EXPECT_GT(test::pixelsOtherThan(promise, Ember::ground().rgb()), 10000);
    // A scroll range of 0 means that the whole pane fits at the specified window size.
    EXPECT_EQ(view.scroll()->verticalScrollBar()->maximum(), 0);

    view.startButton()->click();
    recorder.answer(true);
    QImage start = test::render(view, windowSize, QStringLiteral("onboarding-start"));
    // The pictures must differ, or the change of pane did not reach the screen.
    EXPECT_NE(start, promise);
    QTest::mouseClick(view.rulesRow(), Qt::LeftButton);
    // This picture and the next are made for looking at; nothing is compared with them.
    test::render(view, windowSize, QStringLiteral("onboarding-start-rules"));
    QTest::mouseClick(view.bothOption(), Qt::LeftButton);
    test::render(view, windowSize, QStringLiteral("onboarding-start-both"));

    view.backButton()->click();
    // The width stays the same and the height drops from 620 to 380. The pane no longer fits, so
    // the scroll bar must now have a range.
    test::render(view, QSize(windowSize.width(), 380), QStringLiteral("onboarding-promise-short"));
    EXPECT_GT(view.scroll()->verticalScrollBar()->maximum(), 0);
    // Puts the shared setting back for the tests that run after this one.
    ReduceMotion::instance().setOn(before);
}

}  // namespace onboardingviewtest
}  // namespace
}  // namespace kestrova::app

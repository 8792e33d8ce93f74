// The directions on the real widget: the card's parts in order, the buttons that move
// through the steps or run an action, and the return to step one on a new guidance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "../../../ui/TestSupport.h"
#include "../../QtApplication.h"
#include "app/views/webfilter/FilterDirections.h"
#include "app/views/webfilter/StepFigure.h"
#include "app/views/webfilter/WarningLine.h"
#include "ui/EmberCard.h"
#include "ui/EmberGlass.h"

namespace kestrova::app {
namespace {
namespace filterdirectionstest {

using Action = GuidanceAction;

// Clicks through a shown FilterDirections with real mouse events and reads the result from its
// labels, geometry and steps(). The view built by make reports each action to the fixture, which
// records it in performed and then calls onPerform if a test has set it. That hook is how a test
// changes the guidance while a press is still being handled.
class FilterDirectionsTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is constructed.
    FilterDirectionsTest() { testing::ensureApplication(); }

    // The callback captures this fixture, so the view must not outlive it; the tests keep it in a
    // local. Showing the view and running events lets the layout settle, which the position checks
    // rely on.
    std::unique_ptr<FilterDirections> make(Guidance guidance, double size = 12.5) {
        auto view =
            std::make_unique<FilterDirections>(std::move(guidance), size, [this](Action action) {
                performed.push_back(action);
                if (onPerform) {
                    onPerform();
                }
            });
        view->resize(480, 600);
        view->show();
        QApplication::processEvents();
        return view;
    }
    // isHidden looks at the widget's own flag, not at its parents, so a part inside a hidden card
    // can still count as shown.
    static bool shown(QWidget* widget) { return !widget->isHidden(); }

    std::vector<Action> performed;
    std::function<void()> onPerform;
};

TEST_F(FilterDirectionsTest, AStepShowsItsTextFigureNoteAndButtonsInThatOrder) {
    const Guidance awaiting =
        WebFilterStatus::of(WebFilterStatus::Kind::disabledInSettings).guidance();
    auto view = make(awaiting);
    EXPECT_EQ(view->lead()->text().toStdString(), awaiting.lead);
    // The widget writes in capitals what DirectionsSteps gives as "Step 1 of 4".
    EXPECT_EQ(view->header()->text(), "STEP 1 OF 4");
    // The click runs the action and also moves to step 2, so Next is not needed to get there.
    QTest::mouseClick(view->actionButton(), Qt::LeftButton);
    EXPECT_EQ(performed, std::vector<Action>{Action::installService});
    // Step 2 has a figure and a note.
    ASSERT_EQ(view->steps().index(), 1u);
    EXPECT_EQ(view->header()->text(), "STEP 2 OF 4");
    EXPECT_TRUE(shown(view->figure()));
    EXPECT_EQ(view->figure()->figure(), GuidanceFigure::passwordPrompt);
    EXPECT_TRUE(shown(view->note()));
    EXPECT_EQ(view->note()->text().toStdString(), *awaiting.steps[1].note);
    const int instruction = view->instruction()->geometry().top();
    const int figure = view->figure()->geometry().top();
    const int note = view->note()->geometry().top();
    // geometry() is relative to a widget's parent, so the button's position is converted to the
    // card's coordinates before it is compared with the other parts.
    const int buttons = view->nextButton()->mapTo(view->card(), QPoint(0, 0)).y();
    EXPECT_LT(instruction, figure);
    EXPECT_LT(figure, note);
    EXPECT_LT(note, buttons);
    EXPECT_TRUE(shown(view->nextButton()));
    EXPECT_TRUE(shown(view->backButton()));
    EXPECT_FALSE(shown(view->actionButton()));
    EXPECT_FALSE(shown(view->caution()));
}

TEST_F(FilterDirectionsTest, NextAndBackMoveWithoutRunningAnything) {
    // This status has three steps and its first has no action, so two clicks on Next lead from
    // step 1 to 3 and one on Back to 2.
    auto view = make(WebFilterStatus::of(WebFilterStatus::Kind::notInApplications).guidance());
    EXPECT_FALSE(shown(view->backButton()));
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    EXPECT_EQ(view->header()->text(), "STEP 3 OF 3");
    EXPECT_FALSE(shown(view->nextButton()));
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    EXPECT_EQ(view->header()->text(), "STEP 2 OF 3");
    EXPECT_TRUE(performed.empty());
    // A figure-less step shows none.
    EXPECT_FALSE(shown(view->figure()));
}

TEST_F(FilterDirectionsTest, WithoutStepsOnlyTheLeadAndTheCautionShow) {
    auto view = make(WebFilterStatus::failed("The service would not start.").guidance());
    EXPECT_EQ(view->lead()->text(), "The service would not start.");
    // With no steps the card as a whole is hidden, not just its contents.
    EXPECT_FALSE(shown(view->card()));
    EXPECT_TRUE(shown(view->caution()));
    EXPECT_GT(view->caution()->geometry().top(), view->lead()->geometry().top());
}

TEST_F(FilterDirectionsTest, ANewGuidanceGoesBackToStepOneAndAnEqualOneStaysPut) {
    const Guidance denied = WebFilterStatus::filterDenied("No", true).guidance();
    auto view = make(denied);
    // Moves to index 1 first; from index 0 a reset could not be told from staying put.
    QTest::mouseClick(view->actionButton(), Qt::LeftButton);
    EXPECT_EQ(performed, std::vector<Action>{Action::turnFilterOn});
    EXPECT_EQ(view->steps().index(), 1u);
    view->setGuidance(denied);
    EXPECT_EQ(view->steps().index(), 1u);
    view->setGuidance(WebFilterStatus::of(WebFilterStatus::Kind::filterOff).guidance());
    EXPECT_EQ(view->steps().index(), 0u);
    // The old guidance also had two steps and stood at the second, so the 1 here comes from the
    // reset and not from a different count.
    EXPECT_EQ(view->header()->text(), "STEP 1 OF 2");
    EXPECT_EQ(view->instruction()->text(), "Turn the filter on.");
}

TEST_F(FilterDirectionsTest, AStatusThatMovesDuringThePressStartsAtItsFirstStep) {
    const Guidance awaiting =
        WebFilterStatus::of(WebFilterStatus::Kind::disabledInSettings).guidance();
    auto view = make(WebFilterStatus::filterDenied("No", false).guidance());
    // Replaces the guidance from inside the click. The header must then read step 1 of 4; step 2
    // would mean the press had moved on in the new guidance.
    onPerform = [&] { view->setGuidance(awaiting); };
    QTest::mouseClick(view->actionButton(), Qt::LeftButton);
    EXPECT_EQ(view->steps().guidance(), awaiting);
    EXPECT_EQ(view->header()->text(), "STEP 1 OF 4");
}

TEST_F(FilterDirectionsTest, TextSizesComeFromTheBase) {
    auto view = make(WebFilterStatus::filterDenied("No", false).guidance(), 11.5);
    QTest::mouseClick(view->actionButton(), Qt::LeftButton);  // to the step with a note
    // Fonts report points while the sizes are pixels at 96 to the inch: 8.625 points times 96/72
    // is 11.5. The tolerance of 0.05 absorbs rounding in the font.
    const double px = 96.0 / 72.0;
    EXPECT_NEAR(view->lead()->font().pointSizeF() * px, 11.5, 0.05);
    EXPECT_NEAR(view->instruction()->font().pointSizeF() * px, 14, 0.05);
    EXPECT_NEAR(view->note()->label()->font().pointSizeF() * px, 10, 0.05);
    EXPECT_NEAR(view->caution()->label()->font().pointSizeF() * px, 10.5, 0.05);
    EXPECT_NEAR(view->header()->font().pointSizeF() * px, 9.5, 0.05);
}

}  // namespace filterdirectionstest
}  // namespace
}  // namespace kestrova::app

// Onboarding and the guide card against the real model on memory backends.
#include <gtest/gtest.h>

#include <QApplication>

#include "../../model/ModelFixture.h"
#include "app/views/guide/GuideCard.h"
#include "app/views/help/HelpText.h"
#include "app/views/home/RootView.h"
#include "app/views/onboarding/OnboardingView.h"
#include "ui/EmberGlass.h"

namespace kestrova::app::testing {
namespace {
namespace onboardingmodeltest {

// Joins the onboarding view, the home window and the guide cards to a real model and checks that
// each side follows the other. A test prepares the state or the backends, calls make to build the
// model and settle to let pending work finish, and then reads the model or the widgets. Answers
// and choices travel from the view into the model or a callback, while guide progress travels from
// the model to the card.
class OnboardingModelTest : public ModelTest {};

TEST_F(OnboardingModelTest, TheNotificationAnswerLandsInTheModelWhateverItIs) {
    for (auto answer : {NotificationAuthorization::denied, NotificationAuthorization::authorized}) {
        make(SharedState{});
        settle();
        notifications.setAuthorization(answer);
        // Declared before the view because the callback given to it writes here by reference.
        std::vector<std::pair<Half, bool>> chosen;
        OnboardingView view(
            onboardingActions(*model, notifications,
                              [&](Half half, bool both) { chosen.emplace_back(half, both); }, {}));
        view.startButton()->click();
        settle();
        // The optional separates an answer of no from no answer yet: denied must give a held
        // false, not an empty value.
        EXPECT_EQ(model->notificationsGranted(),
                  std::optional<bool>(answer == NotificationAuthorization::authorized));
        EXPECT_EQ(view.flow().pane(), OnboardingFlow::Pane::start);
        view.finishButton()->click();
        EXPECT_EQ(chosen, (std::vector<std::pair<Half, bool>>{{Half::anchor, false}}));
    }
}

// The first window promises that a killed Kestrova reopens only where the session's
// service manager can do it.
TEST_F(OnboardingModelTest, ThePromiseToReopenIsMadeOnlyWhereAServiceManagerRuns) {
    for (const bool runs : {false, true}) {
        // The backend is set before make, so the model finds the service manager present or absent
        // from the start.
        loginItems.setServiceManager(runs);
        make(SharedState{});
        RootView root(*model, notifications);
        settle();
        // The model must know the answer before the note is compared; otherwise a matching text
        // would prove nothing about it.
        ASSERT_EQ(model->hasServiceManager(), std::optional<bool>(runs));
        auto* onboarding = root.findChild<OnboardingView*>();
        ASSERT_NE(onboarding, nullptr);
        EXPECT_EQ(onboarding->promiseNote()->text().toStdString(),
                  OnboardingText::promiseNoteFor(runs));
    }
}

TEST_F(OnboardingModelTest, TheGuideFollowsTheModelsStateAndFinishedGuides) {
    SharedState state;
    state.config.targets.push_back(app(1, rule(30)));
    make(state);
    settle();
    // With one target that has a rule, the live step of the Rules guide is at index 2. Finishing
    // the guide leaves no live step at all, although the target is still there.
    EXPECT_EQ(guideCardContent(guideFor(Half::rules, *model)).liveIndex, 2u);
    model->finishGuide(Half::rules);
    EXPECT_EQ(guideCardContent(guideFor(Half::rules, *model)).liveIndex, std::nullopt);
    // The Anchor's guide waits for a key and a list whatever Rules has.
    EXPECT_EQ(guideCardContent(guideFor(Half::anchor, *model)).liveIndex, 0u);
}

TEST_F(OnboardingModelTest, AFollowingCardMovesOnWhenTheModelFinishesTheGuide) {
    SharedState state;
    state.config.targets.push_back(app(1, rule(30)));
    make(state);
    settle();
    // The card starts with an empty guide, so the index of 2 checked below can only come from
    // followModel.
    GuideCard card(HalfGuide{}, new QWidget);
    followModel(card, *model, Half::rules);
    EXPECT_EQ(card.content().liveIndex, 2u);
    model->finishGuide(Half::rules);
    // Nothing is called on the card after finishGuide: the link made by followModel has already
    // updated it by the time that call returns.
    EXPECT_EQ(card.content().liveIndex, std::nullopt);
    EXPECT_EQ(card.footnote(), nullptr);
}

}  // namespace onboardingmodeltest
}  // namespace
}  // namespace kestrova::app::testing

#include <QCoreApplication>
#include <functional>

#include "app/views/onboarding/OnboardingRows.h"
#include "app/views/onboarding/OnboardingView.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "ui/EmberGlass.h"
#include "ui/ReduceMotion.h"

namespace kestrova::app {

namespace {

// The main window's default size, which onboarding fills on a first launch.
const QSize windowSize(980, 660);

// The view over the preview's model and notification service, on the start pane once
// Start has been answered, with `pick` clicked there.
QWidget* onStartPane(PreviewModel& preview, const std::function<void(OnboardingView&)>& pick) {
    auto* view = new OnboardingView(
        onboardingActions(preview.model(), preview.notifications(), {}, {}));
    view->startButton()->click();
    // The answer comes back through the event loop.
    QCoreApplication::processEvents();
    // A still picture: the mark shows where its fade ends.
    const bool before = ReduceMotion::isOn();
    ReduceMotion::instance().setOn(true);
    pick(*view);
    ReduceMotion::instance().setOn(before);
    return view;
}

}  // namespace

std::vector<ScreenPreview> onboardingPreviews() {
    return {
        {"onboarding-promise", {windowSize, QSize(880, 580)},
         [](PreviewModel& preview) {
             return new OnboardingView(
                 onboardingActions(preview.model(), preview.notifications(), {}, {}));
         },
         [] { return SharedState{}; }, false},
        {"onboarding-start", {windowSize},
         [](PreviewModel& preview) { return onStartPane(preview, [](OnboardingView&) {}); },
         [] { return SharedState{}; }, false},
        {"onboarding-start-rules", {windowSize},
         [](PreviewModel& preview) {
             return onStartPane(preview, [](OnboardingView& view) { view.rulesRow()->click(); });
         },
         [] { return SharedState{}; }, false},
        {"onboarding-start-both", {windowSize},
         [](PreviewModel& preview) {
             return onStartPane(preview, [](OnboardingView& view) { view.bothOption()->click(); });
         },
         [] { return SharedState{}; }, false},
    };
}

}  // namespace kestrova::app

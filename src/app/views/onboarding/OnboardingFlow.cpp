/*
 * Holds the transitions of a two-pane flow: start opens a request, answered closes it and moves to
 * the second pane, and back returns.
 */
#include "app/views/onboarding/OnboardingFlow.h"

namespace kestrova::app {

bool OnboardingFlow::start() {
    if (requesting_) {
        return false;
    }
    requesting_ = true;
    return true;
}

void OnboardingFlow::answered() {
    requesting_ = false;
    pane_ = Pane::start;
}

void OnboardingFlow::pickAnchor() {
    chosen_ = Half::anchor;
    wantsBoth_ = false;
}

void OnboardingFlow::pickRules() {
    chosen_ = Half::rules;
    wantsBoth_ = false;
}

void OnboardingFlow::pickBoth() {
    // The anchor still leads, so finish() gives {anchor, true} and anchorLit() holds while
    // anchorRowOn() doesn't.
    chosen_ = Half::anchor;
    wantsBoth_ = true;
}

void OnboardingFlow::back() {
    pane_ = Pane::promise;
}

std::string OnboardingFlow::finishTitle() const {
    if (wantsBoth_) {
        return "Start with the Anchor";
    }
    return std::string("Start with ") + (chosen_ == Half::anchor ? "the Anchor" : "Rules");
}

}  // namespace kestrova::app

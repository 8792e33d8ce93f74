/*
 * Keeps a position in a list of guidance steps and derives from it the header, the dots and which
 * buttons show. Each change of guidance resets the position and raises a counter, which lets a
 * button press notice that its own callback replaced the steps.
 */
#include "app/views/webfilter/DirectionsSteps.h"

#include <algorithm>

namespace kestrova::app {

DirectionsSteps::Sizes DirectionsSteps::sizes(double base) {
    // For a base of 12.5 the lead is 12.5, the instruction 15, the note 11 and the caution 11.5.
    return {base, base + 2.5, base - 1.5, base - 2.5, base - 1, base - 2, 9.5, 5};
}

std::string DirectionsSteps::actionTitle(GuidanceAction action) {
    switch (action) {
        case GuidanceAction::installService:
            return "Install the service";
        case GuidanceAction::checkAgain:
            return "Check again";
        case GuidanceAction::turnFilterOn:
            return "Turn the filter on";
    }
    return {};
}

DirectionsSteps::DirectionsSteps(Guidance guidance) : guidance_(std::move(guidance)) {}

void DirectionsSteps::setGuidance(Guidance guidance) {
    if (guidance == guidance_) {
        return;
    }
    guidance_ = std::move(guidance);
    index_ = 0;
    ++generation_;
}

const GuidanceStep* DirectionsSteps::current() const {
    if (guidance_.steps.empty()) {
        return nullptr;
    }
    return &guidance_.steps[std::min(index_, guidance_.steps.size() - 1)];
}

std::string DirectionsSteps::header() const {
    return "Step " + std::to_string(index_ + 1) + " of " + std::to_string(guidance_.steps.size());
}

std::vector<bool> DirectionsSteps::pips() const {
    std::vector<bool> lit(guidance_.steps.size(), false);
    if (index_ < lit.size()) {
        lit[index_] = true;
    }
    return lit;
}

bool DirectionsSteps::hasFollowingStep() const {
    // Adding to the index, not subtracting from the size, keeps an empty list from wrapping round:
    // 0 + 1 < 0 is false.
    return index_ + 1 < guidance_.steps.size();
}

DirectionsSteps::Controls DirectionsSteps::controls() const {
    Controls controls;
    const GuidanceStep* step = current();
    if (step == nullptr) {
        return controls;
    }
    controls.action = step->action;
    controls.next = !step->action && hasFollowingStep();
    controls.back = index_ >= 1;
    return controls;
}

void DirectionsSteps::pressAction(const std::function<void(GuidanceAction)>& perform) {
    const GuidanceStep* step = current();
    if (step == nullptr || !step->action) {
        return;
    }
    // Copied out before the call, because `perform` may replace the guidance and leave `step`
    // dangling.
    const GuidanceAction action = *step->action;
    const std::uint64_t pressedOn = generation_;
    if (perform) {
        perform(action);
    }
    // From index 1 of three steps this moves to 2, but a guidance replaced during `perform` stays
    // at 0.
    if (generation_ == pressedOn && hasFollowingStep()) {
        ++index_;
    }
}

void DirectionsSteps::next() {
    if (hasFollowingStep()) {
        ++index_;
    }
}

void DirectionsSteps::back() {
    if (index_ >= 1) {
        --index_;
    }
}

}  // namespace kestrova::app

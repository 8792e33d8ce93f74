#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/filtercontrol/WebFilterStatus.h"

namespace kestrova::app {

// The web-filter directions' state and what they show: the lead, one step at a time
// with its header, pips and buttons, and the caution. The only state is the position of
// the step shown; a new guidance (a new status) starts again at the first step. Pure:
// no Qt.
class DirectionsSteps {
public:
    // Every text size of the directions, from the base size the owner gives.
    struct Sizes {
        double lead;
        double instruction;
        double note;
        double noteTriangle;
        double caution;
        double cautionTriangle;
        double header;  // the same whatever the base
        double pip;     // the diameter of a position dot

        friend bool operator==(const Sizes&, const Sizes&) = default;
    };
    static Sizes sizes(double base);

    // The buttons of the step shown, left to right: its action (when it has one),
    // else "Next" (when a step follows), then "Back" (after the first step).
    struct Controls {
        std::optional<GuidanceAction> action;
        bool next = false;
        bool back = false;

        friend bool operator==(const Controls&, const Controls&) = default;
    };

    static std::string actionTitle(GuidanceAction action);
    static constexpr const char* nextTitle = "Next";
    static constexpr const char* backTitle = "Back";

    explicit DirectionsSteps(Guidance guidance = {});

    const Guidance& guidance() const { return guidance_; }
    // The stored position, counted from 0.
    std::size_t index() const { return index_; }

    // Takes the guidance of the status now shown: back to the first step unless it
    // equals the one shown.
    void setGuidance(Guidance guidance);

    // The step shown: none without steps; a position past the end shows the last.
    const GuidanceStep* current() const;
    // "Step 2 of 7", counted from the stored position.
    std::string header() const;
    // One entry per step: whether its dot is lit (the stored position's).
    std::vector<bool> pips() const;
    Controls controls() const;

    // The step's action button: hands the action to `perform`, then moves on unless
    // on the last step. When `perform` has already brought a new guidance (a status
    // that changed at once), the new guidance stays at its first step.
    void pressAction(const std::function<void(GuidanceAction)>& perform);
    void next();
    void back();

private:
    bool hasFollowingStep() const;

    Guidance guidance_;
    std::size_t index_ = 0;
    std::uint64_t generation_ = 0;  // grows with every guidance taken that differs
};

}  // namespace kestrova::app

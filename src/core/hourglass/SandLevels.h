#pragma once

#include "foundation/Spring.h"
#include "core/hourglass/HourglassState.h"

namespace kestrova {

// The two levels of the figure that pour from one state to the next rather than
// jump: the sand in the upper bulb and the pile in the lower one.
struct SandLevels {
    // The spring a change of level runs on: the one the hero's page changes use.
    static constexpr Spring spring{0.5, 0.85};

    double sand = 0;
    double mound = 0;

    friend bool operator==(const SandLevels&, const SandLevels&) = default;

    static SandLevels of(const HourglassState& state) {
        return {state.sandLevel, state.moundLevel};
    }
    // The levels `progress` of the way from `from` to `to` (a spring's progress
    // may pass 1), kept inside the glass.
    static SandLevels between(SandLevels from, SandLevels to, double progress);
    // `state` drawn at these levels.
    HourglassState applied(HourglassState state) const;
    // How far, in design units, the sand's or the pile's outline and shading can move
    // between `a` and `b`, with room for the glass's slope; infinite where one of them
    // shows a body the other does not.
    static double moved(SandLevels a, SandLevels b);
};

}  // namespace kestrova

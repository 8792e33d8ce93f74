#include "core/hourglass/HourglassState.h"

#include <cmath>

namespace kestrova {

using Glass = HourglassState::Glass;
using Tone = HourglassState::Tone;
using Pulse = HourglassState::Pulse;
using Glow = HourglassState::Glow;

const HourglassState& HourglassState::doneForToday() {
    static const HourglassState state{0,          1,          false,       false, Glass::cream,
                                      Tone::sand, Tone::sand, Glow::amber, 0.35,  Pulse::none,
                                      false,      false};
    return state;
}

const HourglassState& HourglassState::usedUp() {
    static const HourglassState state{0,          1,           false,       false,
                                      Glass::dim, Tone::sand,  Tone::ember, Glow::ember,
                                      0.45,       Pulse::none, false,       false};
    return state;
}

const HourglassState& HourglassState::anchored() {
    static const HourglassState state{0.55,         0.4,         false,      true,
                                      Glass::cream, Tone::sand,  Tone::sand, Glow::ember,
                                      0.9,          Pulse::none, false,      true};
    return state;
}

HourglassState HourglassState::running(double share, bool warnedToday) {
    if (warnedToday) {
        return {share,       1 - share,   true, false,       Glass::amber, Tone::sand,
                Tone::amber, Glow::amber, 1,    Pulse::fast, false,        false};
    }
    return {share,      1 - share,  true, false,       Glass::cream, Tone::sand,
            Tone::sand, Glow::moss, 1,    Pulse::slow, false,        false};
}

HourglassState HourglassState::waiting(bool dropsGrain) {
    return {1,          0,           false, false,          Glass::cream, Tone::sand,
            Tone::sand, Glow::amber, 0.55,  Pulse::breathe, dropsGrain,   false};
}

HourglassState HourglassState::unset() {
    return {0, 0,           false, false, Glass::pending, Tone::sand, Tone::sand, std::nullopt,
            1, Pulse::none, false, false};
}

HourglassState HourglassState::blocked() {
    return {0,          0.55,         false, false,       Glass::grey, Tone::grey,
            Tone::grey, std::nullopt, 1,     Pulse::none, false,       false};
}

double HourglassState::runningShare(double start, double end, double now) {
    const double total = end - start;
    if (!(total > 0)) {
        return 0;
    }
    const double share = (end - now) / total;
    if (std::isnan(share) || share < 0) {
        return 0;
    }
    return share >= 1 ? 1 : share;
}

}  // namespace kestrova

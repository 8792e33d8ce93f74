#include "core/hourglass/SandLevels.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

double level(double from, double to, double progress) {
    return std::clamp(from + (to - from) * progress, 0.0, 1.0);
}

}  // namespace

SandLevels SandLevels::between(SandLevels from, SandLevels to, double progress) {
    if (!std::isfinite(progress)) {
        return between(to, to, 0);
    }
    return {level(from.sand, to.sand, progress), level(from.mound, to.mound, progress)};
}

HourglassState SandLevels::applied(HourglassState state) const {
    state.sandLevel = sand;
    state.moundLevel = mound;
    return state;
}

}  // namespace kestrova

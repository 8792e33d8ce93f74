/*
 * Blends two pairs of sand and mound levels, writes a pair into a figure's state, and gauges how
 * far the drawing shifts between two pairs. That gauge works on heights and widths from the
 * geometry, since equal steps in level do not move the sand equally far.
 */
#include "core/hourglass/SandLevels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/hourglass/HourglassGeometry.h"

namespace kestrova {

namespace {

double level(double from, double to, double progress) {
    return std::clamp(from + (to - from) * progress, 0.0, 1.0);
}

}  // namespace

SandLevels SandLevels::between(SandLevels from, SandLevels to, double progress) {
    if (!std::isfinite(progress)) {
        // A NaN or infinite progress lands on the target levels; the inner call has progress 0, so
        // it cannot recurse again.
        return between(to, to, 0);
    }
    return {level(from.sand, to.sand, progress), level(from.mound, to.mound, progress)};
}

double SandLevels::moved(SandLevels a, SandLevels b) {
    namespace G = HourglassGeometry;
    // The figure draws a body only above this level.
    constexpr double shown = 0.002;
    if ((a.sand > shown) != (b.sand > shown) || (a.mound > shown) != (b.mound > shown)) {
        // A body that appears or vanishes counts as an unlimited move, whatever its size.
        return std::numeric_limits<double>::infinity();
    }
    const double edgeA = G::topEdge(a.sand);
    const double edgeB = G::topEdge(b.sand);
    const double surface = std::max({std::abs(edgeA - edgeB),
                                     std::abs(G::funnelBottom(edgeA).y - G::funnelBottom(edgeB).y),
                                     std::abs(G::funnelHalfWidth(edgeA) - G::funnelHalfWidth(edgeB)),
                                     1.15 * std::abs(G::halfWidth(edgeA) - G::halfWidth(edgeB))});
    const double pile = std::abs(G::peak(a.mound) - G::peak(b.mound));
    // Where the glass slopes, an outline's end slides along it further than it rises.
    return 2 * std::max(surface, pile);
}

HourglassState SandLevels::applied(HourglassState state) const {
    state.sandLevel = sand;
    state.moundLevel = mound;
    return state;
}

}  // namespace kestrova

/*
 * Computes a damped spring's position directly from the elapsed time, and searches for the moment
 * it has settled. progress() picks one of three formulas by the damping; envelope() bounds the
 * distance left, and settlingSeconds() bisects on that bound after checking the inputs envelope()
 * takes for granted.
 */
#include "foundation/Spring.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kestrova {

namespace {

// Critical damping is a single point between two formulas that divide by the
// distance from it; this close the critical formula is exact to double precision.
constexpr double criticalBand = 1e-9;

}  // namespace

double Spring::progress(double seconds) const {
    // Written as a negation so that NaN also lands here and counts as already arrived.
    if (!(response > 0) || !std::isfinite(response)) {
        return 1;
    }
    if (!(seconds > 0)) {
        return 0;
    }
    const double w0 = 2 * std::numbers::pi / response;
    const double zeta = std::max(dampingFraction, 0.0);
    if (std::abs(zeta - 1) < criticalBand) {
        return 1 - std::exp(-w0 * seconds) * (1 + w0 * seconds);
    }
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w0 * seconds) *
                       (std::cos(wd * seconds) + zeta * w0 / wd * std::sin(wd * seconds));
    }
    const double spread = std::sqrt(zeta * zeta - 1);
    // `spread` is less than `zeta`, so both rates are negative and both terms die away.
    const double slow = -w0 * (zeta - spread);
    const double fast = -w0 * (zeta + spread);
    return 1 - (fast * std::exp(slow * seconds) - slow * std::exp(fast * seconds)) / (fast - slow);
}

double Spring::envelope(double seconds) const {
    const double w0 = 2 * std::numbers::pi / response;
    const double zeta = std::max(dampingFraction, 0.0);
    // The oscillation's amplitude without its swing: progress() crosses the target repeatedly,
    // which would mislead the search.
    if (zeta < 1 - criticalBand) {
        return std::exp(-zeta * w0 * seconds) / std::sqrt(1 - zeta * zeta);
    }
    return 1 - progress(seconds);
}

double Spring::settlingSeconds(double tolerance) const {
    if (!(response > 0) || !std::isfinite(response) || !(tolerance > 0)) {
        return 0;
    }
    if (!(dampingFraction > 0)) {
        return std::numeric_limits<double>::infinity();  // undamped: it never settles
    }
    double low = 0;
    double high = response;
    // Doubles the bracket until its upper end is within tolerance.
    while (envelope(high) > tolerance) {
        low = high;
        high *= 2;
    }
    for (int step = 0; step < 60; ++step) {
        const double middle = (low + high) / 2;
        (envelope(middle) > tolerance ? low : high) = middle;
    }
    // The upper end is the side known to be within tolerance.
    return high;
}

}  // namespace kestrova

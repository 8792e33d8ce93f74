#pragma once

namespace kestrova {

// A spring carrying a value from where it is to a new target, starting at rest,
// as the interface animates its changes. `response` is the period of the
// undamped spring in seconds; a `dampingFraction` below 1 overshoots a little,
// 1 is critically damped, above 1 creeps in.
struct Spring {
    double response = 0.5;
    double dampingFraction = 0.85;

    // The share of the way covered `seconds` after the start: 0 at the start,
    // tending to 1 (and passing it briefly when under-damped).
    double progress(double seconds) const;
    // From when on the spring stays within `tolerance` of its target.
    double settlingSeconds(double tolerance = 0.001) const;

private:
    // The largest distance from the target the spring can still reach after
    // `seconds`; falls steadily to 0.
    double envelope(double seconds) const;
};

}  // namespace kestrova

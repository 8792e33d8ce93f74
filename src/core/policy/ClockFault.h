#pragma once

#include "foundation/Date.h"
#include "core/policy/Clock.h"

namespace kestrova {

struct SharedState;

// How far the trusted clock may be from the wall clock: told to the user, and, years
// apart, a fault of the clocks themselves.
namespace Clock {

// How close the wall clock must be to the projection to be trusted and re-stamped: the
// two clocks run at one rate, so only a step of the wall clock parts them. A larger drift,
// even one under `tolerance`, is not trusted, or small moves would add up to hours.
inline constexpr double agreement = 5;
// Clocks this far apart mean one of them is broken or faked (a boot clock moved years on
// in a time namespace): the trusted now is then the earlier of the two, and nothing is
// recorded at it.
inline constexpr double faultSpan = 365.0 * 86400;

// Whether the drift is large enough to tell the user about (over `tolerance`).
bool noticeable(const Reading& reading);

// Whether the wall clock and the state's mark projected along the boot clock are years
// apart.
bool faulted(const SharedState& state, Date wall, double uptime);

}  // namespace Clock

}  // namespace kestrova

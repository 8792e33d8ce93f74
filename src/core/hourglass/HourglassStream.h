#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/hourglass/SandGrain.h"

namespace kestrova::HourglassStream {

// The grains falling from `top` to `landing` and splashing there at animation
// time `phase`. Nothing is kept between calls: every random value is a hash of
// the grain's index, so the same phase always yields the same grains.
// surface(x) is the height of the pile's surface at x.
std::vector<SandGrain> grains(double phase, double top, double landing,
                              const std::function<double(double)>& surface);

// Time to fall from top to landing.
double fallTime(double top, double landing);

// The stream's random value of slot n for grain k, in [0, 1).
double unit(std::int64_t k, std::uint64_t n);

}  // namespace kestrova::HourglassStream

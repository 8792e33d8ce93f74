#pragma once

#include <array>
#include <cstdint>

namespace kestrova::app {

// The budget slider's track, without a widget: 5 to 240 minutes in steps of 5, the four
// stretches between the knots 5, 30, 60, 120 and 240 each taking a quarter of the track,
// so short budgets get the finer steps.
namespace BudgetScale {

inline constexpr std::array<std::int64_t, 5> knots{5, 30, 60, 120, 240};
inline constexpr std::int64_t minimum = 5;
inline constexpr std::int64_t maximum = 240;
inline constexpr std::int64_t step = 5;

// Where a value sits along the usable track, 0 to 1; values beyond the ends sit at them.
double fraction(std::int64_t minutes);
// The value at a place along the usable track: a multiple of 5 from 5 to 240.
std::int64_t value(double fraction);

// The track's usable width: the knob travels over the width less its own diameter.
double usableWidth(double width, double knob);
// The knob's leading offset for a value.
double knobOffset(std::int64_t minutes, double width, double knob);
// The value under the pointer at `x`, the knob's centre following it.
std::int64_t valueAt(double x, double width, double knob);

// The keyboard's moves. Each lands on the track, so a value beyond either end (no
// budget, or none at all) takes its first press to the nearest end.
// One step of 5 up or down.
std::int64_t stepped(std::int64_t minutes, int direction);
// To the next knot up or down.
std::int64_t paged(std::int64_t minutes, int direction);

}  // namespace BudgetScale

}  // namespace kestrova::app

#pragma once

#include <optional>
#include <string>

#include "core/model/Half.h"

namespace kestrova {

// The switch between the two halves of the application.
namespace HalfSwitch {

inline constexpr double pillOpacity = 0.14;  // of white, behind the selected half
inline constexpr double spacing = 2;
inline constexpr double padding = 3;          // around the row, on the glass
inline constexpr double verticalPadding = 6;  // above and below each title
inline constexpr double titleSize = 12.5;

std::string title(Half half);
// The value to write when `pressed` is pressed while `bound` is selected; none when
// it is already selected.
std::optional<Half> press(Half bound, Half pressed);

}  // namespace HalfSwitch

}  // namespace kestrova

#pragma once

#include <cstdint>

namespace kestrova {

// Whether a change applies at once or waits out the loosening delay.
enum class ChangeClass : std::uint8_t { tightening, loosening };

// What to do with a tier the user picked.
enum class UtilityPlan : std::uint8_t {
    unchanged,  // already in force and nothing waits
    applyNow,
    queue,  // wait as a pending change
};

}  // namespace kestrova

/*
 * Rounds a double into 64 bits without an out-of-range cast, which C++ leaves undefined; NaN
 * becomes 0.
 */
#include "core/model/Saturating.h"

#include <cmath>

namespace kestrova::Saturating {

std::int64_t roundedInteger(double value) {
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (std::isnan(value)) {
        return 0;
    }
    const double rounded = std::round(value);
    // 2^63 is one past the largest value, so equality clamps here, while -2^63 itself fits and
    // passes the next check.
    if (rounded >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (rounded < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return std::int64_t(rounded);
}

}  // namespace kestrova::Saturating

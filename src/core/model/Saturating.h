#pragma once

#include <cstdint>
#include <limits>

namespace kestrova::Saturating {

// Stored counts and hours are any 64-bit integer; arithmetic on them stops at the
// limits instead of wrapping.
constexpr std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

constexpr std::int64_t multiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        return (a < 0) == (b < 0) ? std::numeric_limits<std::int64_t>::max()
                                  : std::numeric_limits<std::int64_t>::min();
    }
    return product;
}

// A finite or infinite double rounded half away from zero, clamped into 64 bits.
std::int64_t roundedInteger(double value);

}  // namespace kestrova::Saturating

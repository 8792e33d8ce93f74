/*
 * Computes the grains in view at one moment of the animation. The phase gives a range of grain
 * indices, and each index gets a birth time and so an age, which places it in the fall or in a
 * splash after landing. Everything follows from hashes and closed formulas, not from an earlier
 * frame, so frames may be skipped or repeated. The per-thread cache in swayOf only saves work.
 */
#include "core/hourglass/HourglassStream.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrova::HourglassStream {

namespace {

constexpr double birthRate = 34;  // grains per second
constexpr double splashSeconds = 0.42;

// A grain's sideways drift. The clock counts from 2001, and the sine of so large an angle
// costs a slow reduction; a grain falls for some frames, so its drift is kept for them.
double swayOf(std::int64_t k, double birth) {
    struct Kept {
        std::int64_t k = 0;
        double birth = 0;
        double sway = 0;
        bool made = false;
    };
    thread_local std::array<Kept, 128> kept;
    Kept& slot = kept[std::size_t(k) % kept.size()];
    // Grains 128 apart share a slot, so both index and birth must match; otherwise the slot is
    // recomputed.
    if (!slot.made || slot.k != k || slot.birth != birth) {
        slot = {k, birth, 0.35 * std::sin(2.1 * birth) + 0.2 * std::sin(5.3 * birth), true};
    }
    return slot.sway;
}

}  // namespace

double unit(std::int64_t k, std::uint64_t n) {
    constexpr std::uint64_t gamma = 0x9E3779B97F4A7C15ULL;
    constexpr std::uint64_t mu1 = 0xBF58476D1CE4E5B9ULL;
    constexpr std::uint64_t mu2 = 0x94D049BB133111EBULL;
    std::uint64_t z = static_cast<std::uint64_t>(k) * gamma + n * mu1;
    z = (z ^ (z >> 30)) * mu1;
    z = (z ^ (z >> 27)) * mu2;
    z = z ^ (z >> 31);
    // Keeps the top 53 bits, which a double holds exactly, so the quotient stays below 1.
    return double(z >> 11) / 9007199254740992.0;  // 2^53
}

double fallTime(double top, double landing) {
    const double drop = landing - top > 0 ? landing - top : 0;
    // Solves drop = 16t + 75t², the motion used in grains, for t. A drop of 91 gives (166 - 16) /
    // 150 = 1.
    return (std::sqrt(drop * 300 + 256) - 16) / 150;
}

std::vector<SandGrain> grains(double phase, double top, double landing,
                              const std::function<double(double)>& surface) {
    const double fall = fallTime(top, landing);
    std::vector<SandGrain> result;
    if (!(fall > 0.01)) {
        return result;
    }
    // One index more on each side allows for the truncation and the birth jitter; the age test
    // below discards the surplus.
    const auto first =
        static_cast<std::int64_t>(std::trunc((phase - fall - splashSeconds) * birthRate)) - 1;
    const auto last = static_cast<std::int64_t>(std::trunc(phase * birthRate)) + 1;
    for (std::int64_t k = first; k <= last; ++k) {
        // The jitter is at most 0.225 of the spacing either way, so grains keep their order.
        const double birth = (double(k) + 0.45 * (unit(k, 0) - 0.5)) / birthRate;
        const double age = phase - birth;
        if (!(age >= 0 && age < fall + splashSeconds)) {
            continue;
        }
        const double sway = swayOf(k, birth);
        const double side = 2 * unit(k, 1) - 1;
        if (age < fall) {
            // The spread grows from 1 to 1.9 over the fall, so a grain lands exactly where its
            // splash starts, at x0.
            result.push_back({60 + sway + side * (0.9 * age / fall + 1),
                              top + 16 * age + 75 * age * age, 1.05 + 0.5 * unit(k, 2),
                              0.011 * (16 + 150 * age), 0.8 + 0.2 * unit(k, 3)});
            continue;
        }
        // About four in ten landed grains splash.
        if (!(unit(k, 4) < 0.4)) {
            continue;
        }
        const double tau = age - fall;
        const double x0 = 60 + sway + 1.9 * side;
        const double alpha = 1 - tau / splashSeconds;
        auto splash = [&](double direction, std::uint64_t speedSlot, std::uint64_t riseSlot,
                          std::uint64_t radiusSlot) {
            const double x = x0 + direction * (8 + 14 * unit(k, speedSlot)) * tau;
            const double free = landing - (18 + 18 * unit(k, riseSlot)) * tau + 75 * tau * tau;
            const double s = surface(x);
            // y grows downwards, so the minimum keeps a splash grain 0.8 above the pile, or above
            // the floor at 144 where there is no pile.
            const double y = s < 144 ? std::min(s - 0.8, free) : std::min(free, 143.2);
            result.push_back({x, y, 0.85 + 0.45 * unit(k, radiusSlot), 0, alpha});
        };
        // Each side reads its own hash slots; shared slots would make the two grains mirror
        // images.
        splash(-1, 5, 7, 9);
        splash(+1, 6, 8, 10);
    }
    return result;
}

}  // namespace kestrova::HourglassStream

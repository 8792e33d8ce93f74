/*
 * Checks the falling sand stream, whose grains depend only on the phase, the top and landing
 * heights and the surface they splash on. fallTime tells how long a grain is in the air, unit
 * gives repeatable random values, and grains returns what is drawn at one phase: falling grains
 * have a positive stretch, splash grains have none.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/hourglass/HourglassStream.h"

namespace kestrova {
namespace {
namespace hourglassstreamtest {

namespace S = HourglassStream;

// Surface y of a rounded heap. The apex at x 60 is 102 because the root there is exactly 3.5, and
// y grows towards the sides: at x 72 the root is 12.5, so 0.62 * 9 gives 107.58.
double cone(double x) {
    return 102 + 0.62 * (std::sqrt((x - 60) * (x - 60) + 12.25) - 3.5);
}

TEST(HourglassStream, FallTimes) {
    // The times solve distance = 16 * t + 75 * t * t, so a fall of 22 takes 0.445 s.
    const struct {
        double top;
        double landing;
        double expected;
    } cases[] = {
        {80, 102, 0.445},
        {80, 143.5, 0.8196},
        {80, 80, 0},
        {80, 70, 0},  // a landing above the top falls no distance
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(S::fallTime(c.top, c.landing), c.expected, 5e-4) << c.landing;
    }
}

TEST(HourglassStream, TooShortAFallHasNoGrains) {
    // A fall of 0.1675 lasts 0.01 s; the boundary itself is at the mercy of rounding.
    EXPECT_TRUE(S::grains(5, 80, 80.167, cone).empty());
    EXPECT_TRUE(S::grains(5, 80, 60, cone).empty());
    EXPECT_FALSE(S::grains(5, 80, 80.168, cone).empty());
}

TEST(HourglassStream, RandomValuesAreSplitMix64) {
    // Word 0 hashes to 0; word gamma is SplitMix64's first output from seed 0.
    EXPECT_EQ(S::unit(0, 0), 0);
    // The shift keeps the top 53 bits, which a double holds exactly, and the divisor is 2 to the
    // power 53, so the result stays below 1.
    EXPECT_EQ(S::unit(1, 0), double(0xE220A8397B1DCDAFULL >> 11) / 9007199254740992.0);
    for (std::int64_t k : {-7, 0, 1, 1000000}) {
        for (std::uint64_t n = 0; n <= 10; ++n) {
            const double u = S::unit(k, n);
            EXPECT_GE(u, 0);
            EXPECT_LT(u, 1);
        }
    }
}

TEST(HourglassStream, SameSeedSameGrains) {
    for (double phase : {0.0, 2.75, 1234.5678, 7.9e8}) {
        const auto first = S::grains(phase, 80, 101.5, cone);
        // Two empty lists would also be equal, so there must be grains to compare.
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first, S::grains(phase, 80, 101.5, cone)) << phase;
    }
}

TEST(HourglassStream, GrainsStayInTheirBands) {
    const double landing = 101.5;
    const double fall = S::fallTime(80, landing);
    for (double phase = 10; phase < 12; phase += 0.05) {
        for (const SandGrain& g : S::grains(phase, 80, landing, cone)) {
            if (g.stretch > 0) {  // falling
                EXPECT_GE(g.y, 80);
                EXPECT_LE(g.y, landing + 1e-9);
                EXPECT_GE(g.alpha, 0.8);
                EXPECT_LE(g.alpha, 1);
                EXPECT_GE(g.radius, 1.05);
                EXPECT_LT(g.radius, 1.55);
                EXPECT_NEAR(std::abs(g.x - 60), 1.5, 1.6);
                // 16 + 150 * fall is the speed at landing, the highest a falling grain reaches.
                EXPECT_LE(g.stretch, 0.011 * (16 + 150 * fall) + 1e-9);
            } else {  // splash
                // With y growing downwards, this keeps a splash grain at least 0.8 above the
                // surface.
                EXPECT_LE(g.y, cone(g.x) - 0.8 + 1e-9);
                EXPECT_GT(g.alpha, 0);
                EXPECT_LE(g.alpha, 1);
                EXPECT_GE(g.radius, 0.85);
                EXPECT_LT(g.radius, 1.3);
            }
        }
    }
}

TEST(HourglassStream, SplashNeverSinksBelowTheFloor) {
    // A surface at or below the floor: splash grains stop at 143.2.
    auto floor = [](double) { return 150.0; };
    int splashes = 0;
    for (double phase = 0; phase < 3; phase += 0.01) {
        for (const SandGrain& g : S::grains(phase, 80, 143.5, floor)) {
            if (g.stretch == 0) {
                ++splashes;
                EXPECT_LE(g.y, 143.2);
            }
        }
    }
    // Without a single splash the check in the loop would never have run.
    EXPECT_GT(splashes, 0);
}

}  // namespace hourglassstreamtest
}  // namespace
}  // namespace kestrova

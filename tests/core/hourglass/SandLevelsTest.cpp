#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/hourglass/SandLevels.h"

namespace kestrova {
namespace {
namespace sandlevelstest {

TEST(SandLevels, BetweenTwoStatesStaysInTheGlass) {
    const SandLevels full{1, 0};
    const SandLevels half{0.5, 0.5};
    const SandLevels empty{0, 1};
    const struct {
        const char* name;
        SandLevels from;
        SandLevels to;
        double progress;
        SandLevels expected;
    } cases[] = {
        {"start", full, empty, 0, full},
        {"end", full, empty, 1, empty},
        {"a quarter of the way", full, empty, 0.25, {0.75, 0.25}},
        {"back up", empty, half, 0.5, {0.25, 0.75}},
        {"overshoot past a full glass is held at its brim", half, full, 1.2, {1, 0}},
        {"overshoot inside the glass is kept", full, half, 1.1, {0.45, 0.55}},
        {"no change", half, half, 0.3, half},
        {"a progress that is not a number lands", full, half,
         std::numeric_limits<double>::quiet_NaN(), half},
    };
    for (const auto& c : cases) {
        const SandLevels got = SandLevels::between(c.from, c.to, c.progress);
        EXPECT_NEAR(got.sand, c.expected.sand, 1e-12) << c.name;
        EXPECT_NEAR(got.mound, c.expected.mound, 1e-12) << c.name;
    }
}

TEST(SandLevels, AppliedChangesOnlyTheLevels) {
    const HourglassState running = HourglassState::running(0.25, true);
    EXPECT_EQ(SandLevels::of(running), (SandLevels{running.sandLevel, running.moundLevel}));
    const HourglassState drawn = SandLevels{0.6, 0.4}.applied(running);
    HourglassState expected = running;
    expected.sandLevel = 0.6;
    expected.moundLevel = 0.4;
    EXPECT_EQ(drawn, expected);
    // The spring the levels pour on settles well inside a second.
    EXPECT_NEAR(SandLevels::spring.settlingSeconds(), 0.7067155836738046, 1e-9);
}

TEST(SandLevels, MovedMeasuresHowFarTheBodiesCanShift) {
    const SandLevels half{0.5, 0.5};
    EXPECT_EQ(SandLevels::moved(half, half), 0);
    // A second of an hour's window shifts the sand by a few hundredths of a unit; a
    // quarter of the glass by tens of units.
    const double second = SandLevels::moved(half, {0.5 - 1.0 / 3600, 0.5 + 1.0 / 3600});
    EXPECT_GT(second, 0);
    EXPECT_LT(second, 0.1);
    EXPECT_GT(SandLevels::moved(half, {0.25, 0.75}), 10);
    EXPECT_EQ(SandLevels::moved(half, {0.5, 0.5 + 1e-3}), SandLevels::moved({0.5, 0.5 + 1e-3}, half));
    // A body that shows on one side only is a move no threshold passes.
    EXPECT_TRUE(std::isinf(SandLevels::moved({0.0025, 0.5}, {0.0015, 0.5})));
    EXPECT_TRUE(std::isinf(SandLevels::moved({0.5, 0.001}, {0.5, 0.003})));
}

}  // namespace sandlevelstest
}  // namespace
}  // namespace kestrova

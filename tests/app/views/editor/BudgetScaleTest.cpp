// The budget slider's track: where values sit, which values places give, the keyboard's
// moves and where the knots are labelled.
#include <gtest/gtest.h>

#include "app/views/editor/BudgetScale.h"

namespace kestrova::app {
namespace {
namespace budgetscaletest {

TEST(BudgetScaleTest, FractionsOfValues) {
    const std::vector<std::pair<std::int64_t, double>> cases = {
        {5, 0},
        {10, 0.05},
        {30, 0.25},
        {31, 0.25 + 1.0 / 120},
        {45, 0.375},
        {60, 0.5},
        {61, 0.5 + 1.0 / 240},
        {90, 0.625},
        {120, 0.75},
        {121, 0.75 + 1.0 / 480},
        {180, 0.875},
        {240, 1},
        {1440, 1},
        {0, 0},
        {-3, 0},
    };
    for (const auto& [minutes, fraction] : cases) {
        EXPECT_NEAR(BudgetScale::fraction(minutes), fraction, 1e-9) << minutes;
    }
}

TEST(BudgetScaleTest, ValuesOfFractions) {
    const std::vector<std::pair<double, std::int64_t>> cases = {
        {0.1, 15},  {0.2, 25}, {0.3, 35}, {0.5, 60}, {0.6, 85},   {0.9, 190},
        {1.5, 240}, {-0.2, 5}, {0, 5},    {1, 240},  {0.075, 15},  // a raw 12.5 rounds up, not to
                                                                   // 10
    };
    for (const auto& [fraction, minutes] : cases) {
        EXPECT_EQ(BudgetScale::value(fraction), minutes) << fraction;
    }
}

// Every step from 5 to 240 is reachable and comes back from its own place.
TEST(BudgetScaleTest, EveryStepRoundTrips) {
    for (std::int64_t minutes = 5; minutes <= 240; minutes += 5) {
        EXPECT_EQ(BudgetScale::value(BudgetScale::fraction(minutes)), minutes) << minutes;
    }
}

TEST(BudgetScaleTest, KeyboardMovesLandOnTheTrack) {
    struct Case {
        std::int64_t from;
        std::int64_t stepUp;
        std::int64_t stepDown;
        std::int64_t pageUp;
        std::int64_t pageDown;
    };
    const std::vector<Case> cases = {
        {5, 10, 5, 30, 5},          {30, 35, 25, 60, 5},       {45, 50, 40, 60, 30},
        {32, 35, 30, 60, 30},       {240, 240, 235, 240, 120}, {0, 5, 5, 5, 5},
        {1440, 240, 240, 240, 240},  // no budget: the first press lands at the end
        {120, 125, 115, 240, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(BudgetScale::stepped(c.from, 1), c.stepUp);
        EXPECT_EQ(BudgetScale::stepped(c.from, -1), c.stepDown);
        EXPECT_EQ(BudgetScale::paged(c.from, 1), c.pageUp);
        EXPECT_EQ(BudgetScale::paged(c.from, -1), c.pageDown);
    }
}

// On a 220-point track with a 20-point knob, 200 points are usable.
TEST(BudgetScaleTest, PointerPlacesAndKnobOffsets) {
    const double width = 220;
    const double knob = 20;
    EXPECT_EQ(BudgetScale::usableWidth(width, knob), 200);
    EXPECT_EQ(BudgetScale::usableWidth(10, knob), 1);
    EXPECT_EQ(BudgetScale::knobOffset(30, width, knob), 50);
    EXPECT_EQ(BudgetScale::knobOffset(1440, width, knob), 200);
    EXPECT_EQ(BudgetScale::knobOffset(0, width, knob), 0);
    const std::vector<std::pair<double, std::int64_t>> presses = {
        {0, 5},     {10, 5},    {60, 30}, {110, 60}, {160, 120},
        {210, 240}, {300, 240}, {-40, 5}, {35, 20},
    };
    for (const auto& [x, minutes] : presses) {
        EXPECT_EQ(BudgetScale::valueAt(x, width, knob), minutes) << x;
    }
}

}  // namespace budgetscaletest
}  // namespace
}  // namespace kestrova::app

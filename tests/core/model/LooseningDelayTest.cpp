#include <gtest/gtest.h>

#include <limits>

#include "core/model/Config.h"
#include "core/model/Saturating.h"

namespace kestrova {
namespace {
namespace looseningdelaytest {

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

Config withBase(std::int64_t hours) {
    Config config;
    config.loosenDelayHours = hours;
    return config;
}

Target withTier(std::optional<Utility> level) {
    Target target;
    target.utilityLevel = level;
    return target;
}

TEST(LooseningDelay, TierScalesTheBaseRoundingHalvesAwayFromZero) {
    const struct {
        std::int64_t base;
        std::array<std::int64_t, 4> expected;  // essential, useful, idle, hazard
    } cases[] = {
        {24, {6, 24, 48, 96}},
        {1, {1, 1, 2, 4}},
        {2, {1, 2, 4, 8}},
        {6, {2, 6, 12, 24}},
        {10, {3, 10, 20, 40}},
        {14, {4, 14, 28, 56}},
        {168, {42, 168, 336, 672}},
        {0, {1, 1, 1, 1}},
        {-50, {1, 1, 1, 1}},
        {std::numeric_limits<std::int64_t>::min(), {1, 1, 1, 1}},
        // Stored bases are read as they are; huge ones saturate instead of overflowing.
        {largest, {largest / 4 + 1, largest, largest, largest}},
    };
    for (const auto& c : cases) {
        const Config config = withBase(c.base);
        for (Utility level : Utility::allCases) {
            EXPECT_EQ(config.fullDelayHours(level), c.expected[std::size_t(level.rawValue())])
                << "base " << c.base << ", tier " << level.rawValue();
        }
    }
}

TEST(LooseningDelay, TargetsWithoutATierCountAsUseful) {
    const Config config = withBase(24);
    EXPECT_EQ(config.delayHours(withTier(std::nullopt)), 24);
    EXPECT_EQ(config.delayHours(), 24);
    EXPECT_EQ(config.delayHours(std::optional<Target>()), 24);
    EXPECT_EQ(config.delayHours(withTier(Utility::essential)), 6);
    EXPECT_EQ(config.delayHours(std::optional(withTier(Utility::hazard))), 96);
    EXPECT_EQ(withBase(0).delayHours(), 1);
}

TEST(LooseningDelay, StartingPeriodMakesEveryDelayOneHour) {
    Config config = withBase(24);
    config.isInTrial = true;
    config.targets = {withTier(Utility::hazard), withTier(Utility::essential)};
    for (Utility level : Utility::allCases) {
        EXPECT_EQ(config.delayHours(withTier(level)), 1);
    }
    EXPECT_EQ(config.delayHours(), 1);
    EXPECT_EQ(config.fullDelayHours(Utility::hazard), 96);
    EXPECT_EQ(config.longestDelay(), 3600.0);
}

TEST(LooseningDelay, LongestDelayInSeconds) {
    const struct {
        std::int64_t base;
        std::vector<std::optional<Utility>> tiers;
        double expected;
    } cases[] = {
        {24, {}, 86400.0},
        {24, {Utility::useful, Utility::hazard}, 345600.0},
        {24, {Utility::essential}, 21600.0},
        {24, {std::nullopt, Utility::idle}, 172800.0},
        {0, {}, 3600.0},
        {largest, {Utility::hazard}, double(largest) * 3600.0},
    };
    for (const auto& c : cases) {
        Config config = withBase(c.base);
        for (const auto& tier : c.tiers) {
            config.targets.push_back(withTier(tier));
        }
        EXPECT_EQ(config.longestDelay(), c.expected) << "base " << c.base;
    }
}

TEST(LooseningDelay, SaturatingArithmeticStopsAtTheLimits) {
    constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(Saturating::add(largest, 1), largest);
    EXPECT_EQ(Saturating::add(smallest, -1), smallest);
    EXPECT_EQ(Saturating::add(40, 2), 42);
    EXPECT_EQ(Saturating::multiply(largest / 2, 3), largest);
    EXPECT_EQ(Saturating::multiply(largest / 2, -3), smallest);
    EXPECT_EQ(Saturating::multiply(-4, -3600), 14400);
    EXPECT_EQ(Saturating::roundedInteger(2.5), 3);
    EXPECT_EQ(Saturating::roundedInteger(-2.5), -3);
    EXPECT_EQ(Saturating::roundedInteger(1e300), largest);
    EXPECT_EQ(Saturating::roundedInteger(-1e300), smallest);
}

}  // namespace looseningdelaytest
}  // namespace
}  // namespace kestrova

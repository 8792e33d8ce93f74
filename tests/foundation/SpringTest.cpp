/*
 * Checks a damped spring given as {response, damping fraction}, whose progress runs from 0 at the
 * start towards 1. One test pins progress at chosen moments against closed-form values, the other
 * pins the time after which the spring stays within a tolerance of 1 and then samples progress to
 * confirm it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/Spring.h"

namespace kestrova {
namespace {
namespace springtest {

// Time counts relative to the response: a critical spring gives the same value for 0.5 s at
// response 0.5 as for 0.25 s at response 0.25. Progress is not clamped to 1, since an under-damped
// spring overshoots, here to about 1.0063.
TEST(Spring, ProgressFollowsTheDampedSpring) {
    // Expected values from the closed forms of a unit mass with stiffness
    // (2π / response)² and damping 4π · fraction / response.
    const struct {
        const char* name;
        Spring spring;
        double seconds;
        double expected;
    } cases[] = {
        {"start", {0.5, 0.85}, 0, 0},
        {"before the start", {0.5, 0.85}, -1, 0},
        {"under-damped, early", {0.5, 0.85}, 0.1, 0.38810244578546205},
        {"under-damped, half a response", {0.5, 0.85}, 0.25, 0.89450945319185},
        {"under-damped, at its overshoot", {0.5, 0.85}, 0.4745789978762494, 1.0062876037849584},
        {"shorter response runs faster", {0.25, 0.85}, 0.1, 0.7863691700172661},
        {"critical", {0.5, 1}, 0.5, 0.986399068534425},
        {"critical, scaled", {0.25, 1}, 0.25, 0.986399068534425},
        {"over-damped", {0.5, 2}, 0.3, 0.6076654025210154},
        {"long after", {0.5, 0.85}, 60, 1},
        {"no response is instant", {0, 0.85}, 0, 1},
        {"a response that is not a number is instant",
         {std::numeric_limits<double>::quiet_NaN(), 0.85},
         0.1,
         1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.spring.progress(c.seconds), c.expected, 1e-9) << c.name;
    }
}

// For the first case the envelope is exp(-0.85·4π·t) / sqrt(1 - 0.85²); it falls to 0.001 at
// 7.5487 / 10.681, about 0.7067 s. Halving the response halves that time.
TEST(Spring, SettlesWhereItsEnvelopeDropsBelowTheTolerance) {
    const struct {
        const char* name;
        Spring spring;
        double tolerance;
        double expected;
    } cases[] = {
        {"under-damped", {0.5, 0.85}, 0.001, 0.7067155836738046},
        {"under-damped, looser", {0.5, 0.85}, 0.01, 0.4911462898857376},
        {"under-damped, quicker", {0.25, 0.85}, 0.001, 0.3533577918369023},
        {"critical", {0.5, 1}, 0.001, 0.7347716981942959},
        {"over-damped", {0.5, 2}, 0.001, 2.0736415720425163},
        {"no response", {0, 0.85}, 0.001, 0},
    };
    for (const auto& c : cases) {
        const double settled = c.spring.settlingSeconds(c.tolerance);
        EXPECT_NEAR(settled, c.expected, 1e-9) << c.name;
        // From there on it never strays further than the tolerance.
        for (double t = settled; t < settled + 2; t += 0.001) {
            ASSERT_LE(std::abs(1 - c.spring.progress(t)), c.tolerance) << c.name << " at " << t;
        }
    }
    // Without damping the swing never shrinks, so there is no settling time; a caller must be
    // ready for infinity.
    EXPECT_TRUE(std::isinf(Spring{0.5, 0}.settlingSeconds()));
}

}  // namespace springtest
}  // namespace
}  // namespace kestrova

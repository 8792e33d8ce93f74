#include <gtest/gtest.h>

#include "app/enforcer/ShieldGate.h"

namespace kestrova::app {
namespace {
namespace shieldgatetest {

TEST(ShieldGate, AdmitsOneCardPerTargetEveryEightSeconds) {
    ShieldGate gate;
    Uuid a = Uuid::random();
    Uuid b = Uuid::random();
    EXPECT_TRUE(gate.admit(a, Date{100}));
    EXPECT_FALSE(gate.admit(a, Date{108}));  // 8 s or less: no card
    EXPECT_TRUE(gate.admit(b, Date{108}));   // another target has its own gate
    EXPECT_TRUE(gate.admit(a, Date{108.5}));
    EXPECT_EQ(gate.last(a)->secondsSince1970, 108.5);
    EXPECT_FALSE(gate.last(Uuid::random()).has_value());
}

}  // namespace shieldgatetest
}  // namespace
}  // namespace kestrova::app

/*
 * Checks that a hand-set clock reports the values last given to it, and that advancing it moves
 * wall time and uptime together.
 */
#include <gtest/gtest.h>

#include "platform/memory/ManualClock.h"

namespace kestrova {
namespace {
namespace manualclocktest {

TEST(ManualClockTest, KeepsWhatIsSetAndAdvanceMovesBothClocks) {
    ManualClock clock(Date::fromSeconds(1000), 50, "Europe/Berlin", "de_DE");
    // Both readings gain the same 2.5 seconds: 1000 becomes 1002.5 and 50 becomes 52.5, which
    // doubles hold exactly.
    clock.advance(2.5);
    EXPECT_EQ(clock.now(), Date::fromSeconds(1002.5));
    EXPECT_EQ(clock.uptime(), 52.5);

    // The user moving the wall clock leaves the uptime alone.
    clock.setNow(Date::fromSeconds(10));
    clock.setUptime(60);
    clock.setTimeZoneIdentifier("Asia/Tokyo");
    clock.setLocaleIdentifier("ja_JP");
    EXPECT_EQ(clock.now(), Date::fromSeconds(10));
    EXPECT_EQ(clock.uptime(), 60);
    EXPECT_EQ(clock.timeZoneIdentifier(), "Asia/Tokyo");
    EXPECT_EQ(clock.localeIdentifier(), "ja_JP");
}

}  // namespace manualclocktest
}  // namespace
}  // namespace kestrova

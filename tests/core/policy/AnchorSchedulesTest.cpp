/*
 * Checks how a schedule's minutes of the day become moments in time, above all where the New York
 * clock changes. nextDrop finds the first drop strictly after a moment, for one schedule or a
 * list, and liftDate finds the end that belongs to a given drop. Both must go by the wall clock,
 * because a day is not always 24 hours long.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "core/policy/AnchorSchedules.h"
#include "ScheduleFixtures.h"

namespace kestrova {
namespace {
namespace anchorschedulestest {

using namespace schedule_fixtures;

// 2026-12-13 is a Sunday, 2026-12-14 a Monday. Clocks go forward on 2026-03-08 at 02:00
// and back on 2026-11-01 at 02:00.
TEST(AnchorSchedules, NextDropIsTheNextWallClockReadingOnADayOfTheSet) {
    struct Case {
        const char* name;
        AnchorSchedule schedule;
        Date after;
        std::optional<Date> expected;
    };
    // Minute 150 is 02:30, which does not exist on 2026-03-08, so the drop comes at 03:00 EDT, or
    // 07:00 UTC. Minute 90 is 01:30, which occurs twice on 2026-11-01, at 05:30 and 06:30 UTC.
    // Asked at 05:45 UTC, the second reading is passed over for the next day's, or one day would
    // drop twice.
    const std::vector<Case> cases = {
        {"no days", schedule(1320, Weekdays()), at(2026, 12, 14, 12, 0), std::nullopt},
        {"later today", schedule(1320, Weekdays::everyDay), at(2026, 12, 14, 12, 0),
         at(2026, 12, 14, 22, 0)},
        {"at the drop itself: the next one", schedule(1320, Weekdays::everyDay),
         at(2026, 12, 14, 22, 0), at(2026, 12, 15, 22, 0)},
        {"same weekday after its minute: a week later", schedule(540, Weekdays::monday),
         at(2026, 12, 14, 10, 0), at(2026, 12, 21, 9, 0)},
        {"next day of the set", schedule(0, Weekdays::weekend), at(2026, 12, 14, 10, 0),
         at(2026, 12, 19, 0, 0)},
        // Start of day plus 540 minutes would read 10:00 on this day.
        {"day the clock goes forward", schedule(540, Weekdays::everyDay), at(2026, 3, 8, 0, 30),
         utc("2026-03-08T13:00:00Z")},
        {"skipped time moves to the next existing minute", schedule(150, Weekdays::everyDay),
         at(2026, 3, 8, 0, 30), utc("2026-03-08T07:00:00Z")},
        {"repeated time: the first", schedule(90, Weekdays::everyDay), at(2026, 11, 1, 0, 30),
         utc("2026-11-01T05:30:00Z")},
        {"repeated time, asked after the first", schedule(90, Weekdays::everyDay),
         utc("2026-11-01T05:45:00Z"), utc("2026-11-02T06:30:00Z")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnchorSchedules::nextDrop(c.schedule, c.after, newYork), c.expected);
    }

    const Date after = at(2026, 12, 14, 12, 0);
    EXPECT_EQ(AnchorSchedules::nextDrop(std::vector<AnchorSchedule>{}, after, newYork),
              std::nullopt);
    // A list gives its earliest drop: 13:00 on Monday beats 22:00 although it stands last, and the
    // schedule without days adds nothing.
    const std::vector<AnchorSchedule> mixed = {schedule(1320, Weekdays::everyDay),
                                               schedule(600, Weekdays()),
                                               schedule(780, Weekdays::monday)};
    EXPECT_EQ(AnchorSchedules::nextDrop(mixed, after, newYork), at(2026, 12, 14, 13, 0));
}

TEST(AnchorSchedules, LiftDateIsTheNextLiftTimeAfterTheDrop) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> lift;
        Date drop;
        std::optional<Date> expected;
    };
    const std::vector<Case> cases = {
        {"until the tag", std::nullopt, at(2026, 12, 14, 22, 0), std::nullopt},
        {"overnight", 360, at(2026, 12, 14, 22, 0), at(2026, 12, 15, 6, 0)},
        {"same day", 1020, at(2026, 12, 14, 9, 0), at(2026, 12, 14, 17, 0)},
        {"equal minute: a day later", 1320, at(2026, 12, 14, 22, 0), at(2026, 12, 15, 22, 0)},
        // Start of day plus 360 minutes would read 07:00 on this day.
        {"into the day the clock goes forward", 360, at(2026, 3, 7, 22, 0),
         utc("2026-03-08T10:00:00Z")},
        {"into the day the clock goes back", 360, at(2026, 10, 31, 22, 0),
         utc("2026-11-01T11:00:00Z")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drop minute is taken from the drop itself, so 22:00 gives 1320 and the equal-minute
        // case really has lift and drop at the same reading. The hold has no fixed length: 22:00
        // to 06:00 lasts 7 hours into 2026-03-08 and 9 into 2026-11-01.
        const AnchorSchedule s = schedule(newYork.minuteOfDay(c.drop), Weekdays::everyDay, c.lift);
        EXPECT_EQ(AnchorSchedules::liftDate(s, c.drop, newYork), c.expected);
    }
}

}  // namespace anchorschedulestest
}  // namespace
}  // namespace kestrova

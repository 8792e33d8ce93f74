#pragma once

#include <cstdint>

namespace kestrova::app {

// A wall-clock hour and minute with no date attached: what a time field shows and
// edits. Reading and writing never pass through a day, so a day on which the clock
// changes shows and stores the same hour and minute as any other.
struct TimeOfDay {
    int hour = 0;    // 0 ... 23
    int minute = 0;  // 0 ... 59

    // The reading of a minute of the day, wrapped into the day: 0 and 1440 both read
    // as midnight, 00:00.
    static TimeOfDay of(std::int64_t minuteOfDay);
    // The minute of the day this reading stores. Midnight is the end of the day (1440)
    // when `allowsMidnight`, else its start (0).
    std::int64_t minuteOfDay(bool allowsMidnight) const;

    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

}  // namespace kestrova::app

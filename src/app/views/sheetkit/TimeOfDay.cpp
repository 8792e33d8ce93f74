/*
 * Converts between a minute count and a wall-clock hour and minute.
 */
#include "app/views/sheetkit/TimeOfDay.h"

namespace kestrova::app {

namespace {
constexpr std::int64_t minutesPerDay = 1440;
}

TimeOfDay TimeOfDay::of(std::int64_t minuteOfDay) {
    // The remainder keeps its sign, hence the second step: -30 becomes 1410, read as 23:30, and
    // 1440 becomes 0.
    const std::int64_t wrapped = (minuteOfDay % minutesPerDay + minutesPerDay) % minutesPerDay;
    return {int(wrapped / 60), int(wrapped % 60)};
}

std::int64_t TimeOfDay::minuteOfDay(bool allowsMidnight) const {
    const std::int64_t total = std::int64_t(hour) * 60 + minute;
    return total == 0 && allowsMidnight ? minutesPerDay : total;
}

}  // namespace kestrova::app

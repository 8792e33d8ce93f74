#pragma once

#include <cstdint>
#include <optional>

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "core/model/AnchorSchedule.h"

// Moments and schedules in New York, shared by the schedule tests.
namespace kestrova::schedule_fixtures {

inline const Calendar newYork("America/New_York", "en_US");

// A wall-clock reading in New York (the first one when it repeats).
inline Date at(int year, int month, int day, int hour, int minute) {
    return *newYork.date({year, month, day, hour, minute, 0, 0});
}
inline Date utc(const char* text) {
    return *Iso8601::parse(text);
}

inline AnchorSchedule schedule(std::int64_t minute, Weekdays days,
                               std::optional<std::int64_t> lift = std::nullopt) {
    return {Uuid{}, minute, days, lift};
}

}  // namespace kestrova::schedule_fixtures

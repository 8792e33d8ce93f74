#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/Date.h"
#include "core/model/AnchorSchedule.h"

namespace kestrova {

class Calendar;

// When Anchor schedules drop and lift. Times are wall-clock readings: a drop at 09:00
// happens when the clock reads 09:00, also on a day whose clock changes. A time the day
// skips moves to the next minute that exists; a repeated time counts at its first
// occurrence.
namespace AnchorSchedules {

// The moment of `day`'s date at which the clock reads `minuteOfDay` (0 ... 1439).
Date moment(Date day, std::int64_t minuteOfDay, const Calendar& calendar);

// The schedule's next drop strictly after `after`; none when it has no days.
std::optional<Date> nextDrop(const AnchorSchedule& schedule, Date after, const Calendar& calendar);
// The earliest next drop of the list.
std::optional<Date> nextDrop(const std::vector<AnchorSchedule>& schedules, Date after,
                             const Calendar& calendar);

// When a drop made at `drop` lifts: the next lift time after it (the same day, or the
// following one for a lift at or before the drop's time); none when held until the tag.
std::optional<Date> liftDate(const AnchorSchedule& schedule, Date drop, const Calendar& calendar);

// Whether the schedule has a drop exactly at `due`.
bool dropsAt(const AnchorSchedule& schedule, Date due, const Calendar& calendar);

}  // namespace AnchorSchedules

}  // namespace kestrova

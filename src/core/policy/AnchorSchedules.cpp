/*
 * Converts schedule minutes and weekdays into moments through the calendar. One function turns a
 * day and a minute into a moment, and the searches for the next drop, the lift and an exact drop
 * all rely on it, so their results can be compared for equality.
 */
#include "core/policy/AnchorSchedules.h"

#include "foundation/Calendar.h"

namespace kestrova::AnchorSchedules {

namespace {

constexpr std::int64_t minutesPerDay = 1440;

}  // namespace

Date moment(Date day, std::int64_t minuteOfDay, const Calendar& calendar) {
    const Date start = calendar.startOfDay(day);
    // A minute outside the day is no clock reading, so it is counted as elapsed time: 1500 gives
    // 25 hours after the day's start.
    if (minuteOfDay < 0 || minuteOfDay >= minutesPerDay) {
        return start.adding(double(minuteOfDay) * 60);
    }
    // A second before the day starts, so the day's own reading is the next one.
    const auto reading =
        calendar.nextDate(start.adding(-1), int(minuteOfDay / 60), int(minuteOfDay % 60));
    // When the calendar finds no such reading, the day's start is used.
    return reading.value_or(start);
}

std::optional<Date> nextDrop(const AnchorSchedule& schedule, Date after, const Calendar& calendar) {
    if (schedule.days.isEmpty()) {
        return std::nullopt;
    }
    // Eight days, so the same weekday a week later is reached.
    for (int offset = 0; offset <= 7; ++offset) {
        const Date day = calendar.addingDays(offset, after);
        if (!schedule.days.contains(calendar.weekday(day))) {
            continue;
        }
        const Date candidate = moment(day, schedule.minuteOfDay, calendar);
        // Today's drop may be over. For a Monday 09:00 schedule asked on Monday at 10:00, offset 0
        // fails here and offset 7 gives the next Monday.
        if (candidate > after) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<Date> nextDrop(const std::vector<AnchorSchedule>& schedules, Date after,
                             const Calendar& calendar) {
    std::optional<Date> earliest;
    for (const AnchorSchedule& schedule : schedules) {
        const auto drop = nextDrop(schedule, after, calendar);
        // Schedules without a next drop do not compete; an empty list gives none.
        if (drop && (!earliest || *drop < *earliest)) {
            earliest = drop;
        }
    }
    return earliest;
}

std::optional<Date> liftDate(const AnchorSchedule& schedule, Date drop, const Calendar& calendar) {
    if (!schedule.liftMinuteOfDay) {
        return std::nullopt;
    }
    const Date sameDay = moment(drop, *schedule.liftMinuteOfDay, calendar);
    // A 22:00 drop with a 06:00 lift finds 06:00 of the same day already past, so it lifts at
    // 06:00 the next day. A lift at the very moment of the drop also moves on a day.
    if (sameDay > drop) {
        return sameDay;
    }
    return moment(calendar.addingDays(1, drop), *schedule.liftMinuteOfDay, calendar);
}

bool dropsAt(const AnchorSchedule& schedule, Date due, const Calendar& calendar) {
    // A late-evening time that a clock change skips lands on the next day's date.
    for (const Date day : {due, calendar.addingDays(-1, due)}) {
        // The weekday tested is that of the day the schedule names, which can be the day before
        // the date of `due`.
        if (schedule.days.contains(calendar.weekday(day)) &&
            moment(day, schedule.minuteOfDay, calendar) == due) {
            return true;
        }
    }
    return false;
}

}  // namespace kestrova::AnchorSchedules

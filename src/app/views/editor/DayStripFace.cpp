/*
 * Works out what a strip of weekdays shows, and what a press does to its set, without any widget
 * or stored state. make() fills one chip per day in the calendar's order and then picks the
 * summary; pressed() returns the new set and leaves storing it to the caller.
 */
#include "app/views/editor/DayStripFace.h"

#include "foundation/Calendar.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app {

DayStripFace DayStripFace::make(Weekdays days, Weekdays locked,
                                const std::optional<std::string>& placeholder,
                                const Calendar& calendar) {
    DayStripFace face;
    const auto order = Weekdays::ordered(calendar);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int weekday = order[i];
        Chip& chip = face.chips[i];
        chip.weekday = weekday;
        chip.symbol = TimeFormat::weekdayInitial(weekday, calendar);
        chip.name = TimeFormat::weekdaySymbol(weekday, false, calendar);
        chip.isSelected = days.contains(weekday);
        chip.isEnabled = !locked.contains(weekday);
        // Locked wins over chosen in the look, while isSelected still tells whether a locked day
        // is in the set.
        chip.look = !chip.isEnabled   ? ChipLook::locked
                    : chip.isSelected ? ChipLook::chosen
                                      : ChipLook::off;
    }
    if (!days.isEmpty()) {
        face.summary = TimeFormat::days(days, calendar);
    } else if (placeholder) {
        face.summary = *placeholder;
    } else {
        face.summary = "No days";
        face.summaryTone = Tone::ember;
    }
    return face;
}

Weekdays DayStripFace::pressed(Weekdays days, Weekdays locked, int weekday) {
    const Weekdays day = Weekdays::weekday(weekday);
    // A number that yields no day is refused like a locked one; the set returned unchanged is how
    // the caller sees that nothing switched.
    if (!day.isEmpty() && !locked.contains(day)) {
        days.toggle(weekday);
    }
    return days;
}

}  // namespace kestrova::app

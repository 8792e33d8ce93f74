#pragma once

#include <optional>
#include <string>

#include "foundation/Date.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {

class Calendar;

// What a target's status chip shows: the colour of its glass and text, and the text,
// if any, beside the glass.
struct StatusChipFace {
    // Palette colours the chip takes.
    enum class Tone { moss, ember, pending, muted };

    Tone tone = Tone::muted;
    std::optional<std::string> text;  // absent: the glass alone

    // Weekday names count their days from `now`, the moment the status was worked out
    // at: the days of a next opening are counted from the same moment.
    static StatusChipFace of(const TargetStatus& status, bool allDay, Date now,
                             const Calendar& calendar);
    static Tone toneOf(const TargetStatus& status);

    friend bool operator==(const StatusChipFace&, const StatusChipFace&) = default;
};

}  // namespace kestrova

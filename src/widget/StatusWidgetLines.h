#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "core/hourglass/HourglassState.h"
#include "core/widget/StatusEntry.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::widget {

// Everything the status widget shows for one entry: texts, their colours and the
// hourglass figure. Worked out from the entry alone, in the calendar given.
struct StatusWidgetLines {
    // Palette colours the lines take.
    enum class Tone { amber, moss, muted };

    std::string eyebrow;
    Tone eyebrowTone = Tone::amber;
    std::string name;  // at most two lines
    // The big line: a countdown to `countdownTo` while open, else this text, if any.
    std::optional<Date> countdownTo;
    std::optional<std::string> bigText;
    std::optional<std::string> detail;  // one line
    std::optional<std::string> allDayFooter;
    std::optional<std::string> pendingFooter;
    HourglassState hourglass;

    static StatusWidgetLines of(const StatusEntry& entry, const Calendar& calendar);

    // The big line as it reads at wall-clock moment `now`; none when there is none.
    std::optional<std::string> big(Date now) const;

    // When the next opening at `moment` reads against the day of `from`: the time
    // today, "tmrw " and the time tomorrow, else the weekday and the time.
    static std::string nextText(Date moment, Date from, const Calendar& calendar);

    friend bool operator==(const StatusWidgetLines&, const StatusWidgetLines&) = default;
};

}  // namespace kestrova::widget

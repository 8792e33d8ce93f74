#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "core/hourglass/HourglassState.h"
#include "core/model/SharedState.h"
#include "core/policy/Record.h"
#include "core/policy/UsageHistory.h"
#include "ports/SystemClock.h"

namespace kestrova::app {

// What the tray shows, worked out from the stored state on a copy (never saved).
struct TrayLines {
    struct Row {
        std::string text;  // "<name>: <status>"
        HourglassState figure;
    };
    HourglassState figure;  // of the whole configuration, levels rounded for the icon
    std::string label;      // the icon's accessible name
    std::optional<std::string> countdown;  // "<time> left" while something is open until a moment
    std::optional<std::string> behind;     // while the enforcement pass has not completed for a while
    std::vector<Row> rows;                 // in the stored order of the targets
    bool hasTargets = false;
    // The last seven days, oldest first, today last; empty when they held nothing shut.
    std::vector<Record::DayBar> bars;
    std::vector<std::string> letters;  // each bar's one-letter weekday
    std::string trendTotal;            // the line under the bars

    // The trusted now and the clock's zone and locale the lines were worked out for, and
    // the first moment the icon part can differ while the state stays as it was; none
    // when it may differ any second.
    Date at;
    std::string zone;
    std::string locale;
    std::optional<Date> holdsUntil;

    // The icon's part only (figure, label, countdown, hasTargets): what the tray reads
    // every second, without the rows and the week that only the open menu shows.
    static TrayLines glance(const SharedState& state, const SystemClock& clock,
                            const Calendar& calendar);
    // Whether the icon part still reads as a fresh glance would now, the state unchanged.
    bool holds(const SharedState& state, const SystemClock& clock) const;
    // `measured` is the enforcer's usage history, the source of the minutes used.
    static TrayLines of(const SharedState& state, const SystemClock& clock,
                        const Calendar& calendar, const UsageHistory& measured);
    static std::string totalLine(const std::vector<Record::DayBar>& bars,
                                  std::int64_t usedMinutes);
    // A level to the nearest 1/40, so running sand redraws the icon only every 2.5 %.
    static double rounded(double level);
};

}  // namespace kestrova::app

#include "app/shell/TrayLines.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/policy/Clock.h"
#include "core/policy/Policy.h"
#include "core/policy/Summary.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app {

double TrayLines::rounded(double level) {
    return std::round(level * 40) / 40;
}

std::string TrayLines::totalLine(const std::vector<Record::DayBar>& bars,
                                  std::int64_t usedMinutes) {
    std::int64_t held = 0;
    for (const auto& bar : bars) {
        held += bar.shieldedMinutes;
    }
    std::string line = held < 1 ? "Nothing held shut" : TimeFormat::budget(held) + " in seven days";
    if (usedMinutes >= 1) {
        line += " · " + TimeFormat::budget(usedMinutes) + " used";
    }
    return line;
}

namespace {

struct Moment {
    Date now;
    Clock::ZoneReading zone;

    static Moment of(const SharedState& state, const SystemClock& clock) {
        const Date now = Clock::read(state, clock.now(), clock.uptime()).now;
        return {now, Clock::zone(state, now, clock.timeZoneIdentifier())};
    }
};

TrayLines glanceAt(const SharedState& state, const Moment& at, const Calendar& calendar) {
    const Date now = at.now;
    // A copy only to land what is due: most seconds nothing is.
    std::optional<SharedState> landed;
    if (Policy::hasDuePending(state, now)) {
        landed = state;
        Policy::applyDuePending(*landed, now, calendar);
    }
    const SharedState& seen = landed ? *landed : state;
    const auto statuses = Policy::statuses(seen.config, seen.runtime, now, at.zone, calendar);
    const auto summary = Policy::summary(seen, seen.config, now, calendar, statuses);

    TrayLines lines;
    lines.hasTargets = !state.config.targets.empty();
    lines.figure = HourglassState::of(summary, now, calendar);
    lines.figure.sandLevel = TrayLines::rounded(lines.figure.sandLevel);
    lines.figure.moundLevel = TrayLines::rounded(lines.figure.moundLevel);
    const bool open = summary.openUntil || !summary.allDayNames.empty();
    lines.label = open ? "Kestrova, something is open" : "Kestrova";
    if (summary.openUntil) {
        lines.countdown = TimeFormat::countdown(now, *summary.openUntil) + " left";
    }
    return lines;
}

}  // namespace

TrayLines TrayLines::glance(const SharedState& state, const SystemClock& clock,
                            const Calendar& calendar) {
    return glanceAt(state, Moment::of(state, clock), calendar);
}

TrayLines TrayLines::of(const SharedState& state, const SystemClock& clock,
                        const Calendar& calendar, const UsageHistory& measured) {
    const Moment at = Moment::of(state, clock);
    const Date now = at.now;
    const Clock::ZoneReading& zone = at.zone;
    TrayLines lines = glanceAt(state, at, calendar);
    // The rows read the state as stored: a change due now shows once it has landed.
    const auto stored = Policy::statuses(state.config, state.runtime, now, zone, calendar);
    for (const auto& target : state.config.targets) {
        const auto found = stored.find(target.id);
        if (found == stored.end()) {
            continue;
        }
        lines.rows.push_back(
            {target.displayName() + ": " + TimeFormat::status(found->second, now, calendar),
             HourglassState::of(target, found->second, state.runtime, now, calendar)});
    }
    auto week = Record::week(state.runtime.days, now, calendar);
    const bool heldAnything = std::any_of(week.begin(), week.end(), [](const auto& bar) {
        return bar.shieldedMinutes >= 1;
    });
    if (heldAnything) {
        lines.trendTotal = totalLine(week, measured.minutes(7, now, calendar));
        for (const auto& bar : week) {
            lines.letters.push_back(TimeFormat::weekdayInitial(bar.weekday, calendar));
        }
        lines.bars = std::move(week);
    }
    return lines;
}

}  // namespace kestrova::app

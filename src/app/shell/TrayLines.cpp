#include "app/shell/TrayLines.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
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

Date trustedNow(const SharedState& state, const SystemClock& clock) {
    return Clock::read(state, clock.now(), clock.uptime()).now;
}

struct Moment {
    Date now;
    Clock::ZoneReading zone;
    std::string zoneName;
    std::string locale;

    static Moment of(const SharedState& state, const SystemClock& clock) {
        const Date now = trustedNow(state, clock);
        std::string zoneName = clock.timeZoneIdentifier();
        return {now, Clock::zone(state, now, zoneName), std::move(zoneName),
                clock.localeIdentifier()};
    }
};

void takeEarlier(std::optional<Date>& first, std::optional<Date> at) {
    if (at && (!first || *at < *first)) {
        first = at;
    }
}

HourglassState iconFigure(const Policy::Summary& summary, Date now, const Calendar& calendar) {
    HourglassState figure = HourglassState::of(summary, now, calendar);
    figure.sandLevel = TrayLines::rounded(figure.sandLevel);
    figure.moundLevel = TrayLines::rounded(figure.moundLevel);
    return figure;
}

// The first moment after `now` the icon figure differs from `shown`, near `near`. The
// levels' rounding turns sand and mound at slightly different instants, so the moment is
// settled on the figure itself; when it cannot be, the earliest moment checked stands, as
// an early look costs a read and a late one a stale icon.
Date settled(Date near, Date now, const std::function<bool(Date)>& same) {
    constexpr double up = std::numeric_limits<double>::infinity();
    double at = std::max(near.secondsSince1970, now.secondsSince1970);
    for (int tries = 0; tries < 64 && at > now.secondsSince1970 && !same(Date{at}); ++tries) {
        at = std::nextafter(at, -up);
    }
    if (!same(Date{at})) {
        return Date{at};
    }
    for (int tries = 0; tries < 64; ++tries) {
        at = std::nextafter(at, up);
        if (!same(Date{at})) {
            break;
        }
    }
    return Date{at};
}

// Where the rounded levels of sand running from `start` to `end` next step.
std::optional<Date> nextStep(Date start, Date end, Date now) {
    const double total = end.secondsSince(start);
    const double step = std::round(HourglassState::runningShare(
                            start.secondsSince1970, end.secondsSince1970, now.secondsSince1970) *
                        40);
    if (!(total > 0) || step < 1) {
        return std::nullopt;
    }
    return end.adding(-(step - 0.5) * total / 40);
}

// When the icon figure of `summary` changes by time alone: its sand stepping, its grain
// starting to drop ten minutes before an opening, the opening itself.
std::optional<Date> figureChange(const Policy::Summary& summary, Date now,
                                 const Calendar& calendar) {
    std::optional<Date> near;
    if (summary.openUntil && *summary.openUntil > now) {
        takeEarlier(near, summary.openUntil);
        takeEarlier(near, nextStep(summary.openStart.value_or(now), *summary.openUntil, now));
    }
    if (summary.nextOpenAt && *summary.nextOpenAt > now) {
        const Date grain = summary.nextOpenAt->adding(-600);
        takeEarlier(near, grain >= now ? grain : *summary.nextOpenAt);
    }
    if (!summary.allDayNames.empty()) {
        const Date start = calendar.startOfDay(now);
        takeEarlier(near, nextStep(start, calendar.addingDays(1, start), now));
    }
    if (!near) {
        return std::nullopt;
    }
    const HourglassState shown = iconFigure(summary, now, calendar);
    return settled(*near, now, [&](Date at) { return iconFigure(summary, at, calendar) == shown; });
}

// While an old zone is held, or a change is due and not yet landed, any second may differ.
std::optional<Date> holdsUntil(const SharedState& state, const Policy::Summary& summary,
                               Date now, bool settled, const Calendar& calendar) {
    if (!settled || Policy::hasDuePending(state, now)) {
        return std::nullopt;
    }
    std::optional<Date> first = Policy::nextTransition(state.config, now, calendar);
    takeEarlier(first, Policy::nextDue(state));
    takeEarlier(first, figureChange(summary, now, calendar));
    return first;
}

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
    lines.at = now;
    lines.zone = at.zoneName;
    lines.locale = at.locale;
    lines.holdsUntil = holdsUntil(state, summary, now, at.zone.isSettled(), calendar);
    lines.hasTargets = !state.config.targets.empty();
    lines.figure = iconFigure(summary, now, calendar);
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

bool TrayLines::holds(const SharedState& state, const SystemClock& clock) const {
    if (!holdsUntil || clock.timeZoneIdentifier() != zone || clock.localeIdentifier() != locale) {
        return false;
    }
    const Date now = trustedNow(state, clock);
    return now >= at && now < *holdsUntil;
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

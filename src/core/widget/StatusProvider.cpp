#include "core/widget/StatusProvider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/policy/Policy.h"
#include "ports/SystemClock.h"

namespace kestrova::StatusProvider {

namespace {

constexpr std::int64_t minutesPerDay = 1440;
// Summaries and transitions never count further ahead than this.
constexpr double longestCount = 9.0 * minutesPerDay;

// The system's calendar as it is at this moment.
Calendar currentCalendar(const SystemClock& clock, const std::string& zone) {
    return Calendar(zone, clock.localeIdentifier());
}

// The moment whose wall clock reads `minutes` after the midnight that starts
// `dayStart`'s date; from 1440 on, on the following days.
Date wallMoment(Date dayStart, std::int64_t minutes, const Calendar& calendar) {
    DateComponents fields =
        calendar.components(calendar.addingDays(int(minutes / minutesPerDay), dayStart));
    const std::int64_t rest = minutes % minutesPerDay;
    fields.hour = int(rest / 60);
    fields.minute = int(rest % 60);
    fields.second = 0;
    return calendar.date(fields).value_or(calendar.addingMinutes(minutes, dayStart));
}

// The policy counts a window's minutes as time elapsed since the day's start; on a day
// the clocks change that lands an hour off the time the rule names. Read them again
// as the wall-clock time they name.
Date onTheWall(Date counted, Date dayStart, const Calendar& calendar) {
    const double minutes = counted.secondsSince(dayStart) / 60;
    if (!(minutes >= 0 && minutes <= longestCount) || minutes != std::floor(minutes)) {
        return counted;
    }
    return wallMoment(dayStart, std::int64_t(minutes), calendar);
}

void readOnTheWall(Policy::Summary& summary, const Config& config,
                   const TargetStatuses& statuses, Date moment, const Calendar& calendar) {
    const Date today = calendar.startOfDay(moment);
    for (std::optional<Date>* date : {&summary.openUntil, &summary.openStart}) {
        if (*date) {
            *date = onTheWall(**date, today, calendar);
        }
    }
    if (!summary.nextOpenAt) {
        return;
    }
    // The opening the summary picked is the first target's that lands on its date.
    for (const Target& target : config.targets) {
        const auto found = statuses.find(target.id);
        if (found == statuses.end() || !found->second.nextOpen()) {
            continue;
        }
        const NextOpen& opening = *found->second.nextOpen();
        if (Policy::date(opening, moment, calendar) != *summary.nextOpenAt) {
            continue;
        }
        const Date day =
            calendar.startOfDay(calendar.addingDays(int(opening.daysAhead), moment));
        summary.nextOpenAt = wallMoment(day, opening.minuteOfDay, calendar);
        if (summary.nextOpenUntil) {
            summary.nextOpenUntil = onTheWall(*summary.nextOpenUntil, day, calendar);
        }
        return;
    }
}

// One moment of the timeline: the state with what is due landed, and its calendar.
struct Landed {
    std::string zone;
    Calendar calendar;
    SharedState state;
};

Landed land(const SharedState& state, Date moment, const SystemClock& clock) {
    std::string zone = clock.timeZoneIdentifier();
    Landed landed{zone, currentCalendar(clock, zone), state};
    Policy::applyDuePending(landed.state, moment, landed.calendar);
    return landed;
}

Evaluation evaluateLanded(const SharedState& state, const Landed& landed, Date moment) {
    Clock::ZoneReading zone = Clock::zone(state, moment, landed.zone);
    const TargetStatuses found = Policy::statuses(landed.state.config, state.runtime, moment, zone,
                                                  landed.calendar);
    Policy::Summary summary =
        Policy::summary(state, landed.state.config, moment, landed.calendar, found);
    readOnTheWall(summary, landed.state.config, found, moment, landed.calendar);
    return {std::move(summary), std::move(zone)};
}

Date transitionAfter(const Landed& landed, Date moment, const Clock::ZoneReading& zone) {
    Date next = nextTransition(landed.state.config, moment, landed.calendar);
    if (const auto held = zone.heldCalendar(landed.calendar)) {
        next = std::min(next, nextTransition(landed.state.config, moment, *held));
    }
    return next;
}

}  // namespace

StatusEntry placeholder(Date wall) {
    Policy::Summary sample;
    sample.openNames = {"Chess"};
    sample.openUntil = wall.adding(3600);
    sample.blockedCount = 3;
    return {wall, std::move(sample)};
}

Evaluation evaluate(const SharedState& state, Date moment, const SystemClock& clock) {
    return evaluateLanded(state, land(state, moment, clock), moment);
}

StatusEntry snapshot(const SharedState& state, const SystemClock& clock) {
    const Date wall = clock.now();
    const Clock::Reading reading = Clock::read(state, wall, clock.uptime());
    return {wall, evaluate(state, reading.now, clock).summary.shifted(reading.drift)};
}

std::vector<StatusEntry> timeline(const SharedState& state, const SystemClock& clock) {
    const Clock::Reading reading = Clock::read(state, clock.now(), clock.uptime());
    const Date horizon = reading.now.adding(horizonSeconds);
    std::vector<StatusEntry> entries;
    Date moment = reading.now;
    while (entries.size() < maxEntries && moment < horizon) {
        const Landed landed = land(state, moment, clock);
        const Evaluation found = evaluateLanded(state, landed, moment);
        const bool running = found.summary.openUntil || !found.summary.allDayNames.empty();
        entries.push_back({moment.adding(reading.drift), found.summary.shifted(reading.drift)});
        const Date next = transitionAfter(landed, moment, found.zone);
        if (next <= moment) {
            break;
        }
        const Date stepped = moment.adding(openStepSeconds);
        moment = running && stepped < next ? stepped : next.adding(1);
    }
    return entries;
}

Date nextTransition(const Config& config, Date after, const Calendar& calendar) {
    const DateComponents parts = calendar.components(after);
    const std::int64_t minute = parts.hour * 60 + parts.minute;
    const Date today = calendar.startOfDay(after);
    Date result = calendar.addingDays(1, today);
    if (const auto next = Policy::nextBoundary(config, minute, parts.weekday)) {
        result = wallMoment(today, *next, calendar);
        // In the hour a clock change repeats, the reading's first pass may lie behind.
        if (result <= after) {
            result = after.adding(double(*next - minute) * 60 - parts.second);
        }
    }
    const AnchorProfile& anchor = config.anchor;
    if (anchor.isAnchored && anchor.until && *anchor.until > after && *anchor.until < result) {
        result = *anchor.until;
    }
    return result;
}

}  // namespace kestrova::StatusProvider

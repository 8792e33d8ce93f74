/*
 * Derives the hourglass figure from a target's status or from a summary of the configuration. Each
 * `of` overload picks a case and passes it to a named builder that sets all fields of the state.
 * Only the running and waiting figures depend on the time: shareOf turns a window into the part
 * still left, and waitingFor decides whether a lone grain drops.
 */
#include "core/hourglass/HourglassState.h"

#include <cmath>

#include "foundation/Calendar.h"
#include "core/model/RuntimeState.h"
#include "core/model/Target.h"
#include "core/policy/Policy.h"
#include "core/policy/Summary.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {

using Glass = HourglassState::Glass;
using Tone = HourglassState::Tone;
using Pulse = HourglassState::Pulse;
using Glow = HourglassState::Glow;

// The values are positional and follow the order of the struct's fields, so moving or inserting a
// field there changes the meaning of every builder here. All the sand lies below and nothing runs.
const HourglassState& HourglassState::doneForToday() {
    static const HourglassState state{0,          1,          false,       false, Glass::cream,
                                      Tone::sand, Tone::sand, Glow::amber, 0.35,  Pulse::none,
                                      false,      false};
    return state;
}

// Same levels as doneForToday; the dim glass, the ember mound and the stronger ember glow set it
// apart.
const HourglassState& HourglassState::usedUp() {
    static const HourglassState state{0,          1,           false,       false,
                                      Glass::dim, Tone::sand,  Tone::ember, Glow::ember,
                                      0.45,       Pulse::none, false,       false};
    return state;
}

// The levels are fixed, not derived from a window, because this figure stands still.
const HourglassState& HourglassState::anchored() {
    static const HourglassState state{0.55,         0.4,         false,      true,
                                      Glass::cream, Tone::sand,  Tone::sand, Glow::ember,
                                      0.9,          Pulse::none, false,      true};
    return state;
}

// Expects a share in 0 ... 1, as runningShare gives it. What leaves the top arrives below: a share
// of 0.25 shows 0.25 above and 0.75 in the pile. A warning changes colours and pulse, never the
// levels.
HourglassState HourglassState::running(double share, bool warnedToday) {
    if (warnedToday) {
        return {share,       1 - share,   true, false,       Glass::amber, Tone::sand,
                Tone::amber, Glow::amber, 1,    Pulse::fast, false,        false};
    }
    return {share,      1 - share,  true, false,       Glass::cream, Tone::sand,
            Tone::sand, Glow::moss, 1,    Pulse::slow, false,        false};
}

HourglassState HourglassState::waiting(bool dropsGrain) {
    return {1,          0,           false, false,          Glass::cream, Tone::sand,
            Tone::sand, Glow::amber, 0.55,  Pulse::breathe, dropsGrain,   false};
}

HourglassState HourglassState::unset() {
    return {0, 0,           false, false, Glass::pending, Tone::sand, Tone::sand, std::nullopt,
            1, Pulse::none, false, false};
}

HourglassState HourglassState::blocked() {
    return {0,          0.55,         false, false,       Glass::grey, Tone::grey,
            Tone::grey, std::nullopt, 1,     Pulse::none, false,       false};
}

double HourglassState::runningShare(double start, double end, double now) {
    const double total = end - start;
    // The negated test also catches a NaN span, along with an empty or reversed one, before the
    // division.
    if (!(total > 0)) {
        return 0;
    }
    // From 0 to 120 with `now` at 90, a quarter is left. A `now` before the start gives more than
    // 1 and is capped below; one past the end gives 0.
    const double share = (end - now) / total;
    if (std::isnan(share) || share < 0) {
        return 0;
    }
    return share >= 1 ? 1 : share;
}

namespace {

double shareOf(Date start, Date end, Date now) {
    return HourglassState::runningShare(start.secondsSince1970, end.secondsSince1970,
                                        now.secondsSince1970);
}

bool warnedToday(const Target& target, const RuntimeState& runtime, Date now,
                 const Calendar& calendar) {
    const auto entry = runtime.warned.find(target.id.text());
    // The entry stores the day of the warning, so one from an earlier day stops counting without
    // having to be removed.
    return entry != runtime.warned.end() && entry->second == Policy::dayKey(now, calendar);
}

HourglassState waitingFor(Date opening, Date now) {
    // Strictly under ten minutes: at exactly ten the grain does not drop yet. An opening already
    // past gives a negative number and counts as near.
    return HourglassState::waiting(opening.secondsSince(now) / 60 < 10);
}

}  // namespace

HourglassState HourglassState::of(const Target& target, const TargetStatus& status,
                                  const RuntimeState& runtime, Date now, const Calendar& calendar) {
    const Date dayStart = calendar.startOfDay(now);
    switch (status.kind()) {
        case TargetStatus::Kind::open: {
            // Minute 0 stands in when there is no rule or no window contains `now`, so the share
            // is then measured from the start of the day. For a window from 600 to 720, minute 690
            // gives 30 / 120 = 0.25.
            std::int64_t startMinute = 0;
            if (target.rule) {
                const auto window = target.rule->windowContaining(
                    Policy::minuteOfDay(now, calendar), calendar.weekday(now));
                startMinute = window ? window->startMinute : 0;
            }
            const Date start = calendar.addingMinutes(startMinute, dayStart);
            const Date end = calendar.addingMinutes(status.until(), dayStart);
            return running(shareOf(start, end, now), warnedToday(target, runtime, now, calendar));
        }
        case TargetStatus::Kind::exhausted:
            return usedUp();
        case TargetStatus::Kind::closed: {
            const NextOpen next = status.nextOpen().value_or(NextOpen{});
            // Any day but today shows the finished figure; only an opening today shows the waiting
            // one.
            if (next.daysAhead != 0) {
                return doneForToday();
            }
            return waitingFor(calendar.addingMinutes(next.minuteOfDay, dayStart), now);
        }
        case TargetStatus::Kind::anchored:
            return anchored();
        case TargetStatus::Kind::unconfigured:
            return unset();
        case TargetStatus::Kind::blockedAllDay:
            return blocked();
    }
    // Each case above returns, so only a kind not listed there gets here.
    return unset();
}

// The order of the tests is the priority: an open window, then the next opening, then all-day
// names, and last the figures without any time.
HourglassState HourglassState::of(const Policy::Summary& summary, Date now,
                                  const Calendar& calendar) {
    if (summary.openUntil && *summary.openUntil > now && !summary.openNames.empty()) {
        // Without a known start the span begins at `now`, which makes the share 1 and shows a full
        // upper bulb.
        const Date start = summary.openStart.value_or(now);
        return running(shareOf(start, *summary.openUntil, now), summary.openWarned);
    }
    if (summary.nextOpenAt) {
        if (summary.nextOpenIsExhausted) {
            return usedUp();
        }
        if (calendar.startOfDay(*summary.nextOpenAt) == calendar.startOfDay(now)) {
            return waitingFor(*summary.nextOpenAt, now);
        }
        return doneForToday();
    }
    if (!summary.allDayNames.empty()) {
        const Date start = calendar.startOfDay(now);
        // All-day names run against the whole calendar day, so the sand lasts until the next day
        // starts.
        return running(shareOf(start, calendar.addingDays(1, start), now), summary.allDayWarned);
    }
    if (summary.isEmpty()) {
        return unset();
    }
    if (!summary.isAnchored) {
        return blocked();
    }
    return anchored();
}

}  // namespace kestrova

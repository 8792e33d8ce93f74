/*
 * Decides for one moment whether each target is anchored, without a rule, blocked all day,
 * exhausted, open or closed. The moment, the calendar and the spent marks are condensed into one
 * Today, and evaluate tests every target against it, using the window helpers to find when it
 * closes or reopens. While an older zone is held, the evaluation runs once per calendar and Merge
 * joins the two answers. Minutes in a status count from the day start of the calendar that
 * produced it, so they must become dates before they are compared across calendars.
 */
#include "core/policy/Policy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/Calendar.h"
#include "core/policy/PolicyDetail.h"

namespace kestrova {

namespace {

constexpr std::int64_t minutesPerDay = 1440;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t civilDays(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 Gregorian years hold 146097 days, and 719468 moves day zero to 1970-01-01: for that date
    // era is 4 and dayOfEra 135080, and 584388 + 135080 - 719468 is 0.
    return era * 146097 + dayOfEra - 719468;
}

// Weekdays run from 1 to 7. The second modulo keeps a negative step in range: one day after 7 is
// 1, and one day before 1 is 7.
std::int64_t weekdayAfter(std::int64_t weekday, std::int64_t days) {
    return ((weekday - 1 + days) % 7 + 7) % 7 + 1;
}

// Start minute of the first window of that weekday after `minute`.
std::optional<std::int64_t> firstStartAfter(const Rule& rule, std::int64_t weekday,
                                            std::int64_t minute) {
    if (rule.dayBudget(weekday) < 1) {
        return std::nullopt;
    }
    // A rule without windows opens for the whole day, so its only start is minute 0. Starts must
    // be strictly later than `minute`, which is why nextOpen passes -1 to include midnight.
    if (rule.windows.empty()) {
        return minute < 0 ? std::optional<std::int64_t>(0) : std::nullopt;
    }
    std::optional<std::int64_t> first;
    for (const TimeWindow& window : rule.windows) {
        if (window.days.contains(weekday) && window.startMinute > minute &&
            (!first || window.startMinute < *first)) {
            first = window.startMinute;
        }
    }
    return first;
}

// The first window of the weekday's sorted windows that holds the minute.
std::optional<TimeWindow> windowContaining(const Rule& rule, std::int64_t minute,
                                           std::int64_t weekday) {
    if (!rule.isEverAllowed(weekday)) {
        return std::nullopt;
    }
    if (rule.windows.empty()) {
        if (minute >= 0 && minute < minutesPerDay) {
            return TimeWindow{0, minutesPerDay, Weekdays::everyDay};
        }
        return std::nullopt;
    }
    const TimeWindow* first = nullptr;
    for (const TimeWindow& window : rule.windows) {
        // The start minute belongs to the window and the end minute does not: 540 to 600 holds 599
        // but not 600. Overlapping windows are settled by TimeWindow's own ordering, not by their
        // place in the rule.
        if (window.days.contains(weekday) && window.startMinute <= minute &&
            minute < window.endMinute && (!first || window < *first)) {
            first = &window;
        }
    }
    return first ? std::optional<TimeWindow>(*first) : std::nullopt;
}

// The tighter answer when a held zone and the current zone disagree.
class Merge {
public:
    Merge(const Calendar& held, const Calendar& current, Date now)
        : held_(held), current_(current), now_(now) {}

    // `a` must come from the held calendar and `b` from the current one; swapped, their minutes
    // would be read from the wrong day start. Anchored outranks blocked, then exhausted, closed,
    // open and unconfigured. When both sides have the same rank, the earlier end or the later
    // opening wins.
    TargetStatus tighter(const TargetStatus& a, const TargetStatus& b) const {
        using Kind = TargetStatus::Kind;
        if (a.isAnchored() || b.isAnchored()) {
            return TargetStatus::anchored();
        }
        if (a.isBlockedAllDay() || b.isBlockedAllDay()) {
            return TargetStatus::blockedAllDay();
        }
        switch (a.kind()) {
            case Kind::open:
                if (b.isOpen()) {
                    return earlierEnd(a, b);
                }
                return b.isUnconfigured() ? TargetStatus::open(convertedEnd(a.until())) : b;
            case Kind::exhausted:
                if (b.isOpen() || b.isUnconfigured()) {
                    return TargetStatus::exhausted(converted(a.nextOpen()));
                }
                return TargetStatus::exhausted(later(a.nextOpen(), b.nextOpen()));
            case Kind::closed:
                if (b.isOpen() || b.isUnconfigured()) {
                    return TargetStatus::closed(*converted(a.nextOpen()));
                }
                if (b.isExhausted()) {
                    return TargetStatus::exhausted(later(a.nextOpen(), b.nextOpen()));
                }
                // Both sides are closed here, and a closed status carries an opening, so
                // dereferencing b's is valid even though value_or evaluates it every time.
                return TargetStatus::closed(
                    later(a.nextOpen(), b.nextOpen()).value_or(*b.nextOpen()));
            default:
                return b;
        }
    }

private:
    Date heldEnd(std::int64_t until) const {
        return held_.addingMinutes(until, held_.startOfDay(now_));
    }

    // Re-expresses a held end as minutes from the current calendar's day start. With held at UTC,
    // current two hours ahead and now at noon UTC, 1020 (17:00) becomes 1140 (19:00). The result
    // may pass 1440 when the end lies beyond the current day.
    std::int64_t convertedEnd(std::int64_t until) const {
        const double seconds = heldEnd(until).secondsSince(current_.startOfDay(now_));
        return std::int64_t(std::trunc(seconds / 60));
    }

    TargetStatus earlierEnd(const TargetStatus& a, const TargetStatus& b) const {
        const Date endB = current_.addingMinutes(b.until(), current_.startOfDay(now_));
        return heldEnd(a.until()) < endB ? TargetStatus::open(convertedEnd(a.until())) : b;
    }

    // Goes through the actual moment, because the day can change as well as the minute. At 20:00
    // UTC, an opening at 1380 today becomes minute 60 one day ahead in a zone two hours further
    // east.
    std::optional<NextOpen> converted(const std::optional<NextOpen>& opening) const {
        if (!opening) {
            return std::nullopt;
        }
        const Date moment = Policy::date(*opening, now_, held_);
        return NextOpen{Policy::minuteOfDay(moment, current_),
                        Policy::daysAhead(moment, now_, current_)};
    }

    std::optional<NextOpen> later(const std::optional<NextOpen>& a,
                                  const std::optional<NextOpen>& b) const {
        // A missing opening counts as later than any known one, so the merged status then promises
        // no reopening.
        if (!a || !b) {
            return std::nullopt;
        }
        if (Policy::date(*a, now_, held_) > Policy::date(*b, now_, current_)) {
            return converted(a);
        }
        return b;
    }

    const Calendar& held_;
    const Calendar& current_;
    Date now_;
};

}  // namespace

namespace PolicyDetail {

Today Today::of(const Config& config, const RuntimeState& runtime, Date now,
                const Calendar& calendar) {
    const DateComponents parts = calendar.components(now);
    Today today;
    today.minute = parts.hour * 60 + parts.minute;
    today.weekday = parts.weekday;
    char key[32];
    std::snprintf(key, sizeof key, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    today.dayKey = key;
    today.anchorHolds = config.anchor.holds(now);
    // Marks are keyed by the upper-case text alone; any other spelling names no target.
    for (const auto& [targetKey, day] : runtime.exhausted) {
        // A mark counts only while its day equals today's key in this calendar, so yesterday's
        // marks lapse without being removed. Near midnight the held and current calendars can
        // disagree on the same mark.
        if (day == today.dayKey) {
            if (const auto id = Uuid::parse(targetKey); id && id->text() == targetKey) {
                today.exhausted.push_back(*id);
            }
        }
    }
    // isExhausted uses a binary search, which needs this order.
    std::sort(today.exhausted.begin(), today.exhausted.end());
    return today;
}

bool Today::isExhausted(const Uuid& id) const {
    return std::binary_search(exhausted.begin(), exhausted.end(), id);
}

bool anchorHolds(const AnchorProfile& anchor, const Target& target) {
    const auto listed = [&](const TargetKind& kind) {
        return std::find(anchor.kinds.begin(), anchor.kinds.end(), kind) != anchor.kinds.end();
    };
    const bool chosen = anchor.scope == AnchorProfile::Scope::chosen;
    // With the chosen scope a listed kind is held; otherwise an unlisted one is. One matching kind
    // is enough, so outside the chosen scope a target whose main kind is listed is still held if a
    // kind in `also` is not.
    if (listed(target.kind) == chosen) {
        return true;
    }
    if (target.also) {
        for (const TargetKind& kind : *target.also) {
            if (listed(kind) == chosen) {
                return true;
            }
        }
    }
    return false;
}

// The order of the tests sets their precedence: a holding anchor covers even a target without a
// rule, and a spent budget hides a window that would be open now.
TargetStatus evaluate(const Target& target, const Config& config, const Today& today) {
    if (today.anchorHolds && anchorHolds(config.anchor, target)) {
        return TargetStatus::anchored();
    }
    if (!target.rule) {
        return TargetStatus::unconfigured();
    }
    const Rule& rule = *target.rule;
    if (!rule.isEverAllowed()) {
        return TargetStatus::blockedAllDay();
    }
    if (today.isExhausted(target.id)) {
        return TargetStatus::exhausted(Policy::nextOpen(rule, today.weekday));
    }
    if (const auto window = windowContaining(rule, today.minute, today.weekday)) {
        return TargetStatus::open(Policy::end(*window, rule, today.weekday));
    }
    if (const auto start = firstStartAfter(rule, today.weekday, today.minute)) {
        return TargetStatus::closed({*start, 0});
    }
    // Nothing starts later today, so the search moves to the following days. A closed status needs
    // an opening, hence the fallback to minute 0 tomorrow.
    return TargetStatus::closed(Policy::nextOpen(rule, today.weekday).value_or(NextOpen{0, 1}));
}

}  // namespace PolicyDetail

namespace Policy {

TargetStatuses statuses(const Config& config, const RuntimeState& runtime, Date now,
                        const Calendar& calendar) {
    const auto today = PolicyDetail::Today::of(config, runtime, now, calendar);
    TargetStatuses result;
    result.reserve(config.targets.size());
    for (const Target& target : config.targets) {
        result.emplace(target.id, PolicyDetail::evaluate(target, config, today));
    }
    return result;
}

TargetStatuses statuses(const Config& config, const RuntimeState& runtime, Date now,
                        const Clock::ZoneReading& zone, const Calendar& calendar) {
    const std::optional<Calendar> held = zone.heldCalendar(calendar);
    if (!held) {
        return statuses(config, runtime, now, calendar);
    }
    const TargetStatuses inHeld = statuses(config, runtime, now, *held);
    TargetStatuses result = statuses(config, runtime, now, calendar);
    const Merge merge(*held, calendar, now);
    for (auto& [id, status] : result) {
        const auto a = inHeld.find(id);
        if (a != inHeld.end()) {
            // The held answer goes first, and the merged one replaces the current answer in place.
            status = merge.tighter(a->second, status);
        }
    }
    return result;
}

TargetStatus status(const Target& target, const Config& config, const RuntimeState& runtime,
                    Date now, const Clock::ZoneReading& zone, const Calendar& calendar) {
    const TargetStatus b = PolicyDetail::evaluate(
        target, config, PolicyDetail::Today::of(config, runtime, now, calendar));
    const std::optional<Calendar> held = zone.heldCalendar(calendar);
    if (!held) {
        return b;
    }
    const TargetStatus a = PolicyDetail::evaluate(
        target, config, PolicyDetail::Today::of(config, runtime, now, *held));
    return Merge(*held, calendar, now).tighter(a, b);
}

TargetStatus tighter(const TargetStatus& a, const Calendar& held, const TargetStatus& b,
                     const Calendar& current, Date now) {
    return Merge(held, current, now).tighter(a, b);
}

std::int64_t minuteOfDay(Date moment, const Calendar& calendar) {
    return calendar.minuteOfDay(moment);
}

std::string dayKey(Date moment, const Calendar& calendar) {
    return calendar.dayKey(moment);
}

std::optional<NextOpen> nextOpen(const Rule& rule, std::int64_t afterWeekday) {
    if (!rule.isEverAllowed()) {
        return std::nullopt;
    }
    // Day 7 is the same weekday a week on, so a rule allowed on a single weekday still finds its
    // next start.
    for (std::int64_t days = 1; days <= 7; ++days) {
        if (const auto start = firstStartAfter(rule, weekdayAfter(afterWeekday, days), -1)) {
            return NextOpen{*start, days};
        }
    }
    return std::nullopt;
}

// A window from 1320 to 1440 followed by one from 0 to 120 on the next weekday ends at 1440 + 120
// = 1560, so results may exceed a day. Without a budget or a matching morning window on that
// weekday, the end stays 1440. If several morning windows match, the earliest end is taken.
std::int64_t end(const TimeWindow& window, const Rule& rule, std::int64_t weekday) {
    if (window.endMinute != minutesPerDay || rule.windows.empty()) {
        return window.endMinute;
    }
    const std::int64_t next = weekdayAfter(weekday, 1);
    if (rule.dayBudget(next) < 1) {
        return minutesPerDay;
    }
    std::optional<std::int64_t> morningEnd;
    for (const TimeWindow& morning : rule.windows) {
        if (morning.days.contains(next) && morning.startMinute == 0 &&
            morning.endMinute < minutesPerDay && (!morningEnd || morning.endMinute < *morningEnd)) {
            morningEnd = morning.endMinute;
        }
    }
    return minutesPerDay + morningEnd.value_or(0);
}

// Subtracts calendar dates rather than elapsed time, so a day of 23 or 25 hours still counts as
// one.
std::int64_t daysAhead(Date of, Date from, const Calendar& calendar) {
    const DateComponents a = calendar.components(of);
    const DateComponents b = calendar.components(from);
    return civilDays(a.year, a.month, a.day) - civilDays(b.year, b.month, b.day);
}

Date date(const NextOpen& opening, Date from, const Calendar& calendar) {
    const Date day = calendar.startOfDay(calendar.addingDays(int(opening.daysAhead), from));
    return calendar.addingMinutes(opening.minuteOfDay, day);
}

}  // namespace Policy

}  // namespace kestrova

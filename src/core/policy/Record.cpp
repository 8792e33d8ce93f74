/*
 * Keeps a per-day record of how long targets were open or shut and turns it into streaks, bars and
 * sentences. accumulate cuts the time since recordedThrough into spans of constant status, charges
 * each to its day, moves the mark forward and prunes old days. The reading functions work on the
 * same map of days, whose keys sort as text in date order. Cards and digests are built from its
 * sums, and their wording comes from the line functions.
 */
#include "core/policy/Record.h"

#include <algorithm>
#include <cmath>

#include "foundation/Calendar.h"
#include "core/model/Saturating.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::Record {

namespace {

struct Span {
    Date start;
    Date end;
};

// Cuts the range where statuses can change: with a window starting at 9:00, 8:50 to 9:20 gives
// pieces of 10 and 20 minutes. It stops at maxSpans pieces or when a transition fails to move
// forward, which would otherwise loop on the same moment.
std::vector<Span> spans(const Config& config, Date start, Date end, const Calendar& calendar) {
    std::vector<Span> cut;
    Date cursor = start;
    while (cursor < end && cut.size() < std::size_t(maxSpans)) {
        const Date spanEnd = std::min(end, Policy::nextTransition(config, cursor, calendar));
        if (spanEnd <= cursor)
            break;
        cut.push_back({cursor, spanEnd});
        cursor = spanEnd;
    }
    return cut;
}

// The status at the span's start stands for all of it, so a span must not cross a transition.
// Minutes are rounded to the nearest whole: 570 seconds count as 10.
void charge(SharedState& state, const Span& span, const Calendar& calendar) {
    const auto minutes = std::int64_t(std::llround(span.end.secondsSince(span.start) / 60.0));
    if (minutes < 1)
        return;
    // Looking the day up creates its record, even if no target has a rule and nothing is added to
    // it.
    DayRecord& day = state.runtime.days[Policy::dayKey(span.start, calendar)];
    const TargetStatuses statuses =
        Policy::statuses(state.config, state.runtime, span.start, calendar);
    for (const Target& target : state.config.targets) {
        const auto found = statuses.find(target.id);
        if (found == statuses.end() || found->second.isUnconfigured())
            continue;
        TargetDay& entry = day.targets[target.id.text()];
        if (found->second.isOpen()) {
            entry.openMinutes = Saturating::add(entry.openMinutes, minutes);
            continue;
        }
        // Every configured status except open counts as shielded. Anchored time is a part of it,
        // so 30 anchored minutes add 30 to both fields.
        entry.shieldedMinutes = Saturating::add(entry.shieldedMinutes, minutes);
        if (found->second.isAnchored())
            entry.anchoredMinutes = Saturating::add(entry.anchoredMinutes, minutes);
    }
}

const DayRecord* find(const Days& days, const std::string& key) {
    const auto found = days.find(key);
    return found == days.end() ? nullptr : &found->second;
}

struct Sums {
    std::int64_t shielded = 0;
    std::int64_t anchored = 0;
    std::int64_t cancelled = 0;
    std::int64_t landed = 0;
};

// Minutes are summed over targets: two targets shut for the same hour give 120.
void add(Sums& sums, const DayRecord& record) {
    for (const auto& [key, day] : record.targets) {
        sums.shielded = Saturating::add(sums.shielded, day.shieldedMinutes);
        sums.anchored = Saturating::add(sums.anchored, day.anchoredMinutes);
    }
    sums.cancelled = Saturating::add(sums.cancelled, record.cancelled);
    sums.landed = Saturating::add(sums.landed, record.landed);
}

std::int64_t shieldedMinutes(const DayRecord* record) {
    Sums sums;
    if (record)
        add(sums, *record);
    return sums.shielded;
}

}  // namespace

// Keeps keptDays days including the one of `on`, hence the minus 1. Everything sorted before the
// cutoff key goes.
void prune(Days& days, Date on, const Calendar& calendar) {
    const std::string cutoff = calendar.dayKey(calendar.addingDays(-(keptDays - 1), on));
    days.erase(days.begin(), days.lower_bound(cutoff));
}

namespace {

// Looks back one day at most, so after a longer gap the older time is never charged.
Date accumulationStart(Date through, Date now, const Calendar& calendar) {
    return std::max(through, calendar.addingDays(-1, now));
}

double wholeMinutes(Date start, Date now) {
    return std::floor(now.secondsSince(start) / 60.0);
}

}  // namespace

// Tells whether accumulate would change the state, so both must use the same conditions. A mark
// later than now counts as a change, because accumulate moves it back; a mark equal to now does
// not.
bool accumulates(const SharedState& state, Date now, const Calendar& calendar) {
    const std::optional<Date>& through = state.runtime.recordedThrough;
    if (!through || *through >= now)
        return through != now;
    return wholeMinutes(accumulationStart(*through, now, calendar), now) >= 1;
}

void accumulate(SharedState& state, Date now, const Calendar& calendar) {
    std::optional<Date>& through = state.runtime.recordedThrough;
    // On the first call, or when the mark is not in the past, there is no interval to charge and
    // the mark is simply set.
    if (!through || *through >= now) {
        through = now;
        return;
    }
    const Date start = accumulationStart(*through, now, calendar);
    const double whole = wholeMinutes(start, now);
    if (whole < 1)
        return;
    const Date end = start.adding(whole * 60);
    for (const Span& span : spans(state.config, start, end, calendar)) {
        charge(state, span, calendar);
    }
    // The mark moves to the end of the last whole minute, not to now, so leftover seconds wait for
    // the next call. From 10:00:00 to 10:02:45 it charges 2 minutes and leaves the mark at
    // 10:02:00.
    through = end;
    prune(state.runtime.days, now, calendar);
}

bool spentAnything(const DayRecord* record) {
    if (!record)
        return false;
    return std::ranges::any_of(record->targets,
                               [](const auto& entry) { return entry.second.spent; });
}

// Counts back from the day of `upTo`, that day included, until a day with a spent budget or one
// before the earliest record. A day in between without a record counts as unspent. A budget spent
// on the first day gives 0.
std::int64_t streak(const Days& days, Date upTo, const Calendar& calendar) {
    if (days.empty())
        return 0;
    const std::string& earliest = days.begin()->first;
    Date day = calendar.startOfDay(upTo);
    std::int64_t count = 0;
    while (count < keptDays) {
        const std::string key = calendar.dayKey(day);
        if (key < earliest || spentAnything(find(days, key)))
            break;
        ++count;
        day = calendar.addingDays(-1, day);
    }
    return count;
}

// False if the day itself has a spent budget, since the streak is then 0 and no new one has begun.
bool brokeYesterday(const Days& days, Date upTo, const Calendar& calendar) {
    if (spentAnything(find(days, calendar.dayKey(upTo))))
        return false;
    return spentAnything(find(days, calendar.dayKey(calendar.addingDays(-1, upTo))));
}

// Leaves out the day of `before` and runs from the newest day to the oldest.
std::vector<std::string> lastSevenDayKeys(Date before, const Calendar& calendar) {
    std::vector<std::string> keys;
    Date day = calendar.startOfDay(before);
    for (int i = 0; i < 7; ++i) {
        day = calendar.addingDays(-1, day);
        keys.push_back(calendar.dayKey(day));
    }
    return keys;
}

std::vector<std::string> weekKeys(Date upTo, const Calendar& calendar) {
    std::vector<std::string> keys;
    Date day = calendar.startOfDay(upTo);
    // Goes back to the calendar's first weekday, giving 1 to 7 keys: if the week starts on 2 and
    // today is 4, there are 3.
    while (keys.size() < 7) {
        keys.push_back(calendar.dayKey(day));
        if (calendar.weekday(day) == calendar.firstWeekday())
            break;
        day = calendar.addingDays(-1, day);
    }
    return keys;
}

std::vector<DayBar> week(const Days& days, Date upTo, const Calendar& calendar) {
    const Date today = calendar.startOfDay(upTo);
    std::vector<DayBar> bars;
    for (int offset = 6; offset >= 0; --offset) {
        const Date day = calendar.addingDays(-offset, today);
        const std::string key = calendar.dayKey(day);
        bars.push_back(
            {key, calendar.weekday(day), shieldedMinutes(find(days, key)), 0, offset == 0});
    }
    const auto largest =
        std::ranges::max_element(bars, {}, [](const DayBar& bar) { return bar.shieldedMinutes; });
    // Fractions are relative to the tallest bar, so 30 minutes beside 120 give 0.25. With nothing
    // shielded they stay 0, which avoids dividing by zero.
    if (largest->shieldedMinutes > 0) {
        const double most = double(largest->shieldedMinutes);
        for (DayBar& bar : bars)
            bar.fraction = double(bar.shieldedMinutes) / most;
    }
    return bars;
}

Card card(const SharedState& state, Date now, const Calendar& calendar) {
    const Days& days = state.runtime.days;
    Card made;
    made.streakDays = streak(days, now, calendar);
    made.brokeYesterday = brokeYesterday(days, now, calendar);
    Sums week;
    for (const std::string& key : weekKeys(now, calendar)) {
        if (const DayRecord* record = find(days, key))
            add(week, *record);
    }
    made.shieldedMinutes = week.shielded;
    made.anchoredMinutes = week.anchored;
    // Unlike the weekly minutes above, these figures cover every day on record.
    for (const auto& [key, record] : days) {
        made.cancelled = Saturating::add(made.cancelled, record.cancelled);
        made.landed = Saturating::add(made.landed, record.landed);
        made.longestAnchorMinutes =
            std::max(made.longestAnchorMinutes, record.longestAnchorMinutes);
    }
    const AnchorProfile& anchor = state.config.anchor;
    // A running anchor is measured up to now, so the longest run can grow before it ends.
    if (anchor.isAnchored && anchor.anchoredAt && now > *anchor.anchoredAt) {
        const auto current = std::int64_t(std::floor(now.secondsSince(*anchor.anchoredAt) / 60));
        made.longestAnchorMinutes = std::max(made.longestAnchorMinutes, current);
    }
    made.recordedDays = std::int64_t(days.size());
    return made;
}

std::string streakLine(const Card& card) {
    const std::int64_t n = card.streakDays;
    if (n == 0)
        return "Not today.";
    if (card.brokeYesterday) {
        return n == 1 ? "Back to day one." : std::to_string(n) + " days, after a break.";
    }
    return n == 1 ? "1 day, so far." : std::to_string(n) + " days in a row.";
}

std::string looseningLine(const Card& card) {
    if (card.cancelled == 0 && card.landed == 0)
        return "Nothing has waited yet.";
    const std::string cancelled =
        card.cancelled == 1 ? "1 cancelled" : std::to_string(card.cancelled) + " cancelled";
    const std::string landed =
        card.landed == 1 ? "1 landed" : std::to_string(card.landed) + " landed";
    return cancelled + ", " + landed;
}

std::string rangeLine(const Card& card) {
    // The count is capped at keptDays, so the sentence never claims more days than it says are
    // kept.
    const std::string count =
        card.recordedDays == 1
            ? "1 day"
            : std::to_string(std::min<std::int64_t>(card.recordedDays, keptDays)) + " days";
    return "Held shut counts this week. Loosenings and the anchor are the " + count + " on " +
           "record; Kestrova keeps " + std::to_string(keptDays) + " days and forgets the rest.";
}

// Covers the seven days before `upTo`, and the streak is taken from yesterday, so today has no
// influence. The streak itself may reach back further than those seven days.
std::optional<Digest> weeklyDigest(const Days& days, Date upTo, const Calendar& calendar) {
    const Date reference = calendar.addingDays(-1, calendar.startOfDay(upTo));
    Sums sums;
    for (const std::string& key : lastSevenDayKeys(upTo, calendar)) {
        if (const DayRecord* record = find(days, key))
            add(sums, *record);
    }
    // Anchored minutes need no test of their own because they are also in the shielded sum. A
    // spent budget alone produces no digest.
    if (sums.shielded == 0 && sums.cancelled == 0 && sums.landed == 0)
        return std::nullopt;
    Card summary;
    summary.streakDays = streak(days, reference, calendar);
    summary.brokeYesterday = brokeYesterday(days, reference, calendar);
    summary.shieldedMinutes = sums.shielded;
    summary.anchoredMinutes = sums.anchored;
    summary.cancelled = sums.cancelled;
    summary.landed = sums.landed;
    std::string body = "No budget spent: " + streakLine(summary);
    if (sums.shielded > 0) {
        body += "\nHeld shut: " + TimeFormat::budget(sums.shielded);
        if (sums.anchored > 0) {
            body += " \u00B7 " + TimeFormat::budget(sums.anchored) + " anchored";
        }
    }
    if (sums.cancelled > 0 || sums.landed > 0) {
        body += "\nLoosenings: " + looseningLine(summary);
    }
    return Digest{"Last week", body};
}

}  // namespace kestrova::Record

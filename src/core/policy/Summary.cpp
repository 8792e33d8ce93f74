/*
 * Condenses the statuses of all configured targets into one Summary. currentSummary prepares the
 * inputs: it reads the time and zone, lands due changes on a copy of the state and evaluates that
 * copy. summary then feeds the targets in configuration order to a Builder, which counts them and
 * keeps two running candidates, the open window ending first and the earliest next opening. finish
 * writes those candidates into the result, so it has to come after the last add.
 */
#include "core/policy/Summary.h"

#include "foundation/Calendar.h"
#include "core/policy/Policy.h"
#include "ports/SystemClock.h"

namespace kestrova::Policy {

namespace {

constexpr std::int64_t minutesPerDay = 1440;

// A budget of a full day or more limits nothing and becomes none: 1439 stays 1439, while 1440
// gives none.
std::optional<std::int64_t> budgetOn(const Rule& rule, std::int64_t weekday) {
    const std::int64_t budget = rule.dayBudget(weekday);
    return budget < minutesPerDay ? std::optional<std::int64_t>(budget) : std::nullopt;
}

// The open target whose window ends first so far. Both minutes count from the start of today and
// become dates only in finish.
struct OpenPick {
    std::int64_t until = 0;
    std::int64_t start = 0;
    bool warned = false;
    std::optional<std::int64_t> budget;
    std::optional<Date> warnedAt;
};

// The targets sharing the earliest opening found so far. Names and budgets are appended together,
// so equal indexes belong to the same target.
struct NextGroup {
    Date at;
    std::optional<Date> until;
    std::vector<std::string> names;
    std::optional<std::int64_t> budget;
    bool isExhausted = false;
    std::vector<std::optional<std::int64_t>> budgets;  // one per name
};

class Builder {
public:
    Builder(const SharedState& state, Date now, const Calendar& calendar)
        : state_(state), now_(now), calendar_(calendar) {
        // The moment is broken down once, so the targets are all judged against the same minute,
        // weekday and day key.
        const DateComponents parts = calendar.components(now);
        minute_ = parts.hour * 60 + parts.minute;
        weekday_ = parts.weekday;
        dayKey_ = calendar.dayKey(now);
        startOfDay_ = calendar.startOfDay(now);
    }

    void add(const Target& target, const TargetStatus* status) {
        // A target without a status counts as blocked but adds no name and no opening.
        if (!status) {
            ++summary_.blockedCount;
            return;
        }
        switch (status->kind()) {
            case TargetStatus::Kind::open:
                addOpen(target, status->until());
                break;
            case TargetStatus::Kind::closed:
                ++summary_.blockedCount;
                // The opening is read without a check because TargetStatus::closed cannot be built
                // without one. An exhausted status may lack it, hence the test in the next case.
                join(target, *status->nextOpen(), false);
                break;
            case TargetStatus::Kind::exhausted:
                ++summary_.exhaustedCount;
                ++summary_.blockedCount;
                if (status->nextOpen()) {
                    join(target, *status->nextOpen(), true);
                }
                break;
            case TargetStatus::Kind::unconfigured:
                ++summary_.unconfiguredCount;
                break;
            // Anchored and blocked-all-day targets land here: they are blocked and have no opening
            // to offer.
            default:
                ++summary_.blockedCount;
                break;
        }
    }

    Summary finish() {
        if (open_) {
            summary_.openUntil = calendar_.addingMinutes(open_->until, startOfDay_);
            summary_.openStart = calendar_.addingMinutes(open_->start, startOfDay_);
            summary_.openWarned = open_->warned;
            summary_.openBudgetMinutes = open_->budget;
            summary_.openWarnedAt = open_->warnedAt;
        }
        if (group_) {
            summary_.nextOpenAt = group_->at;
            summary_.nextOpenUntil = group_->until;
            summary_.nextOpenNames = std::move(group_->names);
            summary_.nextOpenBudgetMinutes = group_->budget;
            summary_.nextOpenBudgets = std::move(group_->budgets);
            summary_.nextOpenIsExhausted = group_->isExhausted;
        }
        // Moves the result out, so the builder is spent after this call.
        return std::move(summary_);
    }

    Summary& summary() { return summary_; }

private:
    void addOpen(const Target& target, std::int64_t until) {
        const auto warned = state_.runtime.warned.find(target.id.text());
        // A warning counts only when it was stored under today's day key; an entry from an earlier
        // day is ignored.
        const bool isWarned = warned != state_.runtime.warned.end() && warned->second == dayKey_;
        // Without windows there is no closing time to compare, so such a target never competes for
        // open_.
        if (!target.rule || target.rule->windows.empty()) {
            summary_.allDayNames.push_back(target.displayName());
            summary_.allDayWarned = summary_.allDayWarned || isWarned;
            return;
        }
        summary_.openNames.push_back(target.displayName());
        // Only a strictly earlier end replaces the pick, which leaves a tie with the earlier
        // target.
        if (open_ && until >= open_->until) {
            return;
        }
        const Rule& rule = *target.rule;
        const auto window = rule.windowContaining(minute_, weekday_);
        // When no window contains this minute, the start falls back to 0, the start of today.
        open_ = OpenPick{until, window ? window->startMinute : 0, isWarned,
                         budgetOn(rule, weekday_), state_.runtime.warnedMoment(target.id, dayKey_)};
    }

    void join(const Target& target, const NextOpen& opening, bool isExhausted) {
        const Date at = Policy::date(opening, now_, calendar_);
        std::optional<std::int64_t> budget;
        std::optional<Date> until;
        if (target.rule) {
            const Rule& rule = *target.rule;
            budget = budgetOn(rule, calendar_.weekday(at));
            until = openingEnd(rule, opening);
        }
        if (!group_ || at < group_->at) {
            // A strictly earlier opening discards the group and starts anew with empty lists; the
            // shared push below then adds this target as its first name.
            group_ = NextGroup{at, until, {}, budget, isExhausted, {}};
        } else if (at == group_->at && until && (!group_->until || *until < *group_->until)) {
            // On a tie the soonest end wins: two openings at 9:00 that end at 12:00 and 10:00
            // report 10:00. The group's budget and exhausted flag remain those of its first
            // target.
            group_->until = until;
        }
        if (group_->at == at) {
            group_->names.push_back(target.displayName());
            group_->budgets.push_back(budget);
        }
    }

    std::optional<Date> openingEnd(const Rule& rule, const NextOpen& opening) const {
        if (rule.windows.empty()) {
            return std::nullopt;
        }
        // Weekdays run from 1 to 7, so the sum is taken from 0 and shifted back: weekday 7 with 1
        // day ahead gives (6 + 1) % 7 + 1 = 1. The second modulo keeps a negative day count in
        // range.
        const std::int64_t weekday = ((weekday_ - 1 + opening.daysAhead) % 7 + 7) % 7 + 1;
        for (const TimeWindow& window : rule.windowsOn(weekday)) {
            if (window.startMinute == opening.minuteOfDay) {
                const Date day =
                    calendar_.startOfDay(calendar_.addingDays(int(opening.daysAhead), now_));
                return calendar_.addingMinutes(Policy::end(window, rule, weekday), day);
            }
        }
        // No window of that weekday starts at the opening's minute, so the end is left unknown.
        return std::nullopt;
    }

    const SharedState& state_;
    Date now_;
    const Calendar& calendar_;
    std::int64_t minute_ = 0;
    std::int64_t weekday_ = 1;
    std::string dayKey_;
    Date startOfDay_;
    Summary summary_;
    std::optional<OpenPick> open_;
    std::optional<NextGroup> group_;
};

void addAnchor(const AnchorProfile& anchor, Date now, Summary& summary) {
    if (anchor.holds(now)) {
        summary.isAnchored = true;
        summary.anchoredCount = std::int64_t(anchor.kinds.size());
        summary.anchorsEverything = anchor.scope == AnchorProfile::Scope::everythingExcept;
        summary.anchorUntil = anchor.until;
        // Leaving here keeps canDropAnchor false while an anchor already holds.
        return;
    }
    summary.canDropAnchor =
        (anchor.scope == AnchorProfile::Scope::everythingExcept || !anchor.kinds.empty()) &&
        !anchor.tags.empty();
}

}  // namespace

bool Summary::isEmpty() const {
    return openNames.empty() && allDayNames.empty() && !nextOpenAt && blockedCount == 0 &&
           unconfiguredCount == 0 && anchoredCount == 0 && !anchorsEverything;
}

Summary Summary::shifted(double seconds) const {
    Summary copy = *this;
    if (seconds == 0) {
        return copy;
    }
    for (std::optional<Date>* date : {&copy.openUntil, &copy.openStart, &copy.openWarnedAt,
                                      &copy.nextOpenAt, &copy.anchorUntil, &copy.nextOpenUntil}) {
        if (*date) {
            *date = (*date)->adding(seconds);
        }
    }
    return copy;
}

Summary summary(const SharedState& state, const Config& config, Date now, const Calendar& calendar,
                const TargetStatuses& statuses) {
    Builder builder(state, now, calendar);
    for (const PendingChange& change : state.pending) {
        // A change due exactly now no longer counts as pending.
        if (change.effectiveAt > now) {
            ++builder.summary().pendingCount;
        }
    }
    addAnchor(config.anchor, now, builder.summary());
    for (const Target& target : config.targets) {
        const auto entry = statuses.find(target.id);
        builder.add(target, entry != statuses.end() ? &entry->second : nullptr);
    }
    return builder.finish();
}

Summary currentSummary(const SharedState& state, const SystemClock& clock,
                       const Calendar& calendar) {
    const Date now = Clock::read(state, clock.now(), clock.uptime()).now;
    const Clock::ZoneReading zone = Clock::zone(state, now, clock.timeZoneIdentifier());
    // The landing works on this copy, so asking for a summary leaves the caller's state as it was.
    // It must come before the evaluation, or the statuses would describe a configuration that is
    // already superseded.
    SharedState copy = state;
    applyDuePending(copy, now, calendar);
    const TargetStatuses found = statuses(copy.config, copy.runtime, now, zone, calendar);
    return summary(copy, copy.config, now, calendar, found);
}

}  // namespace kestrova::Policy

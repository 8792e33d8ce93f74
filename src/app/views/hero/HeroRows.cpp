/*
 * Turns a target, its status, today's use and a given moment into the words, tints and countdown
 * of one card, and works out which target the pager features. `card` calls `line`, which picks the
 * wording from the status and leaves an open target to `openLine`; `bigText` then renders the
 * countdown or the word for the same `now`. The pager functions keep nothing between calls: they
 * take the list and the featured id and return the answer. `facts.target` and `facts.runtime` are
 * dereferenced as they come, so both must be set before `card` is called.
 */
#include "app/views/hero/HeroRows.h"

#include <algorithm>

#include "app/catalogue/InstalledApp.h"
#include "core/kit/RowCopy.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"
#include "foundation/Calendar.h"

namespace kestrova::app::HeroRows {

namespace {

const std::string separator = " \u00b7 ";
// The minutes of a whole day, 24 * 60. A budget this large cannot run out before the day does, so
// it counts as no budget; `openLine` uses the same number to bring a minute past midnight back
// into the clock's range.
constexpr std::int64_t noBudget = 1440;

// The moment a window open until minute `until` of today closes.
Date windowEnd(std::int64_t until, Date now, const Calendar& calendar) {
    return Policy::date(NextOpen{until, 0}, now, calendar);
}

// Tests the rule itself, because `todayBudget` answers 0 without one and that would read as a
// budget of no minutes.
std::string budgetText(const Target& target, Date now, const Calendar& calendar) {
    return target.rule ? TimeFormat::budget(todayBudget(target, now, calendar)) : std::string();
}

// Counted from the trusted now, never the wall clock, so a moved clock changes nothing.
std::string nextOpenText(const Target& target, const NextOpen& next, Date now,
                         const Calendar& calendar) {
    return "opens " + TimeFormat::nextOpen(next, now, calendar) + separator +
           budgetText(target, now, calendar) + " a day";
}

bool warnedToday(const Facts& facts, const Calendar& calendar) {
    // The ledger holds the day of the last warning per target. An entry from an earlier day fails
    // the comparison, so the warning lapses when the day changes even if nobody clears it.
    const auto found = facts.runtime->warned.find(facts.target->id.text());
    return found != facts.runtime->warned.end() &&
           found->second == Policy::dayKey(facts.now, calendar);
}

// The order of the cases matters: the warning wins over "Open all day", so a target without
// windows still turns amber when its budget runs low.
Line openLine(const Facts& facts, const Calendar& calendar) {
    const Target& target = *facts.target;
    const std::int64_t until = facts.status.until();
    // All three cases below count down to the end of the window, the low-budget one included; the
    // budget's remainder appears only in words.
    const Big big = Countdown{windowEnd(until, facts.now, calendar)};
    const std::string used = usedLine(target, facts.usedSeconds, facts.now, calendar);
    // The warning's words only while its minutes are true: a budget raised after the
    // warning, or a new day's ledger, must not keep saying five minutes for hours.
    const auto left = budgetMinutesLeft(target, facts.usedSeconds, facts.now, calendar);
    // With a 60 minute budget, 3300 used seconds leave 300, which gives 5 and shows the warning;
    // 3299 leave 301, which rounds up to 6 and falls through to the ordinary lines.
    if (warnedToday(facts, calendar) && left && *left <= warningMinutes) {
        const std::string minutes = std::to_string(*left) + " min left";
        return {"Open now" + separator + minutes, HomeRows::Tint::amber, big,
                used + separator + "under " + minutes};
    }
    if (target.rule && target.rule->windows.empty()) {
        return {"Open all day", HomeRows::Tint::moss, big, used + separator + "resets at midnight"};
    }
    // A window that runs past midnight ends beyond minute 1440: 1500 becomes 60, one o'clock.
    // Exactly 1440 is left as it is.
    const std::int64_t shown = until > noBudget ? until - noBudget : until;
    return {"Open now" + separator + "until " + TimeFormat::minute(shown, calendar),
            HomeRows::Tint::moss, big, used};
}

}  // namespace

std::int64_t todayBudget(const Target& target, Date now, const Calendar& calendar) {
    // The budget can differ by weekday, so the day is read from `now` in the given calendar. A 0
    // does not tell a missing rule from a budget of zero; callers that care test `target.rule`.
    return target.rule ? target.rule->dayBudget(calendar.weekday(now)) : 0;
}

std::optional<std::int64_t> budgetMinutesLeft(const Target& target, std::int64_t usedSeconds,
                                              Date now, const Calendar& calendar) {
    const std::int64_t budget = todayBudget(target, now, calendar);
    // None means there is nothing to run out, while 0 means the budget is spent. Callers must keep
    // the two apart.
    if (!target.rule || budget >= noBudget) {
        return std::nullopt;
    }
    // Use can go past the budget, and the remainder must not turn negative.
    const std::int64_t seconds = std::max<std::int64_t>(0, budget * 60 - usedSeconds);
    // Rounds up, so 0 appears only once nothing is left: 1 second gives (1 + 59) / 60 = 1, and 0
    // seconds give 59 / 60 = 0.
    return (seconds + 59) / 60;
}

std::string usedLine(const Target& target, std::int64_t usedSeconds, Date now,
                     const Calendar& calendar) {
    // Rounds down where `budgetMinutesLeft` rounds up, so within the budget the two add up to it:
    // 119 seconds of 60 minutes read as 1 used and 59 left.
    return std::to_string(std::max<std::int64_t>(0, usedSeconds) / 60) + " of " +
           std::to_string(todayBudget(target, now, calendar)) + " min used today";
}

Line line(const Facts& facts, const Calendar& calendar) {
    const Target& target = *facts.target;
    // The two checks below come before the status, so an application that cannot be matched shows
    // the pending tint even while its status is open. `notFound` is tested first because the
    // second check takes any reason that is not empty. Other kinds of target go straight to the
    // switch.
    const TargetStatus& status = facts.status;
    // A rule over an application no entry names holds nothing: say so, not "blocked".
    if (facts.unseen == InstalledApp::notFound && target.kind.isMacApp()) {
        return {"Cannot see it", HomeRows::Tint::pending, Quiet{"not enforced"},
                std::string(InstalledApp::notFoundTitle) + ". " + facts.unseen};
    }
    // Processes nobody can tell apart are held only when started from the menu entry.
    if (!facts.unseen.empty() && target.kind.isMacApp()) {
        return {"Menu launches only", HomeRows::Tint::pending, Quiet{"partly enforced"},
                std::string(InstalledApp::unseenTitle) + ". " + facts.unseen};
    }
    switch (status.kind()) {
        case TargetStatus::Kind::open:
            return openLine(facts, calendar);
        case TargetStatus::Kind::closed: {
            // A closed status must carry its next opening, which is read here without a test. Only
            // `exhausted` allows for there being none.
            const NextOpen next = *status.nextOpen();
            return {"Next window", HomeRows::Tint::amber,
                    Countdown{Policy::date(next, facts.now, calendar)},
                    nextOpenText(target, next, facts.now, calendar)};
        }
        case TargetStatus::Kind::exhausted:
            if (const auto& next = status.nextOpen()) {
                return {"Used up today", HomeRows::Tint::ember,
                        Countdown{Policy::date(*next, facts.now, calendar)},
                        nextOpenText(target, *next, facts.now, calendar)};
            }
            // Without a next opening there is no moment to count to, so a quiet word takes the
            // countdown's place.
            return {"Used up today", HomeRows::Tint::ember, Quiet{"spent"},
                    budgetText(target, facts.now, calendar) + " a day"};
        case TargetStatus::Kind::anchored:
            return {"Anchored", HomeRows::Tint::ember, Quiet{"locked"},
                    "Your iPhone's tag releases it" + separator +
                        RowCopy::detail(target, TargetStatus::anchored(), facts.now, calendar)};
        case TargetStatus::Kind::unconfigured:
            return {"Needs a schedule", HomeRows::Tint::pending, Quiet{"not enforced"},
                    "Set windows and a budget below"};
        case TargetStatus::Kind::blockedAllDay:
            return {"Always blocked", HomeRows::Tint::muted, Quiet{"all day"},
                    "No budget" + separator + "set one below"};
    }
    // Reached only by a kind that none of the cases names; the card then gets empty words and the
    // default tint.
    return {};
}

std::string bigText(const Big& big, Date now) {
    if (const auto* countdown = std::get_if<Countdown>(&big)) {
        return TimeFormat::countdown(now, countdown->to);
    }
    // With two alternatives, whatever is not a countdown is a quiet word. A third one added to
    // `Big` needs its own branch, since `std::get` would throw here.
    return std::get<Quiet>(big).word;
}

std::string address(const Target& target) {
    if (target.kind.isHost()) {
        return target.kind.text() + " and its subdomains";
    }
    return target.kind.text();
}

Card card(const Facts& facts, const Calendar& calendar) {
    const Target& target = *facts.target;
    Line shown = line(facts, calendar);
    // Must run before `shown` is moved into the card below. The text is fixed at `facts.now`, so a
    // ticking countdown needs a new card for each tick.
    std::string big = bigText(shown.big, facts.now);
    return {target.id,
            target.displayName(),
            target.kind,
            address(target),
            HourglassState::of(target, facts.status, *facts.runtime, facts.now, calendar),
            std::move(shown),
            std::move(big),
            "Open " + target.displayName() + "'s rule"};
}

TargetStatus statusOf(const Uuid& id, const TargetStatuses& statuses) {
    const auto found = statuses.find(id);
    return found != statuses.end() ? found->second : TargetStatus::unconfigured();
}

// List order decides between several open targets: the earliest one wins.
std::optional<Uuid> landing(const std::vector<Target>& targets, const TargetStatuses& statuses) {
    for (const Target& target : targets) {
        if (statusOf(target.id, statuses).isOpen()) {
            return target.id;
        }
    }
    if (targets.empty()) {
        return std::nullopt;
    }
    return targets.front().id;
}

// The pointer leads into the caller's vector and holds only until that list changes. An id that
// has left the list falls back to the first target, not to the open one `landing` would choose.
const Target* current(const std::vector<Target>& targets, const std::optional<Uuid>& featured) {
    if (featured) {
        for (const Target& target : targets) {
            if (target.id == *featured) {
                return &target;
            }
        }
    }
    return targets.empty() ? nullptr : &targets.front();
}

std::unordered_map<Uuid, HourglassState> glasses(const std::vector<Target>& targets,
                                                 const TargetStatuses& statuses,
                                                 const RuntimeState& runtime, Date now,
                                                 const Calendar& calendar) {
    std::unordered_map<Uuid, HourglassState> map;
    for (const Target& target : targets) {
        map.emplace(target.id, HourglassState::of(target, statusOf(target.id, statuses), runtime,
                                                  now, calendar));
    }
    return map;
}

namespace {

// Gives none both for an empty id and for one that is not in the list; `follow` has to test
// `featured` itself to tell these apart.
std::optional<std::size_t> indexOf(const std::vector<Target>& targets,
                                   const std::optional<Uuid>& id) {
    if (!id) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (targets[i].id == *id) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Uuid> turn(const std::vector<Target>& targets, const std::optional<Uuid>& featured,
                         int by) {
    const auto index = indexOf(targets, featured);
    // An id that is not in the list has no position to step from, so it comes back unchanged.
    if (!index || !turns(targets.size())) {
        return featured;
    }
    const auto n = static_cast<std::int64_t>(targets.size());
    // `%` keeps the sign of its left side, hence the second round. With 3 targets, index 0 and
    // `by` -1 give -1, then 2, the last; index 2 and `by` 1 give 3, then 0, the first.
    const std::int64_t next = ((std::int64_t(*index) + by) % n + n) % n;
    return targets[std::size_t(next)].id;
}

std::optional<Uuid> follow(const std::vector<Target>& targets, const TargetStatuses& statuses,
                           const std::optional<Uuid>& featured) {
    if (featured && !indexOf(targets, featured)) {
        return landing(targets, statuses);
    }
    return featured;
}

std::optional<Uuid> appear(const std::vector<Target>& targets, const TargetStatuses& statuses,
                           const std::optional<Uuid>& featured) {
    // Unlike `follow`, this fills an empty choice too, so a pager with targets always comes up
    // with one featured.
    return indexOf(targets, featured) ? featured : landing(targets, statuses);
}

bool turns(std::size_t count) {
    return count >= 2;
}

std::string caption(std::size_t count) {
    return turns(count) ? "Click a glass to page through, or the page to set its windows."
                        : "Click it to set its windows and budget.";
}

}  // namespace kestrova::app::HeroRows

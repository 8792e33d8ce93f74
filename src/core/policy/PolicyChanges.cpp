/*
 * Judges whether a change tightens or loosens a target and carries out the changes that have
 * waited long enough. The classify functions compare old and new, and plan turns a tier comparison
 * into a choice between applying and queueing. applyDuePending expires forgiveness, applies the
 * due entries through Applier, removes them from the queue and counts them in the day's record.
 * hasDuePending and nextDue only look at the same state, so their conditions must stay in step
 * with it.
 */
#include <algorithm>

#include "foundation/Calendar.h"
#include "core/model/Saturating.h"
#include "core/policy/Forgiveness.h"
#include "core/policy/Policy.h"
#include "core/policy/Record.h"
#include "ports/SystemClock.h"

namespace kestrova::Policy {

namespace {

Utility tierOf(const Target* target) {
    return target && target->utilityLevel ? *target->utilityLevel : Utility(Utility::useful);
}

// The pointer leads into config.targets, so it must not be kept across a change to that list.
Target* find(Config& config, const Uuid& id) {
    const auto found = std::find_if(config.targets.begin(), config.targets.end(),
                                    [&](const Target& target) { return target.id == id; });
    return found != config.targets.end() ? &*found : nullptr;
}

// std::visit needs an overload for every kind of change, so a new kind does not compile until it
// is handled here.
struct Applier {
    Config& config;

    void operator()(const PendingKind::SetRule& change) const {
        if (Target* target = find(config, change.targetID)) {
            target->rule = change.rule;
        }
    }
    void operator()(const PendingKind::RemoveTarget& change) const {
        std::erase_if(config.targets,
                      [&](const Target& target) { return target.id == change.targetID; });
    }
    void operator()(const PendingKind::SetDelay& change) const {
        config.loosenDelayHours = change.hours;
    }
    void operator()(const PendingKind::SetUtility& change) const {
        if (Target* target = find(config, change.targetID)) {
            target->utilityLevel = change.level;
        }
    }
    void operator()(const PendingKind::Unlink& change) const {
        Target* target = find(config, change.targetID);
        // The target's main kind is never removed; only the kinds in `also` can be unlinked.
        if (!target || target->kind == change.kind) {
            return;
        }
        if (target->also) {
            std::erase(*target->also, change.kind);
            // An emptied list is reset, so `also` is absent rather than present with nothing in
            // it.
            if (target->also->empty()) {
                target->also.reset();
            }
        }
    }
    void operator()(const PendingKind::SetAnchorSchedules& change) const {
        config.anchor.schedules = change.schedules;
    }
};

}  // namespace

ChangeClass classify(const std::optional<Rule>& newRule, const Target* against) {
    const Rule& old = against && against->rule ? *against->rule : Rule::unrestricted;
    const Rule& proposed = newRule ? *newRule : Rule::unrestricted;
    // An equal rule counts as tightening, so resubmitting the same rule is not treated as a
    // loosening.
    return proposed.isTighterOrEqual(old) ? ChangeClass::tightening : ChangeClass::loosening;
}

ChangeClass classify(Utility newUtility, const Target* against) {
    return newUtility >= tierOf(against) ? ChangeClass::tightening : ChangeClass::loosening;
}

UtilityPlan plan(Utility utility, const Target& target, bool queued) {
    // Picking the tier already in force changes nothing unless a tier change is queued, in which
    // case the answer is applyNow.
    if (utility == tierOf(&target)) {
        return queued ? UtilityPlan::applyNow : UtilityPlan::unchanged;
    }
    // Without a rule even a lower tier applies at once; only targets with a rule have to wait.
    if (!target.rule) {
        return UtilityPlan::applyNow;
    }
    return classify(utility, &target) == ChangeClass::loosening ? UtilityPlan::queue
                                                                : UtilityPlan::applyNow;
}

void apply(const PendingChange& change, Config& config) {
    std::visit(Applier{config}, change.kind.value);
}

bool hasDuePending(const SharedState& state, Date now) {
    return Forgiveness::expires(state.config, now) ||
           std::ranges::any_of(state.pending, [now](const PendingChange& change) {
               return change.effectiveAt <= now;
           });
}

std::optional<Date> nextDue(const SharedState& state) {
    std::optional<Date> first = Forgiveness::nextExpiry(state.config);
    for (const PendingChange& change : state.pending) {
        if (!first || change.effectiveAt < *first) {
            first = change.effectiveAt;
        }
    }
    return first;
}

bool applyDuePending(SharedState& state, Date now, const Calendar& calendar) {
    const bool expired = Forgiveness::expire(state.config, now);
    std::vector<PendingChange> due;
    for (const PendingChange& change : state.pending) {
        if (change.effectiveAt <= now) {
            due.push_back(change);
        }
    }
    if (due.empty()) {
        return expired;
    }
    // Later changes overwrite earlier ones: if two rules for one target fell due at 9:00 and
    // 10:00, the second stands. The stable sort keeps queue order for equal times.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.effectiveAt < b.effectiveAt; });
    for (const PendingChange& change : due) {
        apply(change, state.config);
    }
    // Uses the same test as the collection above, so exactly the applied entries leave the queue.
    std::erase_if(state.pending,
                  [&](const PendingChange& change) { return change.effectiveAt <= now; });
    // Changes are counted on the day they are applied, not the day they fell due, and one whose
    // target is gone still counts.
    DayRecord& record = state.runtime.days[calendar.dayKey(now)];
    record.landed = Saturating::add(record.landed, std::int64_t(due.size()));
    Record::prune(state.runtime.days, now, calendar);
    return true;
}

bool applyDuePending(SharedState& state, const SystemClock& clock, const Calendar& calendar) {
    const Date now = Clock::read(state, clock.now(), clock.uptime()).now;
    return applyDuePending(state, now, calendar);
}

}  // namespace kestrova::Policy

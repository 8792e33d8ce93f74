/*
 * Replays the edits of an ImportPlan on the live state, in the order they were planned. New
 * targets, nicknames and hosts are written straight to the config. A change planned for now first
 * passes waitNow(), which judges it against the current state, and then goes either to
 * Policy::apply or through queue() into state.pending. A change planned as queued goes to queue()
 * directly, with its landing moved by the time since planning. The order matters, since a new
 * target has to exist before the edits that name its id.
 */
#include <algorithm>

#include "core/model/ConfigLookup.h"
#include "core/model/Saturating.h"
#include "core/policy/Policy.h"
#include "core/policy/Record.h"
#include "core/setup/ConfigImport.h"

namespace kestrova::ConfigImport {

namespace {

constexpr double secondsPerHour = 3600;

// Returns a pointer into config.targets, or null for an unknown id. Adding or removing targets can
// invalidate it, so look the target up again after such a change instead of keeping the pointer.
Target* findTarget(Config& config, const Uuid& id) {
    const auto found = std::find_if(config.targets.begin(), config.targets.end(),
                                    [&](const Target& t) { return t.id == id; });
    return found == config.targets.end() ? nullptr : &*found;
}

// Whether a pending change concerns the same thing as `kind`, so that one replaces the other.
bool sameSubject(const PendingKind& pending, const PendingKind& kind) {
    if (pending.value.index() != kind.value.index()) {
        return false;
    }
    // There is a single loosening delay, so two changes to it always concern the same thing.
    if (kind.as<PendingKind::SetDelay>()) {
        return true;
    }
    // Both hold the same alternative at this point, so equal ids are enough. A pending rule gives
    // way to a new rule for that target, but not to a new tier for it.
    if (kind.as<PendingKind::SetRule>() || kind.as<PendingKind::RemoveTarget>() ||
        kind.as<PendingKind::SetUtility>()) {
        return pending.targetID() == kind.targetID();
    }
    return false;
}

void dropSameSubject(std::vector<PendingChange>& pending, const PendingKind& kind) {
    std::erase_if(pending, [&](const PendingChange& c) { return sameSubject(c.kind, kind); });
}

bool tierChangePending(const std::vector<PendingChange>& pending, const Uuid& id) {
    return std::any_of(pending.begin(), pending.end(), [&](const PendingChange& c) {
        const auto* change = c.kind.as<PendingKind::SetUtility>();
        return change && change->targetID == id;
    });
}

// How long the change must wait against the state as it is now; none when it tightens.
// The review may be old: a rule, tier or delay tightened since then turns a change
// planned as a tightening into a loosening, which must not skip its delay.
std::optional<double> waitNow(const PendingKind& kind, SharedState& state) {
    auto& config = state.config;
    if (const auto* rule = kind.as<PendingKind::SetRule>()) {
        const auto* target = findTarget(config, rule->targetID);
        if (target && Policy::classify(rule->rule, target) == ChangeClass::loosening) {
            return double(config.delayHours(*target)) * secondsPerHour;
        }
    } else if (const auto* tier = kind.as<PendingKind::SetUtility>()) {
        const auto* target = findTarget(config, tier->targetID);
        if (target &&
            Policy::plan(tier->level, *target, tierChangePending(state.pending, tier->targetID)) ==
                UtilityPlan::queue) {
            return double(config.delayHours(*target)) * secondsPerHour;
        }
    } else if (const auto* delay = kind.as<PendingKind::SetDelay>()) {
        // Fewer hours is the loosening direction: from 24, a change to 12 waits and a change to 48
        // does not.
        if (delay->hours < config.loosenDelayHours) {
            return config.longestDelay();
        }
    }
    // Also reached when the target is gone, as there is then nothing to classify against.
    return std::nullopt;
}

void queue(const PendingChange& change, SharedState& state, Date now, const Calendar& calendar) {
    // Compares only the kind, not the id or the landing. Importing the same file twice therefore
    // keeps the first entry and its landing: the wait does not start over and the day's count does
    // not grow.
    const bool alreadyPending =
        std::any_of(state.pending.begin(), state.pending.end(),
                    [&](const PendingChange& c) { return c.kind == change.kind; });
    if (alreadyPending) {
        return;
    }
    dropSameSubject(state.pending, change.kind);
    state.pending.push_back(change);
    auto& days = state.runtime.days;
    // This refers to an entry inside `days`, so the count is written before prune() gets to change
    // the container.
    std::int64_t& queued = days[Policy::dayKey(now, calendar)].queued;
    queued = Saturating::add(queued, 1);
    Record::prune(days, now, calendar);
}

void addTarget(const Target& target, Config& config) {
    // The same app or website may have become managed since planning. The target already there
    // then stays, and the planned id never enters the config; nickname and host edits for that id
    // find no target and do nothing.
    if (!ConfigLookup::target(config, target.kind)) {
        config.targets.push_back(target);
    }
}

void link(const ImportPlan::Edit::Link& edit, Config& config) {
    for (const auto& host : edit.hosts) {
        auto* target = findTarget(config, edit.targetID);
        if (!target) {
            return;
        }
        // Ownership is checked again because the config may have changed since planning. A host
        // that already belongs to a target stays with it.
        if (ConfigLookup::targetForHost(config, host)) {
            continue;
        }
        if (!target->also) {
            target->also.emplace();
        }
        target->also->push_back(TargetKind::host(host));
    }
}

void applyNow(const PendingKind& kind, SharedState& state, Date now, Date wallNow,
              const Calendar& calendar) {
    if (const auto wait = waitNow(kind, state)) {
        // The wait counts in full from `now`, not from the planning moment: 24 hours give a
        // landing of now plus 86400 seconds.
        queue(PendingChange{Uuid::random(), kind, wallNow, now.adding(*wait)}, state, now,
              calendar);
        return;
    }
    // An older pending change on the same subject would otherwise stay queued and could later land
    // over the value set here.
    dropSameSubject(state.pending, kind);
    Policy::apply(PendingChange{Uuid::random(), kind, wallNow, now}, state.config);
}

}  // namespace

void apply(const ImportPlan& plan, SharedState& state, Date now, Date wallNow,
           const Calendar& calendar) {
    // Landings were computed from plannedAt, so time spent on the review would eat into the wait.
    // A landing planned at T + 24 h and applied 10 minutes later moves by 600 seconds to T + 24 h
    // 10 min. If `now` lies before plannedAt the shift is 0, so a landing is never brought
    // forward.
    const auto shift = std::max(0.0, now.secondsSince(plan.plannedAt));
    for (const auto& edit : plan.edits) {
        if (const auto* add = edit.as<ImportPlan::Edit::AddTarget>()) {
            addTarget(add->target, state.config);
        } else if (const auto* name = edit.as<ImportPlan::Edit::SetNickname>()) {
            if (auto* target = findTarget(state.config, name->targetID)) {
                target->nickname = name->nickname;
            }
        } else if (const auto* hosts = edit.as<ImportPlan::Edit::Link>()) {
            link(*hosts, state.config);
        } else if (const auto* change = edit.as<ImportPlan::Edit::ApplyNow>()) {
            applyNow(change->kind, state, now, wallNow, calendar);
        } else if (const auto* queued = edit.as<ImportPlan::Edit::Queue>()) {
            auto moved = queued->change;
            moved.effectiveAt = moved.effectiveAt.adding(shift);
            queue(moved, state, now, calendar);
        }
    }
}

}  // namespace kestrova::ConfigImport

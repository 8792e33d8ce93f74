/*
 * Counts the windows and Anchor times a state needs and words a refusal when proposed schedules
 * would exceed the allowance. Saved and waiting entries go into the same sets, so a time used
 * twice costs one place. The check for a proposal adds it to a copy of the state as one more
 * waiting change and runs the same counts on that copy.
 */
#include "core/policy/ActivityLimit.h"

#include <algorithm>
#include <limits>

namespace kestrova::ActivityLimit {

namespace {

void insertSpans(std::set<TimeWindow>& spans, const Rule& rule) {
    // A rule that never allows anything adds nothing, whatever windows it still lists.
    if (!rule.isEverAllowed()) {
        return;
    }
    for (const TimeWindow& window : rule.windows) {
        // Replacing the days lets the set merge windows that differ only by day: 540 to 600 on
        // Monday and 540 to 600 on Friday count once.
        spans.insert({window.startMinute, window.endMinute, Weekdays::everyDay});
    }
}

bool hasTarget(const Config& config, const Uuid& id) {
    return std::any_of(config.targets.begin(), config.targets.end(),
                       [&](const Target& target) { return target.id == id; });
}

}  // namespace

std::set<TimeWindow> spans(const SharedState& state) {
    std::set<TimeWindow> result;
    for (const Target& target : state.config.targets) {
        if (target.rule) {
            insertSpans(result, *target.rule);
        }
    }
    for (const PendingChange& change : state.pending) {
        const auto* setRule = change.kind.as<PendingKind::SetRule>();
        // A waiting rule for a target that is not in the config is left out.
        if (setRule != nullptr && hasTarget(state.config, setRule->targetID)) {
            insertSpans(result, setRule->rule);
        }
    }
    return result;
}

AnchorMinutes anchorMinutes(const SharedState& state) {
    AnchorMinutes minutes;
    const auto add = [&](const std::vector<AnchorSchedule>& schedules) {
        for (const AnchorSchedule& schedule : schedules) {
            // Drops and lifts are kept apart: two drops at 540 count once, but a drop at 540 and a
            // lift at 540 count as two.
            minutes.drops.insert(schedule.minuteOfDay);
            if (schedule.liftMinuteOfDay) {
                minutes.lifts.insert(*schedule.liftMinuteOfDay);
            }
        }
    };
    add(state.config.anchor.schedules);
    for (const PendingChange& change : state.pending) {
        if (const auto* set = change.kind.as<PendingKind::SetAnchorSchedules>()) {
            add(set->schedules);
        }
    }
    return minutes;
}

std::int64_t anchorActivities(const SharedState& state) {
    const AnchorMinutes minutes = anchorMinutes(state);
    const AnchorProfile& anchor = state.config.anchor;
    const bool timedDrop = anchor.isAnchored && anchor.until.has_value();
    return std::int64_t(minutes.drops.size() + minutes.lifts.size()) + (timedDrop ? 1 : 0);
}

std::optional<std::string> reason(const std::vector<AnchorSchedule>& schedules,
                                  const SharedState& state) {
    // Counted only: the proposal waits beside every saved and waiting schedule.
    SharedState counted = state;
    // The id and dates do not affect the result, since the counts read only a change's kind.
    // Schedules that reuse saved minutes add nothing.
    counted.pending.push_back({Uuid::random(), PendingKind::setAnchorSchedules(schedules), Date{},
                               Date{std::numeric_limits<double>::max()}});
    const std::int64_t count = std::int64_t(spans(counted).size()) + anchorActivities(counted);
    // A count of exactly 19 still fits; 20 is refused.
    if (count <= allowance) {
        return std::nullopt;
    }
    return "That would need " + std::to_string(count) +
           " windows and anchor times across everything Kestrova manages, and iOS allows " +
           std::to_string(allowance) +
           ". Drop a time, or give it a minute another drop or lift already uses.";
}

}  // namespace kestrova::ActivityLimit

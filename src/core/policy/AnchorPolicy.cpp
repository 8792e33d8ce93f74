/*
 * Applies scheduled drops to the Anchor in a config, lifts it when its end has passed, and judges
 * how strict a schedule change is. A catch-up check walks the due moments from oldest to newest,
 * and each one is handled by the single-drop step, which changes the config in place. All steps of
 * one check use the same `now`, so a drop whose lift has already passed has no effect.
 */
#include "core/policy/AnchorPolicy.h"

#include <algorithm>

#include "foundation/Calendar.h"
#include "core/model/Saturating.h"
#include "core/policy/AnchorSchedules.h"

namespace kestrova::Policy {

namespace {

constexpr std::int64_t minutesPerDay = 1440;

const AnchorSchedule* dueSchedule(const std::vector<AnchorSchedule>& schedules, Date due,
                                  const Calendar& calendar) {
    // List order matters: when two schedules drop at the same moment, the earlier entry decides.
    for (const AnchorSchedule& schedule : schedules) {
        if (AnchorSchedules::dropsAt(schedule, due, calendar)) {
            return &schedule;
        }
    }
    return nullptr;
}

// Only the chosen scope can be empty in this sense. In the other case an empty list means that
// nothing is excepted, as isCovered reads it.
bool holdsNothing(const AnchorProfile& anchor) {
    return anchor.scope == AnchorProfile::Scope::chosen && anchor.kinds.empty();
}

// Minutes from `from` to the schedule's lift, 0 ... 1439.
std::int64_t hold(const AnchorSchedule& schedule, std::int64_t from) {
    // Needs a schedule with a lift time. The remainder is negative when the lift is past midnight:
    // from 1320 (22:00) to 360 (06:00) it is -960, and adding a day gives 480.
    const std::int64_t minutes = (*schedule.liftMinuteOfDay - from) % minutesPerDay;
    return minutes < 0 ? minutes + minutesPerDay : minutes;
}

bool covers(const AnchorSchedule& candidate, const AnchorSchedule& old, int weekday) {
    if (candidate.minuteOfDay != old.minuteOfDay || !candidate.days.contains(weekday)) {
        return false;
    }
    // A candidate without a lift holds until the tag, so it covers every old hold. An old schedule
    // without a lift can in turn be covered only by such a candidate.
    if (!candidate.liftMinuteOfDay) {
        return true;
    }
    return old.liftMinuteOfDay && hold(candidate, old.minuteOfDay) >= hold(old, old.minuteOfDay);
}

bool isCovered(const Target& target, const AnchorProfile& anchor) {
    const std::vector<TargetKind> kinds = target.kinds();
    const auto chosen = [&](const TargetKind& kind) {
        return std::find(anchor.kinds.begin(), anchor.kinds.end(), kind) != anchor.kinds.end();
    };
    // With the chosen scope one listed kind is enough. Otherwise the list holds exceptions, and a
    // target escapes only if all its kinds are on it.
    if (anchor.scope == AnchorProfile::Scope::chosen) {
        return std::any_of(kinds.begin(), kinds.end(), chosen);
    }
    // The empty test comes first because all_of is true for a target without kinds, which would
    // then count as excepted by an empty list.
    return anchor.kinds.empty() || !std::all_of(kinds.begin(), kinds.end(), chosen);
}

}  // namespace

std::optional<AnchorSchedule> scheduledDrop(Config& config, Date due, Date now,
                                            const Calendar& calendar) {
    // Must come before the isAnchored test below: an expired Anchor then counts as up and gets a
    // new start and end, instead of having its past end merged. This lift stays in the config even
    // when the function returns none.
    liftExpiredAnchor(config, now);
    AnchorProfile& anchor = config.anchor;
    const AnchorSchedule* deciding = dueSchedule(anchor.schedules, due, calendar);
    if (deciding == nullptr || holdsNothing(anchor) || anchor.tags.empty()) {
        return std::nullopt;
    }
    // The lift belongs to the due drop's own day: a check that comes late, after it,
    // drops nothing.
    const std::optional<Date> lift = AnchorSchedules::liftDate(*deciding, due, calendar);
    if (lift && *lift <= now) {
        return std::nullopt;
    }
    if (!anchor.isAnchored) {
        anchor.isAnchored = true;
        anchor.anchoredAt = now;
        anchor.until = lift;
        anchor.sequence = Saturating::add(anchor.sequence, 1);
        return *deciding;
    }
    // An Anchor already down can only be held longer. Down until 12:00, a drop lifting at 15:00
    // moves the end to 15:00; one lifting at 11:00 changes nothing and returns none. The start,
    // anchoredAt, is kept.
    const std::optional<Date> until = tighterUntil(anchor.until, lift);
    if (until == anchor.until) {
        return std::nullopt;
    }
    anchor.until = until;
    anchor.sequence = Saturating::add(anchor.sequence, 1);
    return *deciding;
}

namespace {

Date firstDropCursor(Date after, Date now, const Calendar& calendar) {
    // The floor limits how many past drops the loop walks after a long gap. If `after` is later
    // than `now`, it wins, and no drop is found due.
    return std::max(after, calendar.addingDays(-8, now));
}

}  // namespace

bool hasScheduledDrop(const Config& config, Date after, Date now, const Calendar& calendar) {
    const auto due = AnchorSchedules::nextDrop(config.anchor.schedules,
                                               firstDropCursor(after, now, calendar), calendar);
    return due && *due <= now;
}

std::vector<AnchorSchedule> scheduledDrops(Config& config, Date after, Date now,
                                           const Calendar& calendar) {
    std::vector<AnchorSchedule> changed;
    Date cursor = firstDropCursor(after, now, calendar);
    // Last check at 08:00, now 13:00: a 09:00 drop lifting at 10:00 is passed over, then a 12:00
    // drop lifting at 14:00 takes hold.
    while (const auto due = AnchorSchedules::nextDrop(config.anchor.schedules, cursor, calendar)) {
        if (*due > now) {
            break;
        }
        if (auto schedule = scheduledDrop(config, *due, now, calendar)) {
            changed.push_back(std::move(*schedule));
        }
        // The cursor moves on even when the drop changed nothing. nextDrop looks strictly after
        // it, so the same moment is not found again and the loop ends.
        cursor = *due;
    }
    return changed;
}

bool hasExpiredAnchor(const Config& config, Date now) {
    const AnchorProfile& anchor = config.anchor;
    // An end equal to `now` has passed. An Anchor without an end does not expire.
    return anchor.isAnchored && anchor.until && *anchor.until <= now;
}

bool liftExpiredAnchor(Config& config, Date now) {
    if (!hasExpiredAnchor(config, now)) {
        return false;
    }
    AnchorProfile& anchor = config.anchor;
    anchor.isAnchored = false;
    anchor.anchoredAt.reset();
    anchor.until.reset();
    return true;
}

std::optional<Date> tighterUntil(std::optional<Date> a, std::optional<Date> b) {
    if (!a || !b) {
        return std::nullopt;
    }
    return std::max(*a, *b);
}

ChangeClass classify(const std::vector<AnchorSchedule>& newSchedules,
                     const std::vector<AnchorSchedule>& old) {
    // With no old schedules the result is tightening. Moving a drop to another minute, even an
    // earlier one, is loosening unless another new schedule keeps the old minute.
    for (const AnchorSchedule& o : old) {
        for (int weekday = 1; weekday <= 7; ++weekday) {
            if (!o.days.contains(weekday)) {
                continue;
            }
            // Each weekday is matched separately, so two new schedules may share the days of one
            // old schedule.
            const bool covered =
                std::any_of(newSchedules.begin(), newSchedules.end(),
                            [&](const AnchorSchedule& n) { return covers(n, o, weekday); });
            if (!covered) {
                return ChangeClass::loosening;
            }
        }
    }
    return ChangeClass::tightening;
}

std::int64_t anchorDelayHours(const Config& config) {
    std::optional<std::int64_t> longest;
    for (const Target& target : config.targets) {
        if (isCovered(target, config.anchor)) {
            // Covered targets with delays of 2 and 5 hours give 5. The config's own delay is used
            // only when no target is covered.
            longest = std::max(longest.value_or(0), config.delayHours(target));
        }
    }
    return longest.value_or(config.delayHours());
}

}  // namespace kestrova::Policy

/*
 * Keeps an edited list of drop times beside the list it started from and judges it against the
 * shared state. Single drafts are read and written by id; validationError() then checks the list
 * as a whole, canSave() also asks for an edit, and notes() builds on canSave(). None of these
 * checks changes the state. The DraftRowFields edits take a record by value and return the changed
 * copy, so the caller's own record stays as it was.
 */
#include "app/views/anchor/ScheduleDrafts.h"

#include <algorithm>

#include "app/views/anchor/AnchorScheduleSummaries.h"
#include "foundation/Calendar.h"
#include "core/policy/ActivityLimit.h"
#include "core/policy/AnchorPolicy.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app {

namespace {

bool waitsInPending(const SharedState& state) {
    return std::any_of(state.pending.begin(), state.pending.end(), [](const PendingChange& c) {
        return c.kind.as<PendingKind::SetAnchorSchedules>() != nullptr;
    });
}

}  // namespace

// Members are initialised in the order the class declares them, so drafts_ has to be declared
// first: it copies the list that original_ then moves from.
ScheduleDrafts::ScheduleDrafts(std::vector<AnchorSchedule> inForce)
    : drafts_(inForce), original_(std::move(inForce)) {}

AnchorSchedule ScheduleDrafts::newDraft() {
    // Minute 1320 is 22 * 60, so 22:00. With no lift minute the draft starts as one that does not
    // lift by itself.
    return AnchorSchedule{Uuid::random(), 1320, Weekdays::workdays, std::nullopt};
}

// The reference holds only until the list next changes, since adding or erasing can move the
// drafts.
const AnchorSchedule& ScheduleDrafts::add() {
    drafts_.push_back(newDraft());
    return drafts_.back();
}

void ScheduleDrafts::remove(const Uuid& id) {
    std::erase_if(drafts_, [&](const AnchorSchedule& draft) { return draft.id == id; });
}

// A record whose id is no longer in the list comes back as it was passed in.
AnchorSchedule ScheduleDrafts::read(const AnchorSchedule& schedule) const {
    const auto found = std::find_if(drafts_.begin(), drafts_.end(),
                                    [&](const AnchorSchedule& d) { return d.id == schedule.id; });
    return found == drafts_.end() ? schedule : *found;
}

// An unknown id is ignored, so a late write for a removed draft does not bring it back.
void ScheduleDrafts::write(const AnchorSchedule& schedule) {
    const auto found = std::find_if(drafts_.begin(), drafts_.end(),
                                    [&](const AnchorSchedule& d) { return d.id == schedule.id; });
    if (found != drafts_.end()) {
        *found = schedule;
    }
}

std::optional<std::string> ScheduleDrafts::validationError(const SharedState& state,
                                                          Date now) const {
    // The model refuses any change while the Anchor holds; a sheet left open across a
    // scheduled drop says so instead of closing as if it had saved.
    if (state.config.anchor.holds(now)) {
        return std::string(AnchorScheduleSummaries::lockedLead);
    }
    // The checks run in order and the first that fails gives the message.
    if (std::any_of(drafts_.begin(), drafts_.end(),
                    [](const AnchorSchedule& d) { return d.days.isEmpty(); })) {
        return "Each drop needs at least one day.";
    }
    // Only equal minutes are refused here. A drop at 1320 with a lift at 420 passes, although 420
    // is the smaller number.
    if (std::any_of(drafts_.begin(), drafts_.end(), [](const AnchorSchedule& d) {
            return d.liftMinuteOfDay && *d.liftMinuteOfDay == d.minuteOfDay;
        })) {
        return "A lift has to come after its drop.";
    }
    return ActivityLimit::reason(drafts_, state);
}

bool ScheduleDrafts::canSave(const SharedState& state, Date now) const {
    return isEdited() && !validationError(state, now);
}

std::vector<std::string> ScheduleDrafts::notes(const SharedState& state, Date now) const {
    std::vector<std::string> lines;
    if (canSave(state, now)) {
        const auto& inForce = state.config.anchor.schedules;
        // Compared with the schedules in force in the given state, not with the list the drafts
        // started from.
        if (Policy::classify(drafts_, inForce) == ChangeClass::tightening) {
            lines.emplace_back("Saving applies at once.");
        } else {
            lines.push_back("This gives time back, so it waits " +
                            TimeFormat::delay(Policy::anchorDelayHours(state.config)) +
                            " in Pending before it applies.");
        }
    }
    // This does not depend on canSave(), so the note can stand alone or follow one of those above.
    if (waitsInPending(state)) {
        lines.emplace_back(replacesWaiting);
    }
    return lines;
}

namespace DraftRowFields {

bool liftsBySelf(const AnchorSchedule& schedule) { return schedule.liftMinuteOfDay.has_value(); }

// Switching on keeps a lift already set. Switching off discards it, so switching on again starts
// from defaultLift and not from the earlier time.
AnchorSchedule withLiftsBySelf(AnchorSchedule schedule, bool on) {
    if (!on) {
        schedule.liftMinuteOfDay.reset();
    } else if (!schedule.liftMinuteOfDay) {
        schedule.liftMinuteOfDay = defaultLift;
    }
    return schedule;
}

std::int64_t liftMinute(const AnchorSchedule& schedule) {
    return schedule.liftMinuteOfDay.value_or(defaultLift);
}

// Setting a minute also makes liftsBySelf() true, even if the record had no lift before.
AnchorSchedule withLiftMinute(AnchorSchedule schedule, std::int64_t minute) {
    schedule.liftMinuteOfDay = minute;
    return schedule;
}

AnchorSchedule withDropMinute(AnchorSchedule schedule, std::int64_t minute) {
    schedule.minuteOfDay = minute;
    return schedule;
}

AnchorSchedule withDays(AnchorSchedule schedule, Weekdays days) {
    schedule.days = days;
    return schedule;
}

DaysSummary daysSummary(Weekdays days, const Calendar& calendar) {
    if (days.isEmpty()) {
        return {"No days", true};
    }
    return {TimeFormat::days(days, calendar), false};
}

}  // namespace DraftRowFields

}  // namespace kestrova::app

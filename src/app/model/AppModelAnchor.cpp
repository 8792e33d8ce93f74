// The Anchor's operations from this computer.

#include <algorithm>

#include "app/model/AppModel.h"
#include "core/link/AnchorCandidates.h"
#include "core/link/AnchorSync.h"
#include "core/policy/AnchorPolicy.h"
#include "core/policy/Policy.h"
#include "core/policy/Record.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app {

namespace {

// An Anchor whose end has come counts as lifted.
void clearLapsed(AnchorProfile& anchor, Date now) {
    // The bound is inclusive: an end set for 10:00 is cleared at 10:00 sharp. An Anchor without an
    // end is left as it is, however long it has been down.
    if (anchor.isAnchored && anchor.until && *anchor.until <= now) {
        anchor.isAnchored = false;
        anchor.anchoredAt.reset();
        anchor.until.reset();
    }
}

// Gathers every finding and leaves the choice of which one to report to DropRefusal::first.
// dropAnchor and dropRefusal both go through here, so the action and the query apply the same
// conditions.
std::optional<Policy::DropRefusal> refusalFor(const AnchorProfile& anchor, Date now,
                                              bool cloudAvailable, bool hasKey) {
    Policy::DropRefusal::Findings findings;
    // An empty list refuses only in the chosen scope, where it would hold nothing. In the other
    // scope the list names what is let through, so an empty one still holds something.
    findings.nothingChosen = anchor.scope == AnchorProfile::Scope::chosen && anchor.kinds.empty();
    findings.noCloud = !cloudAvailable;
    findings.noLinkedPhone = !hasKey;
    findings.alreadyAnchored = anchor.holds(now);
    return Policy::DropRefusal::first(findings);
}

// Used as the erase predicate that clears queued schedule changes while leaving pending changes of
// other kinds in place.
bool isScheduleChange(const PendingChange& change) {
    return change.kind.as<PendingKind::SetAnchorSchedules>() != nullptr;
}

}  // namespace

// Returns nothing when the Anchor was dropped and a sentence for the user when it was not. The
// order is save, enforce here, then publish, so other devices hear only of an Anchor that is
// already stored.
std::optional<std::string> AppModel::dropAnchor() {
    // Both refreshes come before the update because the refusal is judged on cloudAvailable_ and
    // hasKey_.
    refreshCloudAvailability("about to drop");
    refreshLink();
    std::optional<Policy::DropRefusal> refusal;
    AnchorProfile dropped;
    Date now;
    // The closure hands its findings out through refusal, dropped and now, which the steps after
    // the update rely on.
    const auto saved = ports_.store.update([&](SharedState& state) {
        // The same trusted moment serves the lapse check, the anchoredAt stamp and the published
        // record, so the three cannot disagree.
        now = trustedReading(state).now;
        // Works on a copy, so a refusal leaves the state untouched, including the clearing of a
        // lapsed Anchor.
        AnchorProfile anchor = state.config.anchor;
        clearLapsed(anchor, now);
        refusal = refusalFor(anchor, now, cloudAvailable_, hasKey_);
        if (refusal) {
            return false;
        }
        anchor.isAnchored = true;
        anchor.anchoredAt = now;
        anchor.until.reset();  // a drop by hand ends only by the tag
        // Each drop takes the next number, so a profile at 4 is stored and published as 5.
        anchor.sequence += 1;
        state.config.anchor = anchor;
        dropped = anchor;
        return true;
    });
    // A refused drop also leaves the closure with false, so it must be told apart here before the
    // save result is read as a storage failure.
    if (refusal) {
        return std::string(refusal->message());
    }
    if (!saved.stored) {
        // Publishing an Anchor this computer does not hold would lock the others alone.
        log("anchor drop not saved; nothing published");
        return "The anchor could not be saved here, so it was not dropped. Try again.";
    }
    log("anchored (computer): " + dropped.heldDescription());
    enforce("anchor");
    // A failed publish is only logged. The Anchor is already saved and enforced here, so the drop
    // still counts as done.
    if (!AnchorSync::publish(ports_.link, dropped, AnchorRecord::Origin::drop, now)) {
        log("anchor not published: the sync folder did not store the record");
    }
    finishGuide(Half::anchor);
    return std::nullopt;
}

// Answers from the state and time the model already holds, without refreshing anything. dropAnchor
// judges again on fresh readings, so its answer can differ from this one.
std::optional<Policy::DropRefusal> AppModel::dropRefusal() const {
    return refusalFor(state_.config.anchor, now_, cloudAvailable_, hasKey_);
}

// Replaces the whole schedule list. A tightening applies at once, other changes are queued, and
// asking for the schedules already in force cancels whatever was queued.
ProposalResult AppModel::setAnchorSchedules(const std::vector<AnchorSchedule>& schedules) {
    auto result = ProposalResult::unchanged();
    bool cancelledOnly = false;
    const auto saved = ports_.store.update([&](SharedState& state) {
        // Both outcomes are set again inside the closure, so they describe its latest run even if
        // it is entered more than once.
        result = ProposalResult::unchanged();
        cancelledOnly = false;
        const Date now = trustedReading(state).now;
        AnchorProfile& anchor = state.config.anchor;
        // While the Anchor holds, neither the schedules nor the queue may change.
        if (anchor.holds(now)) {
            return false;
        }
        clearLapsed(anchor, now);
        // Earlier queued schedule changes go before the new request is judged, so at most one is
        // ever waiting and the newest request wins.
        const auto removed = std::erase_if(state.pending, isScheduleChange);
        const Calendar calendar = this->calendar();
        // Today's record is made only where a change is counted: a tightening counts none.
        auto today = [&]() -> DayRecord& { return state.runtime.days[Policy::dayKey(now, calendar)]; };
        if (schedules == anchor.schedules) {
            if (removed == 0) {
                return false;
            }
            // Counts changes, not requests: if two were queued, today's cancelled count rises by
            // two.
            today().cancelled += std::int64_t(removed);
            Record::prune(state.runtime.days, now, calendar);
            cancelledOnly = true;
            return true;
        }
        if (Policy::classify(schedules, anchor.schedules) == ChangeClass::tightening) {
            anchor.schedules = schedules;
            result = ProposalResult::appliedNow();
            return true;
        }
        // The delay is in hours and the date arithmetic in seconds, so 24 hours adds 86400. The
        // landing is reckoned from the trusted time, while the queued entry also carries the plain
        // clock's reading.
        const Date landing = now.adding(double(Policy::anchorDelayHours(state.config)) * 3600);
        state.pending.push_back(PendingChange{Uuid::random(),
                                              PendingKind::setAnchorSchedules(schedules),
                                              ports_.clock.now(), landing});
        today().queued += 1;
        Record::prune(state.runtime.days, now, calendar);
        result = ProposalResult::scheduled(landing);
        return true;
    });
    // Whatever the closure noted in result, a change that was not saved is reported as unchanged.
    if (!saved.saved) {
        return ProposalResult::unchanged();
    }
    // A cancellation was saved but still returns unchanged, because the schedules in force stayed
    // the same. The flag exists to word the log.
    if (cancelledOnly) {
        log("anchor schedule: cancelled the queued change");
    } else {
        log("anchor schedule: " + TimeFormat::anchorSchedules(schedules, calendar()) + " (" +
            (result == ProposalResult::appliedNow() ? "now" : "queued") + ")");
    }
    enforce("anchor schedule");
    return result;
}

void AppModel::setAnchorScope(AnchorProfile::Scope scope) {
    std::size_t count = 0;
    const auto saved = ports_.store.update([&](SharedState& state) {
        AnchorProfile& anchor = state.config.anchor;
        // Choosing the current scope again stops here, since going on would reset the user's list
        // to its starting contents.
        if (anchor.holds(trustedReading(state).now) || anchor.scope == scope) {
            return false;
        }
        anchor.scope = scope;
        // The list means opposite things in the two scopes, so it starts over on a switch. Carried
        // across, items that were held would become the ones let through.
        anchor.kinds = scope == AnchorProfile::Scope::everythingExcept
                           ? AnchorCandidates::essentialKinds(state.config)
                           : std::vector<TargetKind>{};
        count = anchor.kinds.size();
        return true;
    });
    if (!saved.saved) {
        return;
    }
    log("anchor: scope is now " + scope.rawValue() + "; the list starts with " +
        std::to_string(count) + " item(s)");
    enforce("anchor scope");
}

void AppModel::setAnchorKinds(const std::vector<TargetKind>& kinds) {
    AnchorProfile::Scope scope = AnchorProfile::Scope::chosen;
    const auto saved = ports_.store.update([&](SharedState& state) {
        AnchorProfile& anchor = state.config.anchor;
        // The lists are compared in order, so the same kinds in a different order count as an
        // edit.
        if (anchor.holds(trustedReading(state).now) || anchor.kinds == kinds) {
            return false;
        }
        anchor.kinds = kinds;
        // Carried out of the closure so the log can say whether the saved list lets its items
        // through or holds them.
        scope = anchor.scope;
        return true;
    });
    if (!saved.saved) {
        return;
    }
    log(std::string("anchor: now ") +
        (scope == AnchorProfile::Scope::everythingExcept ? "lets through" : "holds") + " " +
        std::to_string(kinds.size()) + " item(s)");
    enforce("anchor edit");
    settleLink("anchor edit");
}

// Returns a sentence when the kind cannot be added or is already listed. The checks run on a fresh
// load, and setAnchorKinds tests the hold again inside its own update.
std::optional<std::string> AppModel::addToAnchor(const TargetKind& kind) {
    const SharedState state = ports_.store.load();
    const AnchorProfile& anchor = state.config.anchor;
    if (anchor.holds(trustedReading(state).now)) {
        return "The anchor is down. Scan your tag on your iPhone to change the list.";
    }
    if (std::find(anchor.kinds.begin(), anchor.kinds.end(), kind) != anchor.kinds.end()) {
        return anchor.scope == AnchorProfile::Scope::everythingExcept ? "That already stays open."
                                                                      : "That is already held.";
    }
    std::vector<TargetKind> kinds = anchor.kinds;
    kinds.push_back(kind);
    setAnchorKinds(kinds);
    return std::nullopt;
}

}  // namespace kestrova::app

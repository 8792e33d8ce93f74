/*
 * Computes the sections and rows of the rules list, and the single menu entry of a row, from state
 * passed in and a given time. content() filters the landed targets by name, lets HomeGroups sort
 * them into titled sections, and builds each row from the target, its status and its pending
 * change. Two readings of the state are in play: targets, statuses and the Anchor come from the
 * landed one, and pending changes from the stored one. anchorMenu() picks the entry, and
 * kindsWithout() gives the list that taking a kind off leaves.
 */
#include "app/views/list/RulesListRows.h"

#include <algorithm>
#include <iterator>

#include "app/views/sheetkit/HomeRows.h"
#include "core/home/HomeGroups.h"
#include "core/kit/RowCopy.h"
#include "core/link/AnchorCandidates.h"
#include "core/policy/Clock.h"
#include "core/policy/Policy.h"
#include "foundation/Calendar.h"

namespace kestrova::app::RulesListRows {

namespace {

// Gives the first change in stored order for the target, or null. The pointer leads into
// state.pending, so it is good only while that list is unchanged.
const PendingChange* pendingOf(const SharedState& state, const Uuid& id) {
    const auto found =
        std::find_if(state.pending.begin(), state.pending.end(),
                     [&id](const PendingChange& change) { return change.targetID() == id; });
    return found == state.pending.end() ? nullptr : &*found;
}

}  // namespace

Content content(const Facts& facts, const Calendar& calendar) {
    return content(facts, LandedState(*facts.state, facts.now, facts.zone, calendar), calendar);
}

Content content(const Facts& facts, const LandedState& landedState, const Calendar& calendar) {
    const SharedState& state = landedState.stored();
    const SharedState& landed = landedState.landed();
    const TargetStatuses& statuses = landedState.statuses();

    // Without a filter the list is every target: no copy of them is needed.
    std::vector<Target> kept;
    if (!facts.filter.empty()) {
        for (const Target& target : landed.config.targets) {
            if (HomeRows::matches(target.displayName(), facts.filter)) {
                kept.push_back(target);
            }
        }
    }
    // Both arms are existing vectors, so this binds to one of them without a copy. kept is
    // declared outside the filter's block because it must live as long as this reference.
    const std::vector<Target>& listed = facts.filter.empty() ? landed.config.targets : kept;

    Content made;
    made.foot = facts.filter.empty();
    if (listed.empty()) {
        // The filter decides first: with one set, even a config without targets gives noMatches,
        // and the invitation appears only when there is no filter and no target.
        made.empty = facts.filter.empty() ? Empty::invitation : Empty::noMatches;
        return made;
    }
    const HomeGroups groups(listed, statuses, facts.now, calendar);
    for (const HomeGroups::SectionRef& section : groups.sectionRefs()) {
        Section block{section.title, {}};
        block.rows.reserve(section.targets.size());
        for (const Target* listedTarget : section.targets) {
            const Target& target = *listedTarget;
            const auto found = statuses.find(target.id);
            // A target with no entry among the statuses counts as unconfigured, so it still gets
            // its row.
            const TargetStatus status =
                found == statuses.end() ? TargetStatus::unconfigured() : found->second;
            Row row;
            row.id = target.id;
            row.kind = target.kind;
            row.name = target.displayName();
            row.detail = RowCopy::detail(target, status, facts.now, calendar);
            row.held = AnchorCandidates::willHold(landed.config.anchor, target);
            if (const PendingChange* change = pendingOf(state, target.id)) {
                row.pending = RowCopy::pendingLine(*change, calendar);
            }
            row.status = status;
            row.glass = HourglassState::of(target, status, landed.runtime, facts.now, calendar);
            // A target without a rule is not all day: the rule must exist and have no windows.
            row.allDay = target.rule && target.rule->windows.empty();
            // An empty selection equals no id, so then no row is marked.
            row.selected = facts.selection == target.id;
            block.rows.push_back(std::move(row));
        }
        made.sections.push_back(std::move(block));
    }
    return made;
}

std::optional<MenuItem> anchorMenu(const AnchorProfile& anchor, const Target& target, Date now) {
    if (anchor.holds(now)) {
        return std::nullopt;
    }
    const bool listed =
        std::find(anchor.kinds.begin(), anchor.kinds.end(), target.kind) != anchor.kinds.end();
    const bool except = anchor.scope == AnchorProfile::Scope::everythingExcept;
    // Being listed means held under one scope and let through under the other. The titles follow
    // the scope, but the action depends only on whether the kind is listed.
    if (listed) {
        return MenuItem{except ? "Stop letting it through" : "Take it off the anchor",
                        MenuAction::takeOff};
    }
    return MenuItem{except ? "Let it through while anchored" : "Also hold it in the Anchor",
                    MenuAction::addToAnchor};
}

std::vector<TargetKind> kindsWithout(const std::vector<TargetKind>& kinds, const TargetKind& kind) {
    std::vector<TargetKind> kept;
    std::copy_if(kinds.begin(), kinds.end(), std::back_inserter(kept),
                 [&kind](const TargetKind& each) { return each != kind; });
    return kept;
}

}  // namespace kestrova::app::RulesListRows

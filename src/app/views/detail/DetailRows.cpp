/*
 * Decides what the detail pane shows and gathers what it needs: the pane itself, the button of the
 * guide's live step, the hero's pages and the words of the empty state. The functions keep nothing
 * between calls, so each answer depends only on the arguments. Hero pages are built from a landed
 * view of the state, which one overload makes first and the other is given.
 */
#include "app/views/detail/DetailRows.h"

#include <algorithm>
#include <optional>

#include "app/views/guide/GuideRows.h"
#include "foundation/Calendar.h"
#include "core/home/HomeGroups.h"
#include "core/policy/Clock.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app::DetailRows {

Choice choose(const HalfGuide& guide, const Config& config, const std::optional<Uuid>& selection) {
    // The selection is tested first, so an existing target opens its editor even while guide steps
    // are undone.
    if (selection && config.target(*selection) != nullptr) {
        return {Pane::editor, selection};
    }
    if (std::ranges::any_of(guide.steps,
                            [](const HalfGuide::Step& step) { return !step.isDone; })) {
        return {Pane::guide, std::nullopt};
    }
    return {config.targets.empty() ? Pane::empty : Pane::hero, std::nullopt};
}

std::optional<GuideAction> guideAction(const HalfGuide& guide, const Config& config) {
    const auto live = liveIndex(guide);
    if (!live) {
        return std::nullopt;
    }
    // The cases rely on the order of the guide's steps, so moving a step there means moving its
    // case here.
    switch (*live) {
        case 0:
            return GuideAction{GuideAction::Kind::add, "Add an app or website", "plus",
                               std::nullopt};
        case 1: {
            // The first in list order, not in the sidebar's grouping.
            const auto found = std::ranges::find_if(
                config.targets, [](const Target& target) { return !target.rule.has_value(); });
            if (found == config.targets.end()) {
                return std::nullopt;
            }
            return GuideAction{GuideAction::Kind::writeRule, "Write the rule", "hourglass",
                               found->id};
        }
        case 2:
            return GuideAction{GuideAction::Kind::done, "Done", std::nullopt, std::nullopt};
        default:
            return std::nullopt;
    }
}

HeroPages heroPages(const SharedState& state, Date now, const std::string& zone,
                    const Calendar& calendar) {
    return heroPages(LandedState(state, now, zone, calendar), calendar);
}

HeroPages heroPages(const LandedState& landed, const Calendar& calendar) {
    const HomeGroups groups(landed.landed().config.targets, landed.statuses(), landed.now(),
                            calendar);
    std::vector<Target> ordered;
    ordered.reserve(landed.landed().config.targets.size());
    for (const Target* target : groups.orderedRefs()) {
        // Copying the targets lets the pages outlive `landed`, which the other overload passes as
        // a temporary.
        ordered.push_back(*target);
    }
    // Targets and statuses come from the landed copy, the runtime from the stored state.
    return {std::move(ordered), landed.statuses(), landed.stored().runtime};
}

Empty empty(std::int64_t delayHours) {
    return {"Start with the worst offender.",
            "Each app or website gets allowed windows and a daily minute budget. Tightening "
            "applies instantly; loosening waits " +
                TimeFormat::delay(delayHours) + ".",
            "Add app\u2026", "Add website\u2026"};
}

}  // namespace kestrova::app::DetailRows

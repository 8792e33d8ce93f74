/*
 * Works out what the Anchor's list shows at one moment, without touching any widget. content()
 * walks the Anchor's kinds in order, names each through heldName(), drops the names the filter
 * does not match, and gives each row the menu of the target found for its kind. Whether the Anchor
 * holds at the given time decides if rows can be removed and if the add button and the offer
 * appear.
 */
#include "app/views/list/HeldListRows.h"

#include "app/views/sheetkit/HomeRows.h"
#include "core/link/AnchorCandidates.h"
#include "core/model/ConfigLookup.h"

namespace kestrova::app::HeldListRows {

namespace {

Menu menuFor(const std::optional<Target>& target) {
    if (!target) {
        return {"Give it hours too", MenuAction::openNewRule, std::nullopt};
    }
    // A target without a rule is still opened by its id and only the title differs; openNewRule is
    // left for a kind that has no target at all.
    return {target->rule ? "Open its rule" : "Give it hours too", MenuAction::openRule, target->id};
}

std::string addButton(const AnchorProfile& anchor) {
    const bool except = anchor.scope == AnchorProfile::Scope::everythingExcept;
    if (anchor.kinds.empty()) {
        return except ? "Choose what stays open" : "Choose apps";
    }
    return except ? "Add to what stays open" : "Add to the list";
}

}  // namespace

std::string heldName(const Config& config, const TargetKind& kind, const InstalledName& installed) {
    if (kind.isHost()) {
        return kind.text();
    }
    if (const auto target = ConfigLookup::targetForBundleID(config, kind.text())) {
        return target->displayName();
    }
    // An empty function is allowed: the name then falls back to the identifier.
    if (installed) {
        if (auto name = installed(kind.text())) {
            return *name;
        }
    }
    return kind.text();
}

Content content(const Config& config, Date now, std::string_view filter,
                const InstalledName& installed) {
    const AnchorProfile& anchor = config.anchor;
    const bool holding = anchor.holds(now);
    const bool except = anchor.scope == AnchorProfile::Scope::everythingExcept;
    Content made;
    made.label = except ? "Stays open" : "Held";
    for (const TargetKind& kind : anchor.kinds) {
        std::string name = heldName(config, kind, installed);
        if (!HomeRows::matches(name, filter)) {
            continue;
        }
        const std::optional<Target> target = ConfigLookup::target(config, kind);
        made.rows.push_back(
            {kind, std::move(name), target && target->rule.has_value(), !holding, menuFor(target)});
    }
    if (made.rows.empty()) {
        if (!filter.empty()) {
            made.emptyText = HomeRows::noMatches(filter);
        } else {
            made.emptyText = except ? "Nothing stays open." : "Nothing held yet.";
        }
    }
    if (!holding) {
        made.addButton = addButton(anchor);
    }
    // This looks at the Anchor's own list and not at the rows, so a filter that hides every row
    // does not bring up the offer.
    made.offer = !except && !holding && anchor.kinds.empty() &&
                 !AnchorCandidates::anchorCandidates(config).empty();
    return made;
}

std::vector<TargetKind> offeredKinds(const Config& config) {
    AnchorProfile copy = config.anchor;
    AnchorCandidates::add(copy, AnchorCandidates::anchorCandidates(config));
    return copy.kinds;
}

}  // namespace kestrova::app::HeldListRows

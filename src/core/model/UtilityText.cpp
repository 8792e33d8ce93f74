/*
 * Builds the sentences shown about a target's tier before an anchor or a block. anchorWarning()
 * gathers the targets the anchor would hold, keeps those of the lowest tier among them, and
 * returns the tier, names and detail that anchoring() takes as its parameters. Hazard gives no
 * text in either case, and idle gives none for a block.
 */
#include "core/model/UtilityText.h"

#include <algorithm>
#include <cctype>

#include "core/model/AppUtility.h"
#include "foundation/WordList.h"

namespace kestrova {

namespace {

// With the chosen scope, one listed kind is enough to hold the target. Otherwise the list works as
// exceptions, and one unlisted kind is enough. A target with an application and a host, of which
// only the application is listed, is therefore held under both.
bool holds(const AnchorProfile& anchor, const Target& target) {
    const std::vector<TargetKind> kinds = target.kinds();
    auto listed = [&anchor](const TargetKind& kind) {
        return std::find(anchor.kinds.begin(), anchor.kinds.end(), kind) != anchor.kinds.end();
    };
    if (anchor.scope == AnchorProfile::Scope::chosen) {
        return std::any_of(kinds.begin(), kinds.end(), listed);
    }
    return anchor.kinds.empty() ||
           std::any_of(kinds.begin(), kinds.end(),
                       [&](const TargetKind& kind) { return !listed(kind); });
}

Utility tierOf(const Target& target) {
    return target.utilityLevel.value_or(Utility::useful);
}

std::string fallback(const std::string& name, Utility utility, bool plural) {
    switch (utility.value()) {
        case Utility::essential:
            return name + " " + (plural ? "are" : "is") + " how this computer does its job.";
        case Utility::useful:
            return name + " " + (plural ? "are" : "is") + " worth having around.";
        // The callers return early for hazard, and blocking() does so for idle too, so the
        // sentence below serves idle targets being anchored.
        case Utility::idle:
        case Utility::hazard:
            break;
    }
    return name + " " + (plural ? "go" : "goes") + " the moment you anchor.";
}

}  // namespace

std::optional<AnchorWarning> anchorWarning(const Config& config) {
    std::vector<const Target*> held;
    for (const Target& target : config.targets) {
        if (holds(config.anchor, target) && tierOf(target) != Utility::hazard) {
            held.push_back(&target);
        }
    }
    if (held.empty()) {
        return std::nullopt;
    }
    // Brings the lowest tier to the front. The stable sort keeps the configuration's order within
    // a tier, which settles the order of the names and whose detail is used.
    std::stable_sort(held.begin(), held.end(),
                     [](const Target* a, const Target* b) { return tierOf(*a) < tierOf(*b); });
    AnchorWarning warning{tierOf(*held.front()), {}, std::nullopt};
    for (const Target* target : held) {
        // The list is sorted, so the first different tier ends the group: with two essential
        // targets and one useful one held, only the two are named.
        if (tierOf(*target) != warning.utility) {
            break;
        }
        if (!warning.detail) {
            if (auto advice = AppUtility::suggestion(*target); advice && advice->detail) {
                warning.detail = advice->detail;
            }
        }
        std::string name = target->displayName();
        // Targets can share a display name. Listing it once matters beyond looks, because
        // anchoring() chooses singular or plural by the number of names.
        if (std::find(warning.names.begin(), warning.names.end(), name) == warning.names.end()) {
            warning.names.push_back(std::move(name));
        }
    }
    return warning;
}

namespace UtilityText {

std::string list(const std::vector<std::string>& names) {
    if (names.empty()) {
        return "This";
    }
    return WordList::joined(names);
}

std::optional<std::string> anchoring(const std::vector<std::string>& names, Utility utility,
                                     const std::optional<std::string>& detail) {
    if (utility == Utility::hazard) {
        return std::nullopt;
    }
    // A detail speaks of a single target, so two or more names get the general sentence instead.
    // An empty list reads as "This" and takes the singular.
    std::string lead =
        detail && names.size() < 2 ? *detail : fallback(list(names), utility, names.size() >= 2);
    if (utility == Utility::essential) {
        return lead +
               " Only the paired tag lifts an anchor. If the tag is not with you, nothing here "
               "comes back until you find it.";
    }
    return lead + " Only the paired tag lifts an anchor.";
}

std::string name(Utility utility) {
    switch (utility.value()) {
        case Utility::essential:
            return "Essential";
        case Utility::useful:
            return "Useful";
        case Utility::idle:
            return "Idle";
        case Utility::hazard:
            return "Hazard";
    }
    return "Useful";
}

std::string lowercaseName(Utility utility) {
    std::string text = name(utility);
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A given detail replaces the general sentence, and the essential tier adds its note about the
// delay in either case.
std::optional<std::string> blocking(const std::string& name, Utility utility,
                                    const std::optional<std::string>& detail) {
    if (utility == Utility::idle || utility == Utility::hazard) {
        return std::nullopt;
    }
    std::string lead = detail ? *detail : fallback(name, utility, false);
    if (utility == Utility::essential) {
        return lead + " Kestrova has no emergency unblock, so undoing this waits out the delay.";
    }
    return lead;
}

}  // namespace UtilityText

}  // namespace kestrova

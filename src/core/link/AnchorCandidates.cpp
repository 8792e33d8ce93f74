/*
 * Decides which targets the anchor profile's list of kinds covers, and extends that list. The same
 * list has two meanings: under the chosen scope it names what is held, otherwise it names the
 * exceptions. Both readings come down to exact lookups through listed.
 */
#include "core/link/AnchorCandidates.h"

#include <algorithm>

namespace kestrova::AnchorCandidates {
namespace {

bool listed(const AnchorProfile& profile, const TargetKind& kind) {
    return std::find(profile.kinds.begin(), profile.kinds.end(), kind) != profile.kinds.end();
}

// False for a target without kinds.
bool someUnlisted(const AnchorProfile& profile, const Target& target) {
    auto kinds = target.kinds();
    return std::any_of(kinds.begin(), kinds.end(),
                       [&](const auto& kind) { return !listed(profile, kind); });
}

}  // namespace

std::vector<Target> anchorCandidates(const Config& config) {
    std::vector<Target> found;
    for (const auto& target : config.targets)
        if (target.rule && (config.anchor.kinds.empty() || someUnlisted(config.anchor, target)))
            found.push_back(target);
    return found;
}

// The list is searched again after each append, so a kind shared by two targets goes in once.
bool add(AnchorProfile& profile, const std::vector<Target>& targets) {
    bool appended = false;
    for (const auto& target : targets)
        for (auto& kind : target.kinds())
            if (!listed(profile, kind)) {
                profile.kinds.push_back(kind);
                appended = true;
            }
    return appended;
}

// With a list {a} and a target of kinds {a, b}, both scopes answer true: a is listed for chosen, b
// is unlisted otherwise. An empty list holds nothing under chosen and everything otherwise, even a
// target without kinds.
bool willHold(const AnchorProfile& profile, const Target& target) {
    if (profile.scope == AnchorProfile::Scope::chosen) {
        auto kinds = target.kinds();
        return std::any_of(kinds.begin(), kinds.end(),
                           [&](const auto& kind) { return listed(profile, kind); });
    }
    return profile.kinds.empty() || someUnlisted(profile, target);
}

std::vector<TargetKind> essentialKinds(const Config& config) {
    std::vector<TargetKind> kinds;
    for (const auto& target : config.targets)
        if (target.utilityLevel && *target.utilityLevel == Utility::essential)
            for (auto& kind : target.kinds())
                kinds.push_back(kind);
    return kinds;
}

}  // namespace kestrova::AnchorCandidates

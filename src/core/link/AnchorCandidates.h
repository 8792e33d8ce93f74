#pragma once

#include <vector>

#include "core/model/AnchorProfile.h"
#include "core/model/Config.h"
#include "core/model/Target.h"

namespace kestrova::AnchorCandidates {

// Targets with a rule that have a kind the Anchor's list lacks, in configuration order.
std::vector<Target> anchorCandidates(const Config& config);
// Appends the targets' kinds the list lacks; true when anything was appended.
bool add(AnchorProfile& profile, const std::vector<Target>& targets);
// Whether the Anchor, once down, holds the target (kinds compare exactly).
bool willHold(const AnchorProfile& profile, const Target& target);
// The kinds of the Essential targets, repeats kept.
std::vector<TargetKind> essentialKinds(const Config& config);

}  // namespace kestrova::AnchorCandidates

#pragma once

#include <optional>
#include <string_view>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/Config.h"
#include "core/model/Target.h"
#include "core/model/TargetKind.h"

// Finding the target that owns an identifier, kind, host or application, and whether
// the Anchor holds a target. Every lookup walks the targets in order, so ties go to
// the earlier target.
namespace kestrova::ConfigLookup {

std::optional<Target> target(const Config& config, const Uuid& id);
// The first target holding an equal kind, its own kind or a further one.
std::optional<Target> target(const Config& config, const TargetKind& kind);
// The target owning the host, subdomains included; the most specific stored host wins.
std::optional<Target> targetForHost(const Config& config, std::string_view host);
// The first target whose own kind is this application; exact, further kinds not searched.
std::optional<Target> targetForBundleID(const Config& config, std::string_view bundleID);

// Some target covers a host, or the Anchor lists one.
bool hasAnyHost(const Config& config);

// The Anchor is down at `at` and its scope takes in one of the target's kinds.
bool isAnchored(const Config& config, const Target& target, Date at);

}  // namespace kestrova::ConfigLookup

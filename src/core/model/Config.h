#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "foundation/Date.h"
#include "core/model/AnchorProfile.h"
#include "core/model/LinkPreferences.h"
#include "core/model/Target.h"
#include "core/model/Utility.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// The user's configuration. Target order carries meaning (ties go to the earlier one)
// and identifiers are unique within `targets`.
struct Config {
    static constexpr std::int64_t defaultDelayHours = 24;

    std::vector<Target> targets;
    // Any integer may be stored; the delay rule saturates instead of overflowing.
    std::int64_t loosenDelayHours = defaultDelayHours;
    AnchorProfile anchor;
    std::optional<Date> trialStartedAt;
    std::optional<Date> trialEndsAt;
    bool isInTrial = false;  // the starting period: every loosening delay is one hour
    LinkPreferences link;
    std::int64_t schemaVersion = 1;

    // The target with this identifier; none when it is gone.
    const Target* target(const Uuid& id) const;

    // The delay in whole hours for a tier, outside the starting period.
    std::int64_t fullDelayHours(Utility level) const;
    // The delay for a change to one target, or the base delay with no target.
    std::int64_t delayHours(const std::optional<Target>& target = std::nullopt) const;
    std::int64_t delayHours(const Target& target) const;
    // The longest per-target delay, in seconds.
    double longestDelay() const;

    // Reads the older key "brick" for the Anchor's profile; writes current keys only.
    static Config fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace kestrova

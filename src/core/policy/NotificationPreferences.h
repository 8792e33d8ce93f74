#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/policy/NotificationKind.h"

namespace kestrova {

class DefaultsStore;

using NotificationKindSet = std::set<NotificationKind>;

// Which kinds the user switched off, kept in the shared defaults.
namespace NotificationPreferences {

inline constexpr std::string_view mutedKey = "kestrova.mac.notifications.muted";
// The older digest-only switch: read while the list is absent, kept in step.
inline constexpr std::string_view legacyDigestKey = "kestrova.mac.weeklyDigest";

// Read from the store now.
NotificationKindSet muted(const DefaultsStore& store);
// A stored list (even empty) decides alone; without one, false mutes the digest.
NotificationKindSet muted(const std::optional<std::vector<std::string>>& stored,
                          std::optional<bool> legacyDigest);
void set(DefaultsStore& store, NotificationKind kind, bool on);

}  // namespace NotificationPreferences

}  // namespace kestrova

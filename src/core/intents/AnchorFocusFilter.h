#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/policy/DropRefusal.h"

namespace kestrova {

struct Config;
class CloudKeyValueStore;
class DefaultsStore;

// Dropping the Anchor when Do Not Disturb turns on: the user's one setting and how
// `kestrova do-not-disturb` shows it.
namespace AnchorFocusFilter {

// In the shared suite: true when turning Do Not Disturb on drops the Anchor.
inline constexpr std::string_view dropsAnchorKey = "kestrova.doNotDisturb.dropsAnchor";
inline constexpr std::string_view title = "Drop the Anchor";
inline constexpr std::string_view description =
    "Off means Do Not Disturb changes nothing. Only your paired tag ever lifts an anchor.";

struct DisplayRepresentation {
    std::string title;
    std::string subtitle;

    friend bool operator==(const DisplayRepresentation&, const DisplayRepresentation&) = default;
};

// Off unless a boolean true is stored.
bool dropsAnchor(const DefaultsStore& suite);
bool setDropsAnchor(DefaultsStore& suite, bool on);

// The refusal a drop on this computer would meet for want of the sync folder or a device
// that can release the Anchor. It does not ask whether the Anchor is down or holds anything:
// the drop itself tests those.
std::optional<Policy::DropRefusal> refusalAhead(bool cloudAvailable, bool enrolled,
                                                bool otherDeviceHasKey);
std::optional<Policy::DropRefusal> refusalAhead(const DefaultsStore& suite,
                                                const CloudKeyValueStore& cloud);

DisplayRepresentation displayRepresentation(bool dropsAnchor, const Config& config,
                                            std::optional<Policy::DropRefusal> refusalAhead);

}  // namespace AnchorFocusFilter

}  // namespace kestrova

#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "core/policy/TargetStatus.h"

namespace kestrova {

// Sorted texts, searchable by string_view.
using TextSet = std::set<std::string, std::less<>>;

// What the enforcer must block at one moment.
struct Decision {
    TextSet blockedApps;
    TextSet blockedHosts;  // each covers its subdomains
    // The Anchor holds everything except its list: all is blocked unless allowed.
    bool shieldsEverything = false;
    TextSet allowedApps;
    TextSet allowedHosts;
    TargetStatuses statuses;

    // Whether a host seen on the wire or in a browser is blocked. The query is taken in
    // lower case without one trailing dot and one leading "www.", since browsers, TLS
    // names and Host headers may carry either while the stored hosts never do.
    bool blocks(std::string_view host) const;

    friend bool operator==(const Decision&, const Decision&) = default;
};

}  // namespace kestrova

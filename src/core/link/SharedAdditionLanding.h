#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/link/SharedAddition.h"
#include "core/model/Config.h"
#include "core/model/LinkChoice.h"
#include "core/model/Rule.h"

// What an addition from another device would do on this one, and doing it.
namespace kestrova::SharedAdditions {

// Lower-cased application identifier to the installed application's name.
using Installed = std::map<std::string, std::string>;

struct Landing {
    // As this device reads it: hosts normalised, and a rule no editor could save left out.
    SharedAddition addition;
    std::optional<Uuid> existingID;       // the target here that already covers it
    std::optional<std::string> bundleID;  // an installed application that becomes a target
    std::optional<std::string> appName;   // present exactly when bundleID is
    std::vector<std::string> hosts;       // hosts that become targets, no repeats
    std::optional<Rule> rule;             // lands on every target touched
    bool joinsAnchor = false;

    bool isNothing() const;
    // The question put to the user; `device` is the sender's display name.
    std::string summary(std::string_view device) const;

    friend bool operator==(const Landing&, const Landing&) = default;
};

// The addition as this device will trust it: hosts through the host normaliser (those
// naming no acceptable host dropped) and a rule that fails validation left out.
SharedAddition sanitized(const SharedAddition& addition);

Landing landing(const SharedAddition& addition, const Config& config, const Installed& installed,
                LinkChoice companion, Date now);

// Carries the landing out; the identifiers of the targets touched: the covering one,
// the new application, the new websites in order. Never weakens a rule already here.
std::vector<Uuid> land(const Landing& landing, Config& config, Date now);

}  // namespace kestrova::SharedAdditions

#pragma once

#include <optional>
#include <string>

#include "app/filtercontrol/WebFilterStatus.h"

// The launch check's decision: whether to install the filter service again, and why. Pure.
namespace kestrova::app::LaunchRepair {

// The status as the repair sees it.
enum class Presence {
    outsideApplications,
    unavailable,  // nobody to ask: installing again cannot help
    absent,
    installing,
    awaitingApproval,
    switchedOff,
    running,
    filterOff,
    unanswered,
    refusedUnasked,
    refusedAsked,
};

// A failed status that the system did answer counts as a refusal given without asking.
Presence presence(const WebFilterStatus& status, bool queryWentUnanswered);

struct Inputs {
    std::optional<std::string> identity;  // this build's service
    bool wanted = false;
    Presence presence = Presence::absent;
    std::optional<std::string> installed;
    std::optional<std::string> attempted;
};

// The reason to log when the repair acts, or none when it does nothing.
std::optional<std::string> reason(const Inputs& inputs);

}  // namespace kestrova::app::LaunchRepair

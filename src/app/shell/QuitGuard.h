#pragma once

#include <optional>
#include <string>

#include "core/policy/Decision.h"

namespace kestrova::app {

// The refusal of a quit the user asked for while something is blocked.
struct QuitRefusal {
    std::string message;
    std::string informative;
    std::string button;

    friend bool operator==(const QuitRefusal&, const QuitRefusal&) = default;
};

// None when nothing is blocked and the quit may go ahead; the end of the session is
// never asked. `watchdogOn`: whether a kill is undone within seconds, which the refusal
// says.
std::optional<QuitRefusal> quitRefusal(const Decision& decision, bool watchdogOn);

}  // namespace kestrova::app

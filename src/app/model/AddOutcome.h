#pragma once

#include <optional>
#include <string>

#include "core/model/Target.h"

namespace kestrova::app {

// The result of adding one application or website.
struct AddOutcome {
    // The new target, or the one already covering it; none when the text is no website.
    std::optional<Target> added;
    std::string message;

    friend bool operator==(const AddOutcome&, const AddOutcome&) = default;
};

}  // namespace kestrova::app

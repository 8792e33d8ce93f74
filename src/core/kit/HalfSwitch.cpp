/*
 * Titles the two halves and reports a press as a change only when it selects the other half.
 */
#include "core/kit/HalfSwitch.h"

namespace kestrova::HalfSwitch {

std::string title(Half half) {
    return half == Half::rules ? "Rules" : "Anchor";
}

std::optional<Half> press(Half bound, Half pressed) {
    if (bound == pressed) {
        return std::nullopt;
    }
    return pressed;
}

}  // namespace kestrova::HalfSwitch

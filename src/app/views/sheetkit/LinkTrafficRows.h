#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/link/DeviceLink.h"
#include "core/link/SharedAddition.h"
#include "core/link/SharedAdditionLanding.h"
#include "core/model/Half.h"

namespace kestrova::app {

// What the link traffic card of one half is handed: the model's waiting additions of
// that half, and the names it gives the devices. Pure.
namespace LinkTrafficRows {

// The alert an arrival taken shows its sentence in, the devices screen's own.
inline constexpr std::string_view alertTitle = "Devices";

struct Traffic {
    std::vector<SharedAddition> outgoing;
    std::vector<SharedAdditions::Landing> arrivals;
    friend bool operator==(const Traffic&, const Traffic&) = default;
};
// The additions of `half` alone, each list in the model's order.
Traffic traffic(Half half, const std::vector<SharedAddition>& outgoing,
                const std::vector<SharedAdditions::Landing>& arrivals);

// "Your " and the name of a device on the roster's link, else "Another device".
std::string nameOf(const DeviceLink::Roster& roster, const std::string& id);

}  // namespace LinkTrafficRows

}  // namespace kestrova::app

#pragma once

#include <optional>
#include <string>

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "core/hourglass/HourglassState.h"
#include "core/model/Config.h"
#include "core/model/RuntimeState.h"
#include "core/policy/Decision.h"

namespace kestrova::app {

// What the shield page says for a blocked tab.
struct TabShield {
    std::string host;  // the tab's host, lower case, without a trailing dot
    std::string title;
    std::string subtitle;
    HourglassState glass;

    friend bool operator==(const TabShield&, const TabShield&) = default;
};

// Deciding which browser tabs to send to the shield page. Pure.
namespace TabShields {

// Browsers matter only when some target covers a host, or the Anchor holds everything.
bool matter(const Decision& decision, const Config& config);

// The shield for a tab showing `address`, or none when the tab stays. Only web pages count:
// the browser's own pages and the shield page itself are never sent anywhere. `now` is the
// pass's trusted now (for the hourglass), `wallNow` the wall clock (for the texts).
std::optional<TabShield> shield(const std::string& address, const Decision& decision,
                                const Config& config, const RuntimeState& runtime, Date now,
                                Date wallNow, const Calendar& calendar);

}  // namespace TabShields

}  // namespace kestrova::app

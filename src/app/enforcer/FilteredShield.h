#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/enforcer/PassSteps.h"
#include "app/enforcer/ShieldGate.h"
#include "foundation/Date.h"
#include "core/policy/Decision.h"
#include "core/store/SharedStore.h"
#include "ports/SystemClock.h"

namespace kestrova::app {

// The reaction to a connection the web filter refused: a log line, and the shield
// card for the site's target when the asking application is not a known browser
// (browsers see the shield page in the tab instead).
class FilteredShield {
public:
    // What the catalogue knows of an installed application.
    struct AppLabel {
        std::string name;
        std::optional<std::string> icon;
    };
    using AppLookup = std::function<std::optional<AppLabel>(const std::string& appId)>;

    // `wallClock` gives the moment and calendar of the card's texts; `now` is the
    // enforcer's trusted now of its latest pass, `lastDecision` that pass's decision.
    FilteredShield(const SharedStore& store, const SystemClock& wallClock, ShieldGate& gate,
                   Shield& shield, const BrowserStep& browsers, AppLookup lookup,
                   std::function<const Decision&()> lastDecision, std::function<Date()> now);

    // `app`: the refused application's identity, empty when the filter had none.
    void noteFiltered(const std::string& host, const std::string& app);

private:
    const SharedStore& store_;
    const SystemClock& wallClock_;
    ShieldGate& gate_;
    Shield& shield_;
    const BrowserStep& browsers_;
    AppLookup lookup_;
    std::function<const Decision&()> lastDecision_;
    std::function<Date()> now_;
};

}  // namespace kestrova::app

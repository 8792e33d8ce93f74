#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    // Until `landed` says the catalogue has been read, a line naming an application waits
    // for it, so that it names the application as its entry does; catalogueLanded() writes
    // the lines that wait.
    void awaitCatalogue(std::function<bool()> landed);
    void catalogueLanded();

private:
    // A log line about one refused connection: `blocked` when a target holds the host.
    void logRefusal(const std::string& host, const std::string& app, bool blocked) const;
    std::string appName(const std::string& app) const;

    struct Waiting {
        std::string host;
        std::string app;
        bool blocked = false;
    };
    // More than a start's first seconds bring; past it, lines name what is known.
    static constexpr std::size_t kMostWaiting = 256;

    const SharedStore& store_;
    const SystemClock& wallClock_;
    ShieldGate& gate_;
    Shield& shield_;
    const BrowserStep& browsers_;
    AppLookup lookup_;
    std::function<const Decision&()> lastDecision_;
    std::function<Date()> now_;
    std::function<bool()> landed_;
    std::vector<Waiting> waiting_;
};

}  // namespace kestrova::app

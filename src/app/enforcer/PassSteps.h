#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "core/hourglass/HourglassState.h"
#include "core/model/Config.h"
#include "core/model/RuntimeState.h"
#include "core/policy/Decision.h"

// The steps of an enforcement pass that other features carry out. The enforcer owns
// their order; each feature plugs its implementation in, and tests plug fakes.
namespace kestrova::app {

// Quitting blocked applications (the quitting feature).
class AppsStep {
public:
    virtual ~AppsStep() = default;
    virtual void enforceApps(const Decision& decision, const Config& config,
                             const RuntimeState& runtime, Date now) = 0;
};

// The browser families that take the extension.
enum class BrowserKind { chromium, firefox };

// Reading and redirecting browser tabs (the browser feature).
class BrowserStep {
public:
    virtual ~BrowserStep() = default;
    // The family of a known browser, by desktop-entry id; none for any other app.
    virtual std::optional<BrowserKind> kind(const std::string& appId) const = 0;
    // The address of the front tab of the browser's front window, when known.
    virtual std::optional<std::string> frontAddress(const std::string& appId, BrowserKind kind) = 0;
    virtual void enforceBrowser(const Decision& decision, const Config& config,
                                const RuntimeState& runtime, Date now) = 0;
};

// Publishing the blocked hosts to the web filter (the filter-control feature).
class FilterStep {
public:
    using BlockedHandler = std::function<void(const std::string& host, const std::string& app)>;
    virtual ~FilterStep() = default;
    // Refused connections arrive here, on the main thread.
    virtual void setOnBlocked(BlockedHandler handler) = 0;
    virtual void start() = 0;
    virtual void sync(const TextSet& hosts, Date until) = 0;
};

// What the shield card shows.
struct ShieldCardContent {
    std::string name;
    std::string title;
    std::string subtitle;
    std::optional<std::string> icon;  // icon name of the asking application
    HourglassState glass;
    std::optional<double> grace;      // seconds to the forced quit; none for a refused connection
    // The asking application's id, "" for none: shown before the catalogue's read has
    // landed, the card takes the icon once it has.
    std::string app = {};

    friend bool operator==(const ShieldCardContent&, const ShieldCardContent&) = default;
};

// The floating shield panel (a window in the shield feature's ui/ folder).
class Shield {
public:
    virtual ~Shield() = default;
    virtual void show(const ShieldCardContent& card) = 0;
    virtual void hide() = 0;
};

}  // namespace kestrova::app

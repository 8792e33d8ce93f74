#pragma once

#include <optional>
#include <string>
#include <variant>

#include "app/enforcer/PassSteps.h"
#include "core/model/Config.h"
#include "core/model/Target.h"
#include "ports/Workspace.h"

namespace kestrova::app {

// What is in front: the front application, a known browser with the address of its
// front tab, or nothing.
struct Front {
    struct App {
        std::string bundleID;
        friend bool operator==(const App&, const App&) = default;
    };
    struct Browser {
        std::string bundleID;
        BrowserKind kind = BrowserKind::chromium;
        std::optional<std::string> url;  // none when not read
        friend bool operator==(const Browser&, const Browser&) = default;
    };
    struct Nothing {
        friend bool operator==(const Nothing&, const Nothing&) = default;
    };

    std::variant<Nothing, App, Browser> value;

    // Asks the browser for its front address only when `readsAddress` (some target is
    // a website), so browsers are left alone while none is managed.
    static Front current(Workspace& workspace, BrowserStep& browsers, bool readsAddress);
    // The target whose time the front spends: an application's own target, or the
    // target owning the host of the browser's web address (lower case, without one
    // trailing dot). A browser never counts for its own application's target.
    std::optional<Target> target(const Config& config) const;

    friend bool operator==(const Front&, const Front&) = default;
};

}  // namespace kestrova::app

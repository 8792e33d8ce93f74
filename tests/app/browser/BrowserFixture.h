/*
 * Lets a test play the browser side of the add-on protocol against a real Browsers object, with
 * the link, desktop, clock, store and log held in memory. A test sets the running applications,
 * calls connect() for a process and then push() with its tabs. What comes back is read through
 * redirects() and logged(), which both empty what they read. Browsers caches its reads, so a test
 * advances the clock to see a later push.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/browser/Browsers.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryBrowserLink.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemorySystemLog.h"
#include "platform/memory/MemoryWorkspace.h"

namespace kestrova::app::testing {

// An empty name leaves localizedName unset; the access test then expects "brave-browser" to be
// listed under its identifier.
inline RunningApplication app(const std::string& id, ProcessId pid, std::string name = {}) {
    RunningApplication one;
    one.bundleIdentifier = id;
    one.processIdentifier = pid;
    if (!name.empty()) {
        one.localizedName = std::move(name);
    }
    one.regular = true;
    return one;
}

// Browsers on a scripted link and desktop: the test connects add-ons, pushes their tabs
// and reads what was sent and logged.
struct BrowserFixture {
    // Members are built in this order, and browsers comes last because it takes the ones above.
    // Its callbacks hold this, so a fixture must not be copied or moved.
    MemoryBrowserLink link;
    MemoryWorkspace workspace;
    ManualClock clock{Date{1'800'000'000}, 1000, "America/New_York"};
    MemoryDefaultsStore defaults;
    MemorySystemLog systemLog;
    SharedStore store{defaults, clock, systemLog, std::nullopt};
    std::map<std::string, std::string> installedNames;
    int guidanceShown = 0;
    Browsers browsers{{link, workspace, clock, store,
                       [this](const std::string& id) -> std::optional<std::string> {
                           // Without an entry here the name is unknown. A test that sets
                           // "chromium" to "Chromium Web Browser" finds that name in the log
                           // lines.
                           auto found = installedNames.find(id);
                           return found == installedNames.end() ? std::nullopt : std::optional(found->second);
                       },
                       [this] { ++guidanceShown; }}};

    static std::string shieldOf(TabProtocol::Family family) {
        return family == TabProtocol::Family::chromium ? "chrome-extension://abcdef/shield.html"
                                                        : "moz-extension://1234-5678/shield.html";
    }

    // The add-on of the browser process `pid` connects through a host it started.
    BrowserConnection connect(ProcessId pid, TabProtocol::Family family = TabProtocol::Family::chromium) {
        // A single process makes the browser the direct parent of its host. For a wrapper in
        // between, a test calls link.connect({555, 100}) itself.
        const BrowserConnection connection = link.connect({pid});
        link.deliver(connection, TabProtocol::payload(TabProtocol::FromBrowser{
                                     TabProtocol::Hello{family, shieldOf(family)}}));
        return connection;
    }

    void push(BrowserConnection connection, std::vector<TabProtocol::FrontTab> windows) {
        // The list replaces the connection's earlier one, so tabs left out are gone and an empty
        // list leaves none.
        link.deliver(connection, TabProtocol::payload(TabProtocol::FromBrowser{TabProtocol::Tabs{std::move(windows)}}));
    }

    // The id must be that of a redirect already sent, as redirects() returns it; error goes with a
    // false ok.
    void answer(BrowserConnection connection, std::int64_t id, bool ok, std::string error = {}) {
        link.deliver(connection, TabProtocol::payload(TabProtocol::FromBrowser{
                                     TabProtocol::Redirected{id, ok, std::move(error)}}));
    }

    // The redirects sent since the last call.
    std::vector<TabProtocol::Redirect> redirects() {
        std::vector<TabProtocol::Redirect> result;
        // Taking the messages removes them all, also those skipped below, such as the sync
        // request. A test that checks for that must call link.takeSent() first.
        for (const auto& [connection, payload] : link.takeSent()) {
            if (auto message = TabProtocol::decodeToBrowser(payload)) {
                if (const auto* one = std::get_if<TabProtocol::Redirect>(&*message)) {
                    result.push_back(*one);
                }
            }
        }
        return result;
    }

    // The log lines written since the last call.
    std::vector<std::string> logged() {
        std::vector<std::string> lines;
        for (const auto& line : systemLog.lines()) {
            lines.push_back(line.message);
        }
        // Cleared only after the texts are copied, so that the next call starts with new lines.
        systemLog.clear();
        return lines;
    }
};

}  // namespace kestrova::app::testing

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/enforcer/PassSteps.h"
#include "core/browser/TabProtocol.h"
#include "core/store/SharedStore.h"
#include "foundation/Calendar.h"
#include "ports/BrowserLink.h"
#include "ports/SystemClock.h"
#include "ports/Workspace.h"

namespace kestrova::app {

// The front tab of one browser window.
struct BrowserTab {
    int window = 0;         // 1 is the browser's focused window
    std::int64_t tab = 0;   // the browser's own tab id, which a redirect names
    std::string url;
    BrowserConnection connection = 0;  // the add-on of the window's profile
    bool focused = false;   // the window has the desktop's focus

    friend bool operator==(const BrowserTab&, const BrowserTab&) = default;
};

// The tabs of one running browser, every profile's windows together.
struct BrowserSnapshot {
    std::string appId;
    BrowserKind kind = BrowserKind::chromium;
    std::vector<BrowserTab> tabs;

    friend bool operator==(const BrowserSnapshot&, const BrowserSnapshot&) = default;
};

// One running browser and whether its add-on answers.
struct BrowserAccess {
    enum class Status {
        allowed,    // the add-on is connected now
        denied,     // it was connected and is gone (removed, disabled or stopped)
        notAsked,   // it never connected, or the browser is sandboxed and cannot start the host
        notRunning,
    };
    std::string appId;
    std::string name;
    Status status = Status::notAsked;

    friend bool operator==(const BrowserAccess&, const BrowserAccess&) = default;
};

struct BrowsersContext {
    BrowserLink& link;
    Workspace& workspace;
    const SystemClock& clock;
    const SharedStore& store;
    // The installed application's name for a desktop-entry id; none when unknown.
    std::function<std::optional<std::string>(const std::string& appId)> appName;
    // Shows the guidance to install the add-on (requestAccess()).
    std::function<void()> openGuidance;
};

// The one object that talks to browsers, through their add-on. Main thread only; nothing
// here waits for a browser: the add-on pushes each window's front tab, reads take the
// latest pushed state, and a redirect is sent and answered later (at most 2 s).
class Browsers final : public BrowserStep {
public:
    struct Known {
        BrowserKind kind;
        // A Flatpak or Snap build: it cannot start the host, so it is never `allowed`.
        bool sandboxed;
    };

    explicit Browsers(BrowsersContext context);

    // The browsers that take the add-on, by desktop-entry id (exact, case-sensitive).
    static const std::map<std::string, Known, std::less<>>& known();

    std::optional<BrowserKind> kind(const std::string& appId) const override;
    std::optional<std::string> frontAddress(const std::string& appId, BrowserKind kind) override;
    void enforceBrowser(const Decision& decision, const Config& config, const RuntimeState& runtime,
                        Date now) override;

    // One snapshot per running known browser, in the workspace's order, the first of
    // several processes only.
    std::vector<BrowserSnapshot> snapshots();
    // The front tab of every window of every profile, the focused window first: through
    // the 2 s cache and the 60 s refusal memory.
    std::vector<BrowserTab> tabs(const std::string& appId, BrowserKind kind);
    // Asks the add-on to send the tab to `url` if it still shows `host`. False when nothing
    // was sent: no add-on connected, or a redirect of this tab still waits for its answer.
    bool redirect(const std::string& appId, BrowserKind kind, const BrowserTab& tab,
                  const std::string& host, const std::string& url);
    // Every running known browser, once however many processes it runs, ordered by name.
    std::vector<BrowserAccess> access();
    // Forgets the refusals of the running known browsers and shows the guidance.
    void requestAccess();
    // The shield page of the add-on the tab was read from; empty when it is gone.
    std::string shieldPage(const BrowserTab& tab) const;

    // Takes what the link delivered, answers new connections and drops redirects left
    // unanswered for 2 s. Reads call it; an owner may also call it when the link's
    // descriptor is readable.
    void pump();

    static constexpr double cacheSeconds = 2.0;
    static constexpr double refusalSeconds = 60.0;
    static constexpr double answerSeconds = 2.0;

private:
    void refreshShield(const BrowserSnapshot& snapshot, const BrowserTab& tab,
                       const Decision& decision, const Config& config, const RuntimeState& runtime,
                       Date now, const Calendar& calendar);

    struct Connection {
        std::vector<ProcessId> ancestors;
        std::optional<std::string> appId;
        bool greeted = false;
        BrowserKind kind = BrowserKind::chromium;  // the add-on's family, from its greeting
        std::string shield;
        std::vector<TabProtocol::FrontTab> windows;
        // The focused window's front tab, and when it took the focus (focusCount_).
        std::optional<std::int64_t> focusedTab;
        std::uint64_t focusedAt = 0;
    };
    struct Cached {
        double at = 0;
        std::vector<BrowserTab> tabs;
    };
    struct Pending {
        std::string appId;
        BrowserConnection connection = 0;
        std::int64_t tab = 0;
        double deadline = 0;
    };

    void handle(const BrowserLinkEvent& event);
    void handle(BrowserConnection id, const TabProtocol::FromBrowser& message);
    void resolve(const std::vector<RunningApplication>& running);
    std::vector<std::pair<BrowserConnection, const Connection*>> connections(const std::string& appId) const;
    static std::vector<BrowserTab> inFocusOrder(
        const std::vector<std::pair<BrowserConnection, const Connection*>>& live);
    std::string name(const std::string& appId) const;

    BrowsersContext context_;
    std::map<BrowserConnection, Connection> connections_;
    std::map<std::string, Date> refused_;
    std::map<std::string, Cached> cache_;
    std::set<std::string> seen_;  // browsers whose add-on connected in this process
    std::map<std::int64_t, Pending> pending_;
    std::int64_t nextRedirect_ = 1;
    std::uint64_t focusCount_ = 0;
};

}  // namespace kestrova::app

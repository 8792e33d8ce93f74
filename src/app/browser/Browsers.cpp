/*
 * Reads browser tabs through the add-on's connections and sends blocked ones to the shield page.
 * pump() takes in link events and expires unanswered redirects; resolve() then ties each greeted
 * connection to a running browser, and only tied connections yield tabs or accept orders.
 * enforceBrowser() drives the whole path: snapshots, a decision for each tab, then redirect(),
 * whose answer comes back through a later pump(). The connections, cache, refusals and pending
 * orders are shared by these methods and changed without locks, so calls must not overlap.
 */
#include "app/browser/Browsers.h"

#include <algorithm>

#include "app/browser/ShieldPage.h"
#include "app/browser/TabShield.h"
#include "foundation/Calendar.h"

namespace kestrova::app {

namespace {

using Kind = BrowserKind;

// Starts with a space because tabs() puts the browser's name directly before it.
constexpr std::string_view refusalLine =
    " stopped answering through Kestrova's add-on; not enforced until the add-on runs in it again";

BrowserKind kindOf(TabProtocol::Family family) {
    return family == TabProtocol::Family::chromium ? BrowserKind::chromium : BrowserKind::firefox;
}

}  // namespace

Browsers::Browsers(BrowsersContext context) : context_(std::move(context)) {}

// Each id maps to its family and whether it is a sandboxed build: "google-chrome" is not,
// "com.google.Chrome" is. Release channels have entries of their own, so their connections, cache
// and refusals are kept apart. A new browser must be added here before resolve() can tie a
// connection to it.
const std::map<std::string, Browsers::Known, std::less<>>& Browsers::known() {
    static const std::map<std::string, Known, std::less<>> table = {
        {"chromium", {Kind::chromium, false}},
        {"chromium-browser", {Kind::chromium, false}},
        {"org.chromium.Chromium", {Kind::chromium, true}},
        {"chromium_chromium", {Kind::chromium, true}},
        {"google-chrome", {Kind::chromium, false}},
        {"google-chrome-beta", {Kind::chromium, false}},
        {"google-chrome-unstable", {Kind::chromium, false}},
        {"com.google.Chrome", {Kind::chromium, true}},
        {"com.google.ChromeDev", {Kind::chromium, true}},
        {"brave-browser", {Kind::chromium, false}},
        {"brave-browser-beta", {Kind::chromium, false}},
        {"brave-browser-nightly", {Kind::chromium, false}},
        {"com.brave.Browser", {Kind::chromium, true}},
        {"brave_brave", {Kind::chromium, true}},
        {"microsoft-edge", {Kind::chromium, false}},
        {"microsoft-edge-beta", {Kind::chromium, false}},
        {"microsoft-edge-dev", {Kind::chromium, false}},
        {"com.microsoft.Edge", {Kind::chromium, true}},
        {"vivaldi-stable", {Kind::chromium, false}},
        {"com.vivaldi.Vivaldi", {Kind::chromium, true}},
        {"opera", {Kind::chromium, false}},
        {"com.opera.Opera", {Kind::chromium, true}},
        {"opera_opera", {Kind::chromium, true}},
        {"firefox", {Kind::firefox, false}},
        {"firefox-esr", {Kind::firefox, false}},
        {"org.mozilla.firefox", {Kind::firefox, true}},
        {"firefox_firefox", {Kind::firefox, true}},
        {"librewolf", {Kind::firefox, false}},
        {"io.gitlab.librewolf-community", {Kind::firefox, true}},
        {"floorp", {Kind::firefox, false}},
        {"one.ablaze.floorp", {Kind::firefox, true}},
        {"waterfox", {Kind::firefox, false}},
        {"net.waterfox.waterfox", {Kind::firefox, true}},
        {"zen", {Kind::firefox, false}},
        {"app.zen_browser.zen", {Kind::firefox, true}},
    };
    return table;
}

// An empty result means the app is not a known browser. Sandboxed builds do have a kind, so
// callers that care must look at the table entry itself.
std::optional<BrowserKind> Browsers::kind(const std::string& appId) const {
    auto found = known().find(appId);
    return found == known().end() ? std::nullopt : std::optional(found->second.kind);
}

void Browsers::pump() {
    // Events go first so that an answer already waiting clears its order before the deadlines are
    // checked; otherwise it would be logged as a failure.
    for (const BrowserLinkEvent& event : context_.link.takeEvents()) {
        handle(event);
    }
    const double now = context_.clock.uptime();
    for (auto at = pending_.begin(); at != pending_.end();) {
        if (now >= at->second.deadline) {
            context_.store.log("browser redirect failed (no answer in 2 s) for " + at->second.appId);
            cache_.erase(at->second.appId);
            // Erasing invalidates the iterator, so the loop continues from the one erase() returns
            // and advances by hand otherwise.
            at = pending_.erase(at);
        } else {
            ++at;
        }
    }
}

void Browsers::handle(const BrowserLinkEvent& event) {
    switch (event.kind) {
    case BrowserLinkEvent::Kind::connected:
        // A fresh record replaces whatever stood under this id. It has no app yet: that needs the
        // Hello message and a match in resolve().
        connections_[event.connection] = Connection{};
        connections_[event.connection].ancestors = event.ancestors;
        context_.link.send(event.connection, TabProtocol::payload(TabProtocol::ToBrowser{TabProtocol::Sync{}}));
        break;
    case BrowserLinkEvent::Kind::closed:
        if (auto found = connections_.find(event.connection); found != connections_.end()) {
            // The cached tabs may include this connection's, so they go too. The app stays in
            // seen_, which is how tabs() and access() later tell a browser that stopped answering
            // from one that never did.
            if (found->second.appId) {
                cache_.erase(*found->second.appId);
            }
            connections_.erase(found);
        }
        break;
    case BrowserLinkEvent::Kind::message:
        // The message overload uses connections_.at(), which throws for an unknown id, so messages
        // from unknown connections are dropped here. Payloads that do not decode are ignored.
        if (connections_.contains(event.connection)) {
            if (auto message = TabProtocol::decodeFromBrowser(event.payload)) {
                handle(event.connection, *message);
            }
        }
        break;
    }
}

void Browsers::handle(BrowserConnection id, const TabProtocol::FromBrowser& message) {
    Connection& connection = connections_.at(id);
    if (const auto* hello = std::get_if<TabProtocol::Hello>(&message)) {
        connection.greeted = true;
        connection.kind = kindOf(hello->family);
        connection.shield = hello->shield;
        // The family must be stored and greeted set before this call, because resolve() skips
        // ungreeted connections and compares the kind. If no process matches now, snapshots() and
        // access() try again.
        if (!connection.appId) {
            resolve(context_.workspace.runningApplications());
        }
    } else if (const auto* tabs = std::get_if<TabProtocol::Tabs>(&message)) {
        // The report replaces the previous windows as a whole. The cache is left alone, so tabs()
        // may return the earlier list until cacheSeconds have passed.
        connection.windows = tabs->windows;
        auto focused = std::find_if(tabs->windows.begin(), tabs->windows.end(),
                                    [](const TabProtocol::FrontTab& one) { return one.focused; });
        const auto focusedTab = focused == tabs->windows.end() ? std::nullopt : std::optional(focused->tab);
        // Two profiles may both say they have the focus for a moment (or always, headless):
        // the one that took it last is in front.
        if (focusedTab != connection.focusedTab) {
            // The counter moves only when the focused tab changes. If profile A takes 1 and B
            // takes 2, B is in front; A repeating the same tab changes nothing, but A reporting
            // another tab takes 3 and moves ahead.
            connection.focusedTab = focusedTab;
            connection.focusedAt = ++focusCount_;
        }
    } else if (const auto* answer = std::get_if<TabProtocol::Redirected>(&message)) {
        auto found = pending_.find(answer->id);
        // An answer counts only from the connection the order went to. One that comes after its
        // deadline finds no entry and is ignored.
        if (found == pending_.end() || found->second.connection != id) {
            return;
        }
        // Copied before the erase, which destroys the entry it is read from.
        const std::string appId = found->second.appId;
        pending_.erase(found);
        cache_.erase(appId);
        // tabMoved and tabGone are not logged as failures; in every case the order is closed and
        // the cache dropped, so the tabs are read afresh.
        if (!answer->ok && answer->error != TabProtocol::tabMoved && answer->error != TabProtocol::tabGone) {
            context_.store.log("browser redirect failed (" + answer->error + ") for " + appId);
        }
    }
}

// A connection belongs to the known browser among the processes above its host.
void Browsers::resolve(const std::vector<RunningApplication>& running) {
    for (auto& [id, connection] : connections_) {
        if (connection.appId || !connection.greeted) {
            continue;
        }
        // Ancestors are tried in the order the event gave them and the first match wins. The app's
        // family must equal the one the add-on declared, so a process that is no known browser, or
        // is of the other family, is passed over.
        for (ProcessId pid : connection.ancestors) {
            auto app = std::find_if(running.begin(), running.end(), [&](const RunningApplication& one) {
                return one.processIdentifier == pid && one.bundleIdentifier &&
                       kind(*one.bundleIdentifier) == connection.kind;
            });
            if (app != running.end()) {
                connection.appId = *app->bundleIdentifier;
                seen_.insert(*connection.appId);
                // The add-on is back: read it at once, and note a later refusal again.
                refused_.erase(*connection.appId);
                cache_.erase(*connection.appId);
                break;
            }
        }
    }
}

// The pointers lead into connections_, so use them before the next pump(), which may erase the
// entries. Connections not yet tied to an app match no id.
std::vector<std::pair<BrowserConnection, const Browsers::Connection*>> Browsers::connections(
    const std::string& appId) const {
    std::vector<std::pair<BrowserConnection, const Connection*>> result;
    for (const auto& [id, one] : connections_) {
        if (one.greeted && one.appId == appId) {
            result.emplace_back(id, &one);
        }
    }
    return result;
}

// Each profile's add-on reports its own windows; the front one is the focused window of
// the profile that took the focus last.
std::vector<BrowserTab> Browsers::inFocusOrder(const std::vector<std::pair<BrowserConnection, const Connection*>>& live) {
    const std::pair<BrowserConnection, const Connection*>* front = nullptr;
    for (const auto& one : live) {
        // A profile without a focused tab is left out even if its counter is the highest, since
        // losing the focus raises the counter too.
        if (one.second->focusedTab && (front == nullptr || one.second->focusedAt > front->second->focusedAt)) {
            front = &one;
        }
    }
    std::vector<BrowserTab> result;
    auto add = [&](BrowserConnection id, const TabProtocol::FrontTab& window, bool focused) {
        // Positions count from 1 in output order. The connection is stored with each tab so that
        // redirect() can reach the profile it came from.
        result.push_back({static_cast<int>(result.size() + 1), window.tab, window.url, id, focused});
    };
    const TabProtocol::FrontTab* focused = nullptr;
    if (front != nullptr) {
        const auto& windows = front->second->windows;
        // The result is used without an end check: focusedTab is set from the same report as
        // windows, so a profile chosen as front has a focused window.
        focused = &*std::find_if(windows.begin(), windows.end(),
                                 [](const TabProtocol::FrontTab& one) { return one.focused; });
        add(front->first, *focused, true);
    }
    for (const auto& [id, connection] : live) {
        for (const TabProtocol::FrontTab& window : connection->windows) {
            // Addresses are compared, not tab ids, because two profiles may use the same id.
            // Another profile's window that also claims the focus is added as unfocused.
            if (&window != focused) {
                add(id, window, false);
            }
        }
    }
    return result;
}

// Falls back to the id when no lookup is set, or when it gives nothing or an empty name.
std::string Browsers::name(const std::string& appId) const {
    std::optional<std::string> installed = context_.appName ? context_.appName(appId) : std::nullopt;
    return installed && !installed->empty() ? *installed : appId;
}

std::vector<BrowserTab> Browsers::tabs(const std::string& appId, BrowserKind kind) {
    pump();
    const double now = context_.clock.uptime();
    // Cache age is measured on uptime, which a change of the wall clock does not disturb. A live
    // browser with no windows is cached as an empty list as well.
    if (auto cached = cache_.find(appId); cached != cache_.end() && now - cached->second.at < cacheSeconds) {
        return cached->second.tabs;
    }
    // After a refusal the connections are not looked at again until refusalSeconds have passed,
    // unless resolve() or requestAccess() removes the entry first.
    if (auto refused = refused_.find(appId);
        refused != refused_.end() &&
        context_.clock.now().secondsSince1970 - refused->second.secondsSince1970 < refusalSeconds) {
        return {};
    }
    const auto live = connections(appId);
    auto entry = known().find(appId);
    // A sandboxed build or a wrong kind gives no tabs but is not noted as a refusal; that needs an
    // app once seen and now without connections.
    if (live.empty() || entry == known().end() || entry->second.kind != kind || entry->second.sandboxed) {
        // An add-on that answered before and is gone now refused: say so once.
        if (live.empty() && seen_.contains(appId)) {
            if (!refused_.contains(appId)) {
                context_.store.log(name(appId) + std::string(refusalLine));
            }
            // The entry outlives its waiting time, so a later read only renews the time and the
            // log line is not repeated.
            refused_[appId] = context_.clock.now();
        }
        return {};
    }
    std::vector<BrowserTab> result = inFocusOrder(live);
    cache_[appId] = Cached{now, result};
    return result;
}

// True means the order was sent, not that the tab has moved: the outcome arrives later as a
// Redirected message or runs into the deadline.
bool Browsers::redirect(const std::string& appId, BrowserKind, const BrowserTab& tab,
                        const std::string& host, const std::string& url) {
    cache_.erase(appId);
    // Tab ids are each profile's own: the order goes to the add-on the tab was read from.
    auto target = connections_.find(tab.connection);
    // One order at a time for each tab. Without this, every enforcement pass would send another
    // while the first is still unanswered.
    const bool waiting = std::any_of(pending_.begin(), pending_.end(), [&](const auto& entry) {
        return entry.second.connection == tab.connection && entry.second.tab == tab.tab;
    });
    if (target == connections_.end() || !target->second.greeted || target->second.appId != appId || waiting) {
        return false;
    }
    // Numbers are not reused, even when sending fails, so a late answer cannot be taken for a
    // newer order's.
    const std::int64_t id = nextRedirect_++;
    if (!context_.link.send(tab.connection, TabProtocol::payload(TabProtocol::ToBrowser{
                                                TabProtocol::Redirect{id, tab.tab, host, url}}))) {
        return false;
    }
    // Recorded only after a successful send, so an order that never left cannot time out. The
    // deadline uses uptime, the clock pump() compares it with.
    pending_[id] = Pending{appId, tab.connection, tab.tab, context_.clock.uptime() + answerSeconds};
    return true;
}

std::vector<BrowserSnapshot> Browsers::snapshots() {
    pump();
    const std::vector<RunningApplication> running = context_.workspace.runningApplications();
    // Must come before tabs(), which sees only connections already tied to an app.
    resolve(running);
    std::vector<BrowserSnapshot> result;
    std::set<std::string> listed;
    for (const RunningApplication& app : running) {
        if (!app.bundleIdentifier || listed.contains(*app.bundleIdentifier)) {
            continue;
        }
        if (auto browserKind = kind(*app.bundleIdentifier)) {
            listed.insert(*app.bundleIdentifier);
            // The browser is listed even when its tabs cannot be read, so an empty tab list does
            // not mean it has no windows.
            result.push_back({*app.bundleIdentifier, *browserKind, tabs(*app.bundleIdentifier, *browserKind)});
        }
    }
    return result;
}

std::vector<BrowserAccess> Browsers::access() {
    pump();
    const std::vector<RunningApplication> running = context_.workspace.runningApplications();
    resolve(running);
    std::vector<BrowserAccess> result;
    for (const RunningApplication& app : running) {
        // A browser runs as many processes: it is one browser, listed once.
        if (!app.bundleIdentifier ||
            std::any_of(result.begin(), result.end(), [&](const BrowserAccess& listed) {
                return listed.appId == *app.bundleIdentifier;
            })) {
            continue;
        }
        auto entry = known().find(*app.bundleIdentifier);
        if (entry == known().end()) {
            continue;
        }
        const std::string& appId = *app.bundleIdentifier;
        // Sandboxed builds keep notAsked whatever happens. For the others a greeted connection
        // means allowed, and denied means the add-on connected earlier but has no connection now.
        auto status = BrowserAccess::Status::notAsked;
        if (!entry->second.sandboxed && !connections(appId).empty()) {
            status = BrowserAccess::Status::allowed;
        } else if (!entry->second.sandboxed && seen_.contains(appId)) {
            status = BrowserAccess::Status::denied;
        }
        result.push_back({appId, app.localizedName.value_or(appId), status});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const BrowserAccess& a, const BrowserAccess& b) { return a.name < b.name; });
    return result;
}

// Clears the refusals of running browsers so that the next tabs() looks at their connections at
// once. If the add-on is still gone, the refusal is logged again.
void Browsers::requestAccess() {
    for (const RunningApplication& app : context_.workspace.runningApplications()) {
        if (app.bundleIdentifier && kind(*app.bundleIdentifier)) {
            refused_.erase(*app.bundleIdentifier);
        }
    }
    if (context_.openGuidance) {
        context_.openGuidance();
    }
}

std::string Browsers::shieldPage(const BrowserTab& tab) const {
    auto found = connections_.find(tab.connection);
    return found == connections_.end() || !found->second.appId ? std::string() : found->second.shield;
}

// A tab already on the shield page shows what holds now: when the rule or the state
// behind it changed, its page is sent again with the new words. A host no longer blocked
// leaves the page as it is; the user moves on from it.
void Browsers::refreshShield(const BrowserSnapshot& snapshot, const BrowserTab& tab,
                             const Decision& decision, const Config& config,
                             const RuntimeState& runtime, Date now, const Calendar& calendar) {
    const std::string page = shieldPage(tab);
    // No host means the tab is not showing the shield page, which is the case for ordinary
    // unblocked tabs, and nothing is done.
    const std::optional<std::string> host = ShieldPage::shownHost(page, tab.url);
    if (!host) {
        return;
    }
    const auto shield = TabShields::shield("https://" + *host + "/", decision, config, runtime, now,
                                           context_.clock.now(), calendar);
    if (!shield) {
        return;
    }
    const std::string address =
        ShieldPage::url(page, shield->title, shield->subtitle, shield->glass, shield->host);
    // Sending only on a difference keeps a page that is already up to date from being reloaded on
    // every pass.
    if (address != tab.url) {
        redirect(snapshot.appId, snapshot.kind, tab, shield->host, address);
    }
}

// Only a focused window is in front: with none, the browser's front window is one the
// add-on does not read (its developer tools), or the focus has just left it.
std::optional<std::string> Browsers::frontAddress(const std::string& appId, BrowserKind browserKind) {
    std::vector<BrowserTab> front = tabs(appId, browserKind);
    // Looking at the first tab is enough, because inFocusOrder() puts the focused window there
    // whenever there is one.
    return front.empty() || !front.front().focused ? std::nullopt : std::optional(front.front().url);
}

void Browsers::enforceBrowser(const Decision& decision, const Config& config, const RuntimeState& runtime,
                              Date now) {
    if (!TabShields::matter(decision, config)) {
        return;
    }
    // Runs before the emptiness test so that a first connection still waiting among the events is
    // counted in this pass.
    pump();
    // No add-on has ever connected: there is no tab to read and no refusal to note, so
    // the running applications need not be listed.
    if (connections_.empty() && seen_.empty()) {
        return;
    }
    std::optional<Calendar> calendar;  // made for the first tab only
    // The snapshots are copies, so redirect() may clear the cache while the loop is still walking
    // their tabs.
    for (const BrowserSnapshot& snapshot : snapshots()) {
        for (const BrowserTab& tab : snapshot.tabs) {
            if (!calendar) {
                calendar.emplace(context_.clock.timeZoneIdentifier(), context_.clock.localeIdentifier());
            }
            auto shield = TabShields::shield(tab.url, decision, config, runtime, now, context_.clock.now(), *calendar);
            // Without a shield the tab is either allowed or already on the shield page;
            // refreshShield() tells the two apart.
            if (!shield) {
                refreshShield(snapshot, tab, decision, config, runtime, now, *calendar);
                continue;
            }
            const std::string address = ShieldPage::url(shieldPage(tab), shield->title, shield->subtitle,
                                                        shield->glass, shield->host);
            // Logged only when an order goes out, so a tab seen again while its redirect is
            // pending adds no second line.
            if (redirect(snapshot.appId, snapshot.kind, tab, shield->host, address)) {
                context_.store.log("blocked " + shield->host + " in " + name(snapshot.appId));
            }
        }
    }
}

}  // namespace kestrova::app

/*
 * Builds lists of installed applications from catalogue entries, the running applications and a
 * fixed set of excluded ids. The public installed() variants differ only in where entries and
 * running ids come from; they meet in the private one, which merges, marks, filters and sorts, in
 * that order. apps() narrows that result to one website, while listed() leaves out the running
 * applications and the sort. No list is kept between calls.
 */
#include "app/catalogue/AppCatalog.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>

#include "core/BuildSettings.h"
#include "core/model/Companions.h"
#include "core/model/Hosts.h"

namespace kestrova::app {

namespace {

constexpr std::string_view kAppFlag = "--app=";

// Names compare as the user's language sorts them, case ignored; without a
// collator, byte order of the names.
void sortByName(std::vector<InstalledApp>& apps, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::createCanonical(locale.c_str()), status));
    if (U_FAILURE(status) || !collator) {
        std::stable_sort(apps.begin(), apps.end(),
                         [](const auto& a, const auto& b) { return a.name < b.name; });
        return;
    }
    // Secondary strength ignores case but still tells accents apart. "Files" and "files" compare
    // equal, and the stable sort then leaves them in the order they came in.
    collator->setStrength(icu::Collator::SECONDARY);
    std::stable_sort(apps.begin(), apps.end(), [&](const auto& a, const auto& b) {
        // Each comparison gets a fresh code, since ICU functions do nothing when handed one that
        // already holds a failure.
        UErrorCode error = U_ZERO_ERROR;
        return collator->compareUTF8(a.name, b.name, error) == UCOL_LESS;
    });
}

// A web host belongs to a website when it is the site or one of its subdomains.
bool belongs(std::string_view webHost, std::string_view host) {
    if (webHost.starts_with("www."))
        webHost.remove_prefix(4);
    // The dot check keeps the match on a label boundary. For the host "example.com",
    // "mail.example.com" has '.' just before the suffix and belongs; "notexample.com" has 't'
    // there and does not.
    return webHost == host ||
           (webHost.size() > host.size() && webHost.ends_with(host) &&
            webHost[webHost.size() - host.size() - 1] == '.');
}

}  // namespace

AppCatalog::AppCatalog(AppCatalogue& catalogue, Workspace& workspace, const SystemClock& clock)
    : catalogue_(catalogue), workspace_(workspace), clock_(clock) {}

const std::set<std::string, std::less<>>& AppCatalog::excluded() {
    // Filled once, on first use. Lookups are exact and case-sensitive, so "thunar" and "Thunar"
    // need an entry each.
    static const std::set<std::string, std::less<>> ids = [] {
        std::set<std::string, std::less<>> set{
            // shells and panels
            "org.gnome.Shell", "gnome-shell", "org.kde.plasmashell", "plasmashell", "xfce4-panel",
            "lxqt-panel", "mate-panel", "cinnamon", "budgie-panel",
            // file managers, which also draw the desktop
            "org.gnome.Nautilus", "nautilus", "org.kde.dolphin", "thunar", "Thunar", "nemo",
            "caja", "pcmanfm", "pcmanfm-qt", "io.elementary.files",
            // settings
            "org.gnome.Settings", "gnome-control-center", "systemsettings",
            "org.kde.systemsettings", "kcm_lookandfeel", "xfce-settings-manager",
            "xfce4-settings-manager", "cinnamon-settings", "mate-control-center",
            "lxqt-config", "io.elementary.settings", "budgie-control-center",
            // the system's terminals and task managers
            "org.gnome.Terminal", "gnome-terminal", "org.gnome.Console", "org.gnome.Ptyxis",
            "org.kde.konsole", "konsole", "xfce4-terminal", "mate-terminal", "qterminal",
            "lxterminal", "io.elementary.terminal", "debian-xterm", "debian-uxterm", "xterm",
            "org.gnome.SystemMonitor", "gnome-system-monitor", "org.kde.plasma-systemmonitor",
            "org.kde.ksysguard", "xfce4-taskmanager", "mate-system-monitor", "lxtask",
            // screen lockers
            "gnome-screensaver", "xscreensaver", "xscreensaver-settings", "light-locker",
            "xfce4-screensaver", "cinnamon-screensaver", "mate-screensaver",
            "org.kde.kscreenlocker_greet",
            // password and authentication prompts
            "gcr-prompter", "org.gnome.keyring.SystemPrompter", "polkit-gnome-authentication-agent-1",
            "org.kde.polkit-kde-authentication-agent-1", "polkit-kde-authentication-agent-1",
            "lxpolkit", "xfce-polkit", "lxqt-policykit-agent", "polkit-mate-authentication-agent-1",
            "org.kde.kwalletd5", "org.kde.ksecretd", "org.freedesktop.impl.portal.desktop.gnome"};
        // this application, and its status widget, whose entry the package installs too
        set.emplace(BuildSettings::bundleIdentifier());
        set.emplace("kestrova-widget");
        return set;
    }();
    return ids;
}

std::vector<std::string> AppCatalog::webHosts(const CatalogueEntry& entry) {
    std::vector<std::string> hosts;
    for (const auto& argument : entry.exec) {
        std::string_view address = argument;
        if (address.starts_with(kAppFlag))
            address.remove_prefix(kAppFlag.size());
        else if (!address.starts_with("https://") && !address.starts_with("http://"))
            continue;
        auto host = Hosts::normalize(address);
        if (host && std::find(hosts.begin(), hosts.end(), *host) == hosts.end())
            hosts.push_back(std::move(*host));
    }
    return hosts;
}

InstalledApp AppCatalog::make(const CatalogueEntry& entry) {
    return InstalledApp{entry.id, entry.name, entry.path, webHosts(entry), false, entry.icon, entry.unseen};
}

std::vector<std::string> AppCatalog::runningIDs() const {
    std::vector<std::string> ids;
    for (const auto& running : workspace_.runningApplications()) {
        // An application without an identifier cannot be matched to an entry and is dropped. A
        // repeated id does no harm, as the merge only sets the same mark again.
        if (running.regular && running.bundleIdentifier)
            ids.push_back(*running.bundleIdentifier);
    }
    return ids;
}

std::vector<InstalledApp> AppCatalog::installed(const std::vector<std::string>& running) const {
    return installed(catalogue_.applications(), running,
                     [this](std::string_view id) { return catalogue_.application(id); });
}

std::vector<InstalledApp> AppCatalog::installed(const KnownApplications& known) const {
    // The same merge over the earlier read, with its unlisted entries searched in place of the
    // catalogue. The lambda holds `known` by reference, so it must not outlive this call.
    return installed(known.listed, runningIDs(),
                     [&known](std::string_view id) -> std::optional<CatalogueEntry> {
                         for (const auto& entry : known.unlisted) {
                             if (entry.id == id)
                                 return entry;
                         }
                         return std::nullopt;
                     });
}

std::vector<InstalledApp> AppCatalog::installed(const std::vector<CatalogueEntry>& listed,
                                                const std::vector<std::string>& running,
                                                const Unlisted& unlisted) const {
    std::vector<InstalledApp> apps;
    // Maps an id to its position in `apps`. Positions stay right because entries are only appended
    // while the index is in use.
    std::map<std::string, std::size_t, std::less<>> index;
    for (const auto& entry : listed) {
        // Of several entries sharing an id, the first one listed is kept.
        if (index.emplace(entry.id, apps.size()).second)
            apps.push_back(make(entry));
    }
    for (const auto& id : running) {
        auto found = index.find(id);
        // An application started from an entry the menus do not offer.
        if (found == index.end()) {
            if (auto entry = unlisted(id)) {
                // Indexed under the running id, so a repeat of that id finds this entry instead of
                // adding it twice.
                found = index.emplace(id, apps.size()).first;
                apps.push_back(make(*entry));
            }
        }
        if (found != index.end())
            apps[found->second].isRunning = true;
    }
    // Erasing and sorting both move entries, so they must come after the last use of `index`. A
    // running excluded application is therefore still marked or added above, and dropped here.
    std::erase_if(apps, [](const InstalledApp& app) { return excluded().contains(app.bundleID); });
    sortByName(apps, clock_.localeIdentifier());
    return apps;
}

std::vector<InstalledApp> AppCatalog::listed() const {
    std::vector<InstalledApp> apps;
    std::set<std::string, std::less<>> seen;
    for (const auto& entry : catalogue_.applications()) {
        // insert() both tests and records the id, so the first entry with an id stays and later
        // ones are left out.
        if (!excluded().contains(entry.id) && seen.insert(entry.id).second)
            apps.push_back(make(entry));
    }
    return apps;
}

std::vector<InstalledApp> AppCatalog::apps(std::string_view host) const {
    // Without a companion pair for the host, only an application's own web hosts can keep it in
    // the list.
    const auto pair = Companions::pair(host);
    auto apps = installed();
    std::erase_if(apps, [&](const InstalledApp& app) {
        const bool byHost = std::any_of(app.webHosts.begin(), app.webHosts.end(),
                                        [&](const std::string& web) { return belongs(web, host); });
        return !byHost && !(pair && pair->matches(app.bundleID, app.name));
    });
    return apps;
}

}  // namespace kestrova::app

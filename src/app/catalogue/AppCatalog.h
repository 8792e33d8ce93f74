#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/InstalledApp.h"
#include "ports/AppCatalogue.h"
#include "ports/SystemClock.h"
#include "ports/Workspace.h"

namespace kestrova::app {

// What is installed, for the add-application sheet and the companion offers. Each
// call reads the desktop entries and the running applications afresh; never call it
// from the once-a-second pass.
class AppCatalog {
public:
    // The clock gives the locale the list is sorted in.
    AppCatalog(AppCatalogue& catalogue, Workspace& workspace, const SystemClock& clock);

    // One entry per application, running regular ones marked, the never-offered ones
    // left out, sorted by name in the user's locale, case ignored.
    std::vector<InstalledApp> installed() const { return installed(runningIDs()); }
    // The ids of the regular applications running, from the workspace: on its thread.
    std::vector<std::string> runningIDs() const;
    // installed() with the running ids read before: reads only the catalogue, so it may
    // run on any thread the catalogue may.
    std::vector<InstalledApp> installed(const std::vector<std::string>& running) const;
    // installed() from a read made before (AppInfo::known()): the running ids from the
    // workspace, nothing from files, so the main thread may ask.
    std::vector<InstalledApp> installed(const KnownApplications& known) const;
    // What the desktop entries list, the never-offered ones left out, in the catalogue's
    // order, running ones unmarked. Reads only the catalogue, so it may run on any thread
    // the catalogue may (the workspace is the enforcer's, on the main thread).
    std::vector<InstalledApp> listed() const;
    // The installed applications of a website host (as stored on a target), in the
    // order of installed(): by their own hosts, subdomains included, or their
    // companion pair.
    std::vector<InstalledApp> apps(std::string_view host) const;

    // Applications never offered and never blocked under an Anchor that holds
    // everything: the desktop's own essentials and this application.
    static const std::set<std::string, std::less<>>& excluded();
    // Hosts of the web addresses an entry's command opens (a browser's web
    // application or an application-mode window), normalized, unique, in order.
    static std::vector<std::string> webHosts(const CatalogueEntry& entry);

private:
    using Unlisted = std::function<std::optional<CatalogueEntry>(std::string_view id)>;

    static InstalledApp make(const CatalogueEntry& entry);
    // The listed applications and the running ones `unlisted` finds, marked, sorted.
    std::vector<InstalledApp> installed(const std::vector<CatalogueEntry>& listed,
                                        const std::vector<std::string>& running,
                                        const Unlisted& unlisted) const;

    AppCatalogue& catalogue_;
    Workspace& workspace_;
    const SystemClock& clock_;
};

}  // namespace kestrova::app

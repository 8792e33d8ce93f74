#pragma once

#include <string>
#include <vector>

#include "app/browser/Browsers.h"
#include "app/catalogue/InstalledApp.h"

// Which of the browsers found on this computer hold a blocked site, and what the others
// need: the words the add-website sheet, the web-filter offer and the web card say about
// browsers. Pure.
namespace kestrova::app::BrowserReach {

struct Found {
    std::vector<std::string> held;    // Chromium family: Kestrova installs the add-on itself
    std::vector<std::string> byHand;  // Firefox family: the add-on is added by hand
    std::vector<std::string> sealed;  // Flatpak and Snap builds: they cannot start the host
};

// The known browsers among the desktop-entry ids, each named once, in the table's order.
Found found(const std::vector<std::string>& installedIds);

// The browsers whose add-on answers now, each named once, sorted: the only ones a site can
// be said to be held in.
std::vector<std::string> answering(const std::vector<BrowserAccess>& access);
// Where a site is held without the web filter, in a few words: a browser is named only once
// its add-on answered, and a site with no rule yet is held only once it has one.
std::string headline(const std::vector<std::string>& answering, bool ruled);
// What holds a site in each browser found; one or more sentences.
std::string sentence(const Found& found);
// The same for what the catalogue lists as installed.
Found found(const std::vector<InstalledApp>& installed);
std::string sentence(const std::vector<InstalledApp>& installed);

}  // namespace kestrova::app::BrowserReach

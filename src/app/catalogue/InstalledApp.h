#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::app {

// One installed or running application.
struct InstalledApp {
    // Said wherever an application with `unseen` set would count as blocked.
    static constexpr std::string_view unseenTitle =
        "Kestrova sees this application only when it starts from its menu entry";
    // Said of a rule whose application no desktop entry names: nothing of it can be seen.
    static constexpr std::string_view notFoundTitle = "Kestrova cannot see this application's processes";
    // Why, for such a rule.
    static constexpr std::string_view notFound =
        "No installed application has this id here: no desktop entry names it, in the system's "
        "folders or yours.";

    std::string bundleID;  // its desktop-entry id
    std::string name;
    std::string path;  // its desktop entry's file
    // Normalized hosts of the web addresses it opens, unique, in the order given.
    std::vector<std::string> webHosts;
    // A regular application with this id was running when the list was made.
    bool isRunning = false;
    std::string icon;  // the entry's icon name; "" without one
    // Why Kestrova cannot tell its processes from other programs'; "" when it can.
    std::string unseen = {};

    // The websites that belong to it: its own hosts, then its companion pair's.
    std::vector<std::string> companionHosts() const;

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

}  // namespace kestrova::app

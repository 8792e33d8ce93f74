/*
 * Gathers the websites tied to one application: a copy of its own hosts in their order, then its
 * companion pair's hosts that are not already there.
 */
#include "app/catalogue/InstalledApp.h"

#include <algorithm>

#include "core/model/Companions.h"

namespace kestrova::app {

std::vector<std::string> InstalledApp::companionHosts() const {
    std::vector<std::string> hosts = webHosts;
    if (auto pair = Companions::pair(bundleID, name)) {
        for (const auto& host : pair->hosts) {
            if (std::find(hosts.begin(), hosts.end(), host) == hosts.end())
                hosts.push_back(host);
        }
    }
    return hosts;
}

}  // namespace kestrova::app

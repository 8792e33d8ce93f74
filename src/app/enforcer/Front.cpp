/*
 * Finds what is in front and which target its time belongs to. Each step that yields nothing, such
 * as a missing id, an unread address or an address without a web host, ends with no target.
 */
#include "app/enforcer/Front.h"

#include "core/browser/WebAddress.h"
#include "core/model/ConfigLookup.h"

namespace kestrova::app {

Front Front::current(Workspace& workspace, BrowserStep& browsers, bool readsAddress) {
    const auto front = workspace.frontApplication();
    if (!front || !front->bundleIdentifier || front->bundleIdentifier->empty())
        return {Nothing{}};
    const std::string& id = *front->bundleIdentifier;
    const auto kind = browsers.kind(id);
    // An application that is no known browser is told by its id alone; its address is not asked
    // for.
    if (!kind)
        return {App{id}};
    std::optional<std::string> url;
    if (readsAddress)
        url = browsers.frontAddress(id, *kind);
    return {Browser{id, *kind, std::move(url)}};
}

std::optional<Target> Front::target(const Config& config) const {
    if (const auto* app = std::get_if<App>(&value))
        return ConfigLookup::targetForBundleID(config, app->bundleID);
    if (const auto* browser = std::get_if<Browser>(&value)) {
        // No fallback to the browser's own id, so an unread address counts for nobody.
        if (!browser->url)
            return std::nullopt;
        // Read as the redirect step reads it, so a host form that is blocked also counts.
        const auto host = WebAddress::webHost(*browser->url);
        if (!host)
            return std::nullopt;
        return ConfigLookup::targetForHost(config, *host);
    }
    return std::nullopt;
}

}  // namespace kestrova::app

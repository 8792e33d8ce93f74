/*
 * Applies a pick of applications to the model and gathers what the home should show next. Toward
 * the Anchor, the result carries nothing but refusal texts. Toward the rules, each application is
 * looked up, added, then checked for websites to offer; the order matters because the add itself
 * changes the configuration.
 */
#include "app/views/adding/AppAdding.h"

#include <algorithm>

#include "app/model/AppModel.h"
#include "core/model/ConfigLookup.h"

namespace kestrova::app {

AddedApps addPickedApps(AppModel& model, Half destination, const std::vector<InstalledApp>& apps) {
    AddedApps result;
    if (destination == Half::anchor) {
        std::vector<std::string> refusals;
        for (const InstalledApp& app : apps) {
            const auto refusal = model.addToAnchor(TargetKind::macApp(app.bundleID));
            if (refusal &&
                std::find(refusals.begin(), refusals.end(), *refusal) == refusals.end()) {
                refusals.push_back(*refusal);
            }
        }
        if (!refusals.empty()) {
            std::string text = refusals.front();
            for (std::size_t i = 1; i < refusals.size(); ++i) {
                // Distinct refusals share one text, a line each, in the order they first came up.
                text += "\n" + refusals[i];
            }
            result.refusal = std::move(text);
        }
        return result;
    }
    for (const InstalledApp& app : apps) {
        // Read before the model adds it: an application already there opens its rule only.
        const bool isNew = !ConfigLookup::targetForBundleID(model.state().config, app.bundleID);
        const auto outcome = model.addApp(app.bundleID, app.name);
        if (!result.selection && outcome.added) {
            result.selection = outcome.added->id;
        }
        const Config& config = model.state().config;
        if (result.companion || !isNew || !outcome.added ||
            config.link.companionSite == LinkChoice::never) {
            continue;
        }
        // Read after the add: the sites an "Always" preference added are not offered.
        std::vector<CompanionItem> sites = CompanionOffer::sitesFor(app, config);
        // An empty list leaves the offer open for a later application: with A already a target, B
        // new without sites and C new with two, the offer is C's.
        if (!sites.empty()) {
            result.companion = CompanionPrompt{Uuid::random(), *outcome.added, std::move(sites)};
        }
    }
    return result;
}

}  // namespace kestrova::app

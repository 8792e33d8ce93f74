#include "app/views/adding/AppAdding.h"

#include <algorithm>

#include "app/model/AppModel.h"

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
                text += "\n" + refusals[i];
            }
            result.refusal = std::move(text);
        }
        return result;
    }
    for (const InstalledApp& app : apps) {
        const auto outcome = model.addApp(app.bundleID, app.name);
        if (!result.selection && outcome.added) {
            result.selection = outcome.added->id;
        }
    }
    return result;
}

}  // namespace kestrova::app

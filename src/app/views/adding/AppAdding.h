#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/InstalledApp.h"
#include "app/views/adding/HomeAdds.h"
#include "core/model/Half.h"
#include "foundation/Uuid.h"

namespace kestrova::app {

class AppModel;

// What picking applications in the add-application sheet did.
struct AddedApps {
    // Rules: the target whose rule the home opens (the first picked, new or already
    // there); none toward the Anchor.
    std::optional<Uuid> selection;
    // Anchor: the model's refusals, each text once, for the home's "Anchor" alert.
    std::optional<std::string> refusal;
    // Rules: the companion websites offered once the sheet closes: those of the first
    // picked application that was new and has any, unless the preference says never.
    std::optional<CompanionPrompt> companion;

    friend bool operator==(const AddedApps&, const AddedApps&) = default;
};

// Adds the picked applications where the add was started: to the rules as targets
// (AppModel::addApp each, so the companion preference and the log line are the
// single add's), or to the Anchor's list (AppModel::addToAnchor each). This is the
// add-application sheet's one way to the model.
AddedApps addPickedApps(AppModel& model, Half destination, const std::vector<InstalledApp>& apps);

}  // namespace kestrova::app

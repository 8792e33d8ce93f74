#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/ProposalResult.h"
#include "core/model/Config.h"
#include "core/model/PendingChange.h"
#include "core/setup/ImportPlan.h"

// Two small pieces the settings and pending sheets share with their tests. Pure: no
// Qt.
namespace kestrova::app {

// The settings sheet's own state. A sheet makes a fresh one each time it is made, so
// nothing here survives closing it: every flag starts false and every optional value
// absent.
struct SettingsState {
    // What the delay control shows until the sheet is on screen.
    static constexpr std::int64_t initialDelayHours = 24;

    std::int64_t delayHours = initialDelayHours;  // the loosening-delay control
    std::optional<ProposalResult> result;         // the outcome of the last delay save
    bool showLog = false;                         // the activity-log page is up
    bool showDiagnostics = false;                 // the diagnostics page is up
    bool showDevices = false;                     // the devices page is up
    bool confirmReset = false;                    // the reset confirmation is up
    bool confirmRemoveFilter = false;             // the web filter's removal confirmation is up
    bool copiedDiagnostics = false;               // the diagnostics were just copied
    std::optional<std::string> setupFile;    // the setup file's bytes while the save panel is up
    std::string setupName;                   // the file name the save panel suggests
    std::optional<std::string> exportError;  // the text of a failed export
    bool showImporter = false;               // the open panel is up
    std::optional<ImportPlan> review;        // an import under review
    std::optional<std::string> importError;  // the text of a refused import
    std::optional<std::string> imported;     // the confirmation of an applied import

    // The sheet is on screen: the control shows the configured delay.
    void shown(const Config& config);

    friend bool operator==(const SettingsState&, const SettingsState&) = default;
};

// The pending changes as the pending sheet lists them: by landing moment, earliest
// first; changes landing at the same moment keep their stored order. A sorted copy:
// the stored list is never reordered.
std::vector<PendingChange> pendingOrder(const std::vector<PendingChange>& pending);

}  // namespace kestrova::app

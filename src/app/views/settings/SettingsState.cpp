/*
 * Loads the configured delay into the sheet's state and sorts pending changes for display.
 */
#include "app/views/settings/SettingsState.h"

#include <algorithm>

namespace kestrova::app {

void SettingsState::shown(const Config& config) {
    delayHours = config.loosenDelayHours;
}

std::vector<PendingChange> pendingOrder(const std::vector<PendingChange>& pending) {
    std::vector<PendingChange> ordered = pending;
    // Stability matters for ties: moments 5, 3a, 3b come out as 3a, 3b, 5.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const PendingChange& a, const PendingChange& b) {
                         return a.effectiveAt < b.effectiveAt;
                     });
    return ordered;
}

}  // namespace kestrova::app

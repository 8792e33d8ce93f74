/*
 * Turns a Reading into the text and tone of the page's rows and lists the actions to offer. The
 * functions keep no state: rows() draws on browserSummary(), which counts with isReadable(), while
 * actions() depends on the notification answer alone.
 */
#include "app/views/diagnostics/DiagnosticsRows.h"

#include <algorithm>

#include "core/policy/TimeFormat.h"

namespace kestrova::app::DiagnosticsRows {

bool isReadable(const BrowserAccess& browser) {
    return browser.status == BrowserAccess::Status::allowed ||
           browser.status == BrowserAccess::Status::notRunning;
}

std::string browserSummary(const std::vector<BrowserAccess>& browsers) {
    // Handled first, because an empty list has no refusals and would otherwise read as 0 running,
    // all readable.
    if (browsers.empty()) {
        return "None running";
    }
    const auto refused = std::count_if(browsers.begin(), browsers.end(),
                                       [](const BrowserAccess& b) { return !isReadable(b); });
    const std::string total = std::to_string(browsers.size());
    if (refused == 0) {
        return total + " running \u00B7 all readable";
    }
    return std::to_string(refused) + " of " + total + " refused";
}

namespace {

// Not yet asked reads "Off"; asked without an answer, no service is there.
std::string notifications(std::optional<bool> granted) {
    if (!granted) {
        return "Off";
    }
    return *granted ? "Allowed" : "No notification service found";
}

}  // namespace

// Gives the same rows in the same order for every reading, because DiagnosticsView pairs them with
// its labels by position. Only the shared store row changes tone.
std::vector<Row> rows(const Reading& reading, const Calendar& calendar) {
    return {
        {"Notifications", notifications(reading.notificationsGranted), Tone::muted},
        {"Shared store", reading.sharedStoreOpens ? "OK" : "Missing",
         reading.sharedStoreOpens ? Tone::muted : Tone::ember},
        {"Web filter", reading.webFilter, Tone::muted},
        {"Browsers", browserSummary(reading.browsers), Tone::muted},
        {"Last enforcement",
         reading.lastReconcile ? TimeFormat::dateAndTime(*reading.lastReconcile, calendar) : "Never",
         Tone::muted},
    };
}

std::vector<Action> actions(std::optional<bool> notificationsGranted) {
    std::vector<Action> result;
    // No answer yet and a refusal both count as false, so only a true leaves the check out.
    if (!notificationsGranted.value_or(false)) {
        result.push_back(
            {ActionKind::checkNotifications, "Check notifications again", std::nullopt, Tone::ember});
    }
    // DiagnosticsView indexes its buttons by ActionKind, so the full list has to stay in enum
    // order.
    result.push_back({ActionKind::reapply, "Re-apply enforcement now", std::nullopt, Tone::ember});
    result.push_back({ActionKind::activityLog, "Activity log", "list.bullet", Tone::cream});
    return result;
}

}  // namespace kestrova::app::DiagnosticsRows

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser/Browsers.h"
#include "foundation/Date.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// The diagnostics page: five status rows and the repairs a user can make from here.
namespace DiagnosticsRows {

enum class Tone { cream, muted, ember };

// What the page reads from the model; the shared-store check is asked afresh each time.
struct Reading {
    std::optional<bool> notificationsGranted;
    bool sharedStoreOpens = true;
    std::string webFilter;  // the filter status's label
    std::vector<BrowserAccess> browsers;
    std::optional<Date> lastReconcile;
};

struct Row {
    std::string title;
    std::string value;
    Tone tone = Tone::muted;

    friend bool operator==(const Row&, const Row&) = default;
};

enum class ActionKind { checkNotifications, reapply, activityLog };

struct Action {
    ActionKind kind;
    std::string title;
    std::optional<std::string> symbol;
    Tone tone;

    friend bool operator==(const Action&, const Action&) = default;
};

inline constexpr std::string_view backTitle = "Settings";
inline constexpr std::string_view actionsHeading = "If something looks wrong";

// "None running", "3 running · all readable", "1 of 3 refused". Only a browser whose
// add-on is connected, or one not running, can be read.
std::string browserSummary(const std::vector<BrowserAccess>& browsers);
bool isReadable(const BrowserAccess& browser);

std::vector<Row> rows(const Reading& reading, const Calendar& calendar);
// The notification check only while notifications are not known to be on.
std::vector<Action> actions(std::optional<bool> notificationsGranted);

}  // namespace DiagnosticsRows

}  // namespace kestrova::app

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser/Browsers.h"
#include "app/filtercontrol/WebFilterStatus.h"
#include "app/model/AppModel.h"
#include "foundation/Calendar.h"
#include "core/model/Diagnostics.h"
#include "core/model/Half.h"
#include "core/policy/NotificationKind.h"
#include "core/policy/NotificationPreferences.h"

// What the settings sheet shows, worked out from the model's fields: every text, order,
// colour and enabling rule of its pages and cards. Pure: no widgets.
namespace kestrova::app::SettingsRows {

enum class Tint { cream, muted, faint, ember, pending, moss, amber };

// --- The sheet's pages -----------------------------------------------------------------

enum class Page { cards, activityLog, diagnostics, devices, review };

// Which page stands in the frame: the later pages sit over the earlier ones.
struct Navigation {
    bool showLog = false;
    bool showDiagnostics = false;
    bool showDevices = false;
    bool reviewing = false;
};

Page page(const Navigation& navigation);
std::string title(Page page);
// The activity log goes back to the diagnostics page when it was opened there.
std::string logBackTitle(const Navigation& navigation);

inline constexpr int sheetWidth = 560;
inline constexpr int sheetHeight = 640;

// --- Start -------------------------------------------------------------------------------

inline constexpr std::string_view startHeading = "Start";
inline constexpr std::string_view opensOnTitle = "Opens on";
inline constexpr std::string_view addRowTitle = "On the Anchor half, + adds";
inline constexpr std::string_view toAnchorChip = "To the anchor";
inline constexpr std::string_view newRuleChip = "A new rule";
inline constexpr std::string_view guideTitle = "Run the setup guide again";
inline constexpr std::string_view startFootnote = "Over the Rules half + always makes a rule.";

struct Chip {
    std::string title;
    Half half;
    bool on = false;
};
// "Rules" then "Anchor", the selected one on.
std::vector<Chip> halfChips(Half selection);
// "To the anchor" then "A new rule".
std::vector<Chip> addChips(Half anchorHalfAdds);

std::string guideDetail(const HalfSet& finished);
// The guide row runs only while a guide is finished.
bool guideEnabled(const HalfSet& finished);
Tint guideTint(const HalfSet& finished);

// --- Delay and devices -------------------------------------------------------------------

inline constexpr std::string_view delayHeading = "Rules";
inline constexpr std::string_view delayTitle = "Loosening delay";
inline constexpr std::string_view saveDelayTitle = "Save delay";
// A lowered delay lands after the longest delay of any target, not the base delay.
inline constexpr std::string_view delayFootnote =
    "Raising the delay applies immediately. Lowering it waits out the longest delay in play.";
inline constexpr std::int64_t fewestHours = 1;
inline constexpr std::int64_t mostHours = 168;
inline constexpr double disabledOpacity = 0.4;

std::string delayValue(std::int64_t hours);
// A day at a time from a day up, an hour at a time below; never past the bounds.
std::int64_t stepUp(std::int64_t hours);
std::int64_t stepDown(std::int64_t hours);
bool canSaveDelay(std::int64_t edited, std::int64_t stored);

inline constexpr std::string_view devicesHeading = "Devices";
inline constexpr std::string_view devicesTitle = "Devices";
std::string devicesDetail(bool cloudAvailable, bool isEnrolled, bool hasKey, std::size_t devices);

// --- Web filter --------------------------------------------------------------------------

inline constexpr std::string_view webHeading = "Web";
inline constexpr std::string_view filterTitle = "Web filter";
inline constexpr std::string_view installTitle = "Install the web filter";
inline constexpr std::string_view removeTitle = "Remove the web filter";
inline constexpr std::string_view copyTitle = "Copy diagnostics";
inline constexpr std::string_view copiedTitle = "Copied";
inline constexpr std::string_view copyReason = "asked for from Settings > Web";
inline constexpr double copiedSeconds = 2;
// `browsers`: what holds a site in the browsers found here (BrowserReach).
std::string filterExplanation(const std::string& browsers);
inline constexpr std::string_view removeQuestion = "Remove the web filter?";
inline constexpr std::string_view removeMessage =
    "Sites stay enforced in the browsers with Kestrova's add-on through the tab reader. Sites "
    "installed as web apps and everything else open up. Install it again here whenever you like.";

enum class FilterAction { none, install, remove };

struct FilterCard {
    std::string value;
    Tint tint = Tint::muted;
    FilterAction action = FilterAction::none;
    // The explanation and the step directions stand under the card until it is on.
    bool explains = true;
};
// Remove is offered whenever the service is installed, whatever it is doing, so an
// installed service can always be taken away from here.
FilterCard filterCard(const WebFilterStatus& status);

// --- Browsers ----------------------------------------------------------------------------

inline constexpr std::string_view browsersHeading = "Browsers";
inline constexpr std::string_view noBrowserText =
    "No supported browser is running. Kestrova looks for its add-on the first time one is in "
    "front.";
inline constexpr std::string_view checkBrowsersTitle = "Check browser add-ons now";
inline constexpr std::string_view browsersFootnote =
    "Kestrova reads each browser's address bar and sends a blocked tab to its shield page, so "
    "each browser needs Kestrova's add-on. Turn a refused one back on in that browser's "
    "extensions page.";

struct BrowserRow {
    std::string id;
    std::string name;
    std::string value;
    Tint tint = Tint::muted;

    friend bool operator==(const BrowserRow&, const BrowserRow&) = default;
};
// In the list's own order; only a refusal stands out.
std::vector<BrowserRow> browserRows(const std::vector<BrowserAccess>& access);

// --- Enforcement -------------------------------------------------------------------------

inline constexpr std::string_view enforcementHeading = "Enforcement";
inline constexpr std::string_view loginTitle = "Open at login";
inline constexpr std::string_view watchdogTitle = "Reopen if it is killed";
inline constexpr std::string_view watchdogDetail =
    "Killing it still lifts every block. This brings Kestrova back within about ten seconds.";
inline constexpr std::string_view enforcementFootnote =
    "Kestrova enforces by quitting blocked apps, so Quit is refused while anything is blocked. "
    "Killing it (kill, a task manager) with Reopen if it is killed off is the one escape, and it "
    "is documented on purpose.";

// --- Record and notifications ------------------------------------------------------------

inline constexpr std::string_view recordHeading = "The record";
inline constexpr std::string_view digestTitle = "Monday morning";
inline constexpr std::string_view recordFootnote =
    "This computer's own week. Your iPhone keeps a record of its own and sends its own digest.";
inline constexpr std::string_view notificationsHeading = "Notifications";
inline constexpr std::int64_t digestMinute = 540;

struct NotificationRow {
    NotificationKind kind;
    std::string title;
    std::string explanation;
    bool on = false;
};
// All nine kinds in their order, each on while it is not muted.
std::vector<NotificationRow> notificationRows(const NotificationKindSet& muted);
std::string_view explanation(NotificationKind kind);
bool isOn(const NotificationKindSet& muted, NotificationKind kind);
std::string digestLine(const NotificationKindSet& muted, std::optional<bool> granted,
                       const Calendar& calendar);
std::string notificationsFootnote(std::optional<bool> granted);

// --- Setup and diagnostics ---------------------------------------------------------------

inline constexpr std::string_view setupHeading = "Your setup";
inline constexpr std::string_view downloadTitle = "Download my setup";
inline constexpr std::string_view restoreTitle = "Restore from a file";
inline constexpr std::string_view setupFootnote =
    "Rules, budgets, tiers and delay, as a file. The Anchor stays on this computer. Restoring "
    "goes through the same delay as editing.";
// A download that failed: what was not done, then the system's reason.
std::string setupNotSaved(const std::string& reason);
inline constexpr std::string_view restoredTitle = "Restored";
inline constexpr std::string_view delayAlertTitle = "Delay";
inline constexpr std::string_view diagnosticsHeading = "Diagnostics";
inline constexpr std::string_view diagnosticsDetail = "The web filter, browsers, notifications";

Tint dotTint(Diagnostics::Level level);

}  // namespace kestrova::app::SettingsRows

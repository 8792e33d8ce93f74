// Preferences, onboarding, notification switches, diagnostics and setup files.

#include <algorithm>

#include "app/filtercontrol/WebFilter.h"
#include "app/model/AppModel.h"
#include "app/watchdog/Watchdog.h"
#include "core/BuildSettings.h"
#include "foundation/Json.h"
#include "core/model/ConfigLookup.h"
#include "platform/qt/BackgroundCall.h"

namespace kestrova::app {

namespace {

// Folds the filter's detailed status into the four states that diagnostics can show.
Diagnostics::FilterState filterState(const WebFilterStatus& status) {
    using Kind = WebFilterStatus::Kind;
    switch (status.kind) {
        // Nothing is installed that this copy could use: said as the card says it, never
        // as a filter switched off.
        case Kind::notInstalled:
        case Kind::notInApplications:
        case Kind::unavailable:
            return Diagnostics::FilterState::notInstalled;
        // An install under way and one awaiting approval are both reported as waiting, since
        // neither is filtering yet.
        case Kind::installing:
        case Kind::awaitingApproval:
            return Diagnostics::FilterState::waiting;
        case Kind::on:
            return Diagnostics::FilterState::on;
        // Any kind not named above lands here, so a newly added kind reads as off until it gets
        // its own case.
        default:
            return Diagnostics::FilterState::off;
    }
}

// The cause the log names, when the manager gave one: without a manager nothing has the
// final say.
std::string watchdogFailure(const std::string& cause) {
    // An empty cause still gets a full sentence that points to the startup services.
    if (cause.empty()) {
        return "Could not change the watchdog. Your session's startup services (systemd --user) "
               "have the final say.";
    }
    return "Could not change the watchdog: " + cause;
}

}  // namespace

// --- Preferences -------------------------------------------------------------------------

void AppModel::chooseStart(Half half, bool both) {
    // Writes both values to the defaults and to the model's fields together, so what is stored and
    // what is shown stay in step.
    DefaultsStore& suite = ports_.store.defaults();
    suite.set(startHalfKey, half.rawValue());
    suite.set(bothHalvesKey, both);
    assignField(startHalf_, half, &AppModel::startHalfChanged);
    assignField(wantsBothHalves_, both, &AppModel::wantsBothHalvesChanged);
}

// Changes only the half and passes the current choice about both halves through unchanged.
void AppModel::setStartHalf(Half half) {
    if (half != startHalf_) {
        chooseStart(half, wantsBothHalves_);
    }
}

void AppModel::setAnchorHalfAdds(Half half) {
    if (half == anchorHalfAdds_) {
        return;
    }
    ports_.store.defaults().set(anchorHalfAddsKey, half.rawValue());
    assignField(anchorHalfAdds_, half, &AppModel::anchorHalfAddsChanged);
}

// Onboarding is recorded as finished before the startup switches are tried, so a failure of either
// one shows a message but does not bring onboarding back.
void AppModel::finishOnboarding() {
    ports_.store.defaults().set(onboardedKey, true);
    assignField(isOnboarded_, true, &AppModel::isOnboardedChanged);
    // One worker call for both, so their answers arrive in this order and the
    // watchdog's sentence, set last, is the one left when both fail.
    LoginItems& items = ports_.loginItems;
    const SharedStore& store = ports_.store;
    Watchdog& watchdog = ports_.watchdog;
    // The worker captures references to the ports and not the model, and the model's fields are
    // written only in the second function, which receives the results. The ports must therefore
    // outlive the call.
    callInBackground(
        this,
        [&items, &store, &watchdog] {
            // Made in its own statement because C++ does not fix the order in which function
            // arguments are evaluated. Inside the pair call, the watchdog might be changed first.
            auto launch = changeLaunchAtLogin(items, store, true);
            return std::pair(std::move(launch), changeWatchdog(watchdog, true));
        },
        [this](const std::pair<LoginChange, LoginChange>& changes) {
            takeLaunchAtLogin(changes.first);
            takeWatchdog(changes.second);
        });
}

// Follows the same split as onboarding: the change runs in the background and takeLaunchAtLogin
// brings the answer into the model.
void AppModel::setLaunchAtLogin(bool on) {
    LoginItems& items = ports_.loginItems;
    const SharedStore& store = ports_.store;
    callInBackground(
        this, [&items, &store, on] { return changeLaunchAtLogin(items, store, on); },
        [this](const LoginChange& change) { takeLaunchAtLogin(change); });
}

void AppModel::setWatchdog(bool on) {
    Watchdog& watchdog = ports_.watchdog;
    callInBackground(
        this, [&watchdog, on] { return changeWatchdog(watchdog, on); },
        [this](const LoginChange& change) { takeWatchdog(change); });
}

// Runs on the worker, so it touches only what it is handed and packs the outcome into a
// LoginChange for the model to take later.
AppModel::LoginChange AppModel::changeLaunchAtLogin(LoginItems& items, const SharedStore& store,
                                                    bool on) {
    LoginChange change;
    const auto error =
        on ? items.registerItem(LoginItem::mainApp) : items.unregisterItem(LoginItem::mainApp);
    change.failed = error.has_value();
    change.description = error.value_or("");
    if (change.failed) {
        store.log("autostart: " + change.description);
    }
    // The status is read back after the attempt, whether or not it failed. If switching on fails
    // and the item is still disabled, enabled is false although on was true.
    change.enabled = items.status(LoginItem::mainApp) == LoginItemStatus::enabled;
    return change;
}

AppModel::LoginChange AppModel::changeWatchdog(Watchdog& watchdog, bool on) {
    LoginChange change;
    const auto error = watchdog.set(on);  // the watchdog logs its own outcome
    change.failed = error.has_value();
    change.description = error.value_or("");
    // As with starting at login, this is the state found afterwards and not the one asked for.
    change.enabled = watchdog.status() == LoginItemStatus::enabled;
    return change;
}

// Shows the error when there is one, but takes over the real state in either case, so the switch
// on screen falls back if the change did not hold.
void AppModel::takeLaunchAtLogin(const LoginChange& change) {
    if (change.failed) {
        setLastError("Could not change starting at login: " + change.description);
    }
    assignField(launchesAtLogin_, change.enabled, &AppModel::launchesAtLoginChanged);
}

// Does the same for the watchdog, whose sentence differs when no cause was given.
void AppModel::takeWatchdog(const LoginChange& change) {
    if (change.failed) {
        setLastError(watchdogFailure(change.description));
    }
    assignField(watchdogIsOn_, change.enabled, &AppModel::watchdogIsOnChanged);
}

// The offer needs all of this: onboarding done, no earlier offer, the filter not already wanted,
// the filter not on, and at least one host in the configuration.
bool AppModel::shouldOfferWebFilter() const {
    if (hasOfferedWebFilter_ || !isOnboarded_ ||
        ports_.store.defaults().boolean(WebFilter::wantedKey).value_or(false)) {
        return false;
    }
    // Without a status hook the filter is not taken to be on, so the decision passes to the host
    // check.
    if (hooks_.webFilterStatus && hooks_.webFilterStatus().kind == WebFilterStatus::Kind::on) {
        return false;
    }
    return ConfigLookup::hasAnyHost(state_.config);
}

// Stored in the defaults as well as in the field, so the offer is not repeated after a restart.
void AppModel::noteWebFilterOffered() {
    if (hasOfferedWebFilter_) {
        return;
    }
    ports_.store.defaults().set(filterOfferedKey, true);
    assignField(hasOfferedWebFilter_, true, &AppModel::hasOfferedWebFilterChanged);
}

void AppModel::setNotification(NotificationKind kind, bool on) {
    // The set holds the muted kinds, so being in it is the opposite of on. A muted kind asked to
    // be off compares true with false, which differs, and there is nothing to do.
    if (mutedNotifications_.contains(kind) != on) {
        return;  // already as asked
    }
    NotificationPreferences::set(ports_.store.defaults(), kind, on);
    // The field is filled from what the defaults now hold and not edited separately, so the two
    // cannot drift apart.
    assignField(mutedNotifications_, NotificationPreferences::muted(ports_.store.defaults()),
                &AppModel::mutedNotificationsChanged);
    log("notification " + std::string(NotificationKinds::rawValue(kind)) + " " +
        (on ? "on" : "off"));
    // Brings the notifications in line with the new switch at once, using a freshly loaded state.
    const SharedState state = ports_.store.load();
    syncNotifications(state, trustedReading(state));
}

// With no hook set, the filter is reported as not installed.
WebFilterStatus AppModel::webFilterStatus() const {
    return hooks_.webFilterStatus ? hooks_.webFilterStatus()
                                  : WebFilterStatus::of(WebFilterStatus::Kind::notInstalled);
}

// With no hook to ask, the store is taken to open, so diagnostics report no problem with it.
bool AppModel::sharedStoreOpens() const {
    return hooks_.sharedStoreOpens ? hooks_.sharedStoreOpens() : true;
}

// Without a hook the last known browser access is kept and not cleared.
void AppModel::refreshBrowserAccess() {
    if (hooks_.browserAccess) {
        setBrowserAccess(hooks_.browserAccess());
    }
}

// Collects the readings as they stand at the call and leaves their wording to macSummary. Browser
// access comes from the last refresh, not from a new query.
Diagnostics AppModel::diagnostics() const {
    Diagnostics::MacReading reading;
    reading.filter = filterState(webFilterStatus());
    // Tabs can be read only through a connected add-on; one that never connected
    // reads nothing either.
    const auto unreadable = std::find_if(
        browserAccess_.begin(), browserAccess_.end(), [](const BrowserAccess& b) {
            return b.status == BrowserAccess::Status::denied ||
                   b.status == BrowserAccess::Status::notAsked;
        });
    if (unreadable != browserAccess_.end()) {
        // Only the first unreadable browser is named, even when several are.
        reading.unreadable = unreadable->name;
    }
    reading.hasAppGroup = sharedStoreOpens();
    // An answer not yet known counts as not allowed.
    reading.notificationsAllowed = notificationsGranted_.value_or(false);
    return Diagnostics::macSummary(reading);
}

// --- Setup files -------------------------------------------------------------------------

std::variant<AppModel::SetupFile, std::string> AppModel::exportSetup() const {
    // The store's document, not this copy: the file carries what is saved at the tap.
    const auto file = ConfigExport::current(ports_.store.load(), ports_.clock.now(),
                                            std::string(BuildSettings::shortVersion()));
    // Encoding can throw, and the caller then gets the error's text in place of a file. Nothing is
    // written to disk here.
    try {
        return SetupFile{file.json(), file.suggestedFilename()};
    } catch (const EncodingError& error) {
        log(std::string("export failed: ") + error.what());
        return std::string(error.what());
    }
}

// Closes the export begun by exportSetup: the log learns here whether the file was saved. No
// failure text means it was.
void AppModel::noteSetupSaved(const std::optional<std::string>& failure) const {
    log(failure ? "export failed: " + *failure : std::string("exported setup"));
}

// Reads and plans an import without changing the stored state. The caller gets either the refusal
// or a plan, which applyImport can then carry out.
AppModel::ImportReview AppModel::review(const std::string& path) {
    ConfigExport file;
    try {
        file = ConfigImport::readFile(ports_.files, path);
    } catch (const ConfigImport::Refusal& refusal) {
        log("import refused: " + refusal.description());
        return refusal;
    }
    // The matches and the plan are worked out from one loaded state, so they describe the same
    // configuration.
    const SharedState state = ports_.store.load();
    const auto matches = ConfigImport::matches(file, state.config);
    return ConfigImport::plan(file, matches, state, trustedReading(state).now, ports_.clock.now(),
                              calendar());
}

std::string AppModel::applyImport(const ImportPlan& plan) {
    ports_.store.update([&](SharedState& state) {
        // The times are read again here, because some time may have passed since the plan was
        // reviewed.
        ConfigImport::apply(plan, state, trustedReading(state).now, ports_.clock.now(), calendar());
        return true;
    });
    log("imported a setup: " + std::to_string(plan.added().size()) + " new, " +
        std::to_string(plan.immediate().size()) + " now, " + std::to_string(plan.queued().size()) +
        " queued, " + std::to_string(plan.skipped().size()) + " not used");
    enforce("import");
    return plan.confirmation(calendar());
}

}  // namespace kestrova::app

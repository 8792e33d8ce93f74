#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/browser/Browsers.h"
#include "app/catalogue/InstalledApp.h"
#include "app/enforcer/EnforcerControl.h"
#include "app/filtercontrol/WebFilterStatus.h"
#include "app/model/AddOutcome.h"
#include "app/model/ApplyOutcome.h"
#include "app/model/LandedState.h"
#include "app/model/ProposalResult.h"
#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/link/AnchorSync.h"
#include "core/link/DeviceLink.h"
#include "core/link/DeviceRecords.h"
#include "core/link/LinkContext.h"
#include "core/link/LinkFlow.h"
#include "core/link/SharedAddition.h"
#include "core/link/SharedAdditionLanding.h"
#include "core/model/AnchorProfile.h"
#include "core/model/AnchorSchedule.h"
#include "core/model/Diagnostics.h"
#include "core/model/Half.h"
#include "core/model/LinkPreferences.h"
#include "core/model/PendingKind.h"
#include "core/model/Rule.h"
#include "core/model/SharedState.h"
#include "core/model/Utility.h"
#include "core/policy/Clock.h"
#include "core/policy/DropRefusal.h"
#include "core/policy/NotificationPreferences.h"
#include "core/setup/ConfigImport.h"
#include "core/store/SharedStore.h"
#include "ports/CloudKeyValueStore.h"
#include "ports/FileSource.h"
#include "ports/LoginItems.h"
#include "ports/NotificationCenter.h"
#include "ports/SystemClock.h"

class QSocketNotifier;
class QTimer;

namespace kestrova::app {

class AppCatalog;
class AppInfo;
class Browsers;
class Watchdog;
class WebFilter;

// Halves in the order their raw values sort, which is also how they are stored.
struct HalfOrder {
    bool operator()(Half a, Half b) const { return a.rawValue() < b.rawValue(); }
};
using HalfSet = std::set<Half, HalfOrder>;

// The services the model works through; main() builds the real ones.
struct AppModelPorts {
    SharedStore& store;  // its suite holds the model's preferences
    const SystemClock& clock;
    CloudKeyValueStore& cloud;
    NotificationCenter& notifications;
    LoginItems& loginItems;
    Watchdog& watchdog;
    LinkContext& link;
    EnforcerControl& enforcer;
    AppCatalog& catalog;
    AppInfo& appInfo;
    const FileSource& files;  // the setup files the user picks
};

// Services other features provide; each may be left empty.
struct AppModelHooks {
    // Whether the bundled Onest face is loaded.
    std::function<bool()> fontsLoaded;
    // Asks the status widget to draw again.
    std::function<void()> reloadWidget;
    // Whether each running browser's add-on answers.
    std::function<std::vector<BrowserAccess>()> browserAccess;
    // Readable when the cloud store may have changes to take (the folder store's
    // inotify descriptor); -1: they are taken once a second.
    int cloudChangesDescriptor = -1;
    // The web filter's status; without it the filter counts as not installed.
    std::function<WebFilterStatus()> webFilterStatus = {};
    // The enforcer's filter control and browser reader, for the screens that drive them.
    WebFilter* webFilter = nullptr;
    Browsers* browsers = nullptr;
    // Whether the shared suite's own database opens now (not its stand-in); without it
    // the suite counts as there.
    std::function<bool()> sharedStoreOpens = {};
    // Points the cloud store at another folder and remembers it; returns whether the
    // folder could be used. Without it the folder cannot be chosen.
    std::function<bool(const std::string&)> moveCloudFolder = {};
};

// The application's one central model: every screen reads its fields, and every
// change of the state document goes through one of its operations, each one
// transaction of the shared store followed by enforce(). Each observed field has its
// own signal, emitted only when an assignment changes the value. Main thread only.
//
// What an operation changes runs inside the store's transaction as plain code that
// never waits on an event loop (no modal dialog), so neither a timer pass nor another
// process can save between its load and its save.
class AppModel : public QObject {
    Q_OBJECT
public:
    // The preference keys the model owns in the shared suite.
    static constexpr std::string_view onboardedKey = "kestrova.mac.onboarded";
    static constexpr std::string_view startHalfKey = "kestrova.mac.startHalf";
    static constexpr std::string_view bothHalvesKey = "kestrova.mac.bothHalves";
    static constexpr std::string_view anchorHalfAddsKey = "kestrova.mac.anchorHalfAdds";
    static constexpr std::string_view filterOfferedKey = "kestrova.mac.filterOffered";
    static constexpr std::string_view finishedGuidesKey = "kestrova.mac.finishedGuides";
    // Ticks between two polls of the cloud store.
    static constexpr std::int64_t cloudPollTicks = 30;
    // The base delay's bounds in hours, as the settings and the import allow.
    static constexpr std::int64_t minimumDelayHours = 1;
    static constexpr std::int64_t maximumDelayHours = 168;

    using ApplyOutcome = app::ApplyOutcome;
    using AddOutcome = app::AddOutcome;

    // One application to add: its identifier as given and its name.
    struct AppToAdd {
        std::string bundleID;
        std::string name;
    };

    static constexpr std::string_view addedMessage =
        "Added. Set a schedule; nothing is enforced until you do.";

    // Reads the document and the preferences; logs, starts and enforces nothing. The
    // login items' statuses arrive from a worker thread shortly after.
    AppModel(const AppModelPorts& ports, AppModelHooks hooks = {}, QObject* parent = nullptr);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // --- Fields ------------------------------------------------------------------------
    const SharedState& state() const { return state_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    std::optional<bool> notificationsGranted() const { return notificationsGranted_; }
    bool isOnboarded() const { return isOnboarded_; }
    bool launchesAtLogin() const { return launchesAtLogin_; }
    bool watchdogIsOn() const { return watchdogIsOn_; }
    // Whether a service manager runs here to reopen a killed Kestrova; none until asked.
    std::optional<bool> hasServiceManager() const { return hasServiceManager_; }
    const std::vector<BrowserAccess>& browserAccess() const { return browserAccess_; }
    Date now() const { return now_; }
    // The state landed at now, with every target's status, for the clock's current zone
    // and locale: worked out once and shared by the views that show it. Good until the
    // state or the moment next changes.
    const LandedState& landed() const;
    Half startHalf() const { return startHalf_; }
    bool wantsBothHalves() const { return wantsBothHalves_; }
    Half anchorHalfAdds() const { return anchorHalfAdds_; }
    const HalfSet& finishedGuides() const { return finishedGuides_; }
    bool hasOfferedWebFilter() const { return hasOfferedWebFilter_; }
    const NotificationKindSet& mutedNotifications() const { return mutedNotifications_; }
    bool cloudAvailable() const { return cloudAvailable_; }
    const AnchorSync::LinkStatus& link() const { return link_; }
    bool isEnrolled() const { return isEnrolled_; }
    const std::vector<LinkedDevice>& devices() const { return devices_; }
    // The roster as last read from the cloud store: when the link is rebuilt, which the
    // store's change events do too; screens read it here, never the store.
    const DeviceLink::Roster& roster() const { return roster_; }
    const std::string& deviceID() const { return deviceID_; }
    // The name this computer last joined under, if one is stored.
    std::optional<std::string> linkName() const;
    // What this computer is called on the link when no name is given or stored.
    std::string defaultDeviceName() const;
    bool hasKey() const { return hasKey_; }
    const std::vector<SharedAdditions::Landing>& arrivals() const { return arrivals_; }
    const std::vector<SharedAddition>& outgoing() const { return outgoing_; }
    std::int64_t cloudPolls() const { return cloudPolls_; }
    // The clocks, zone and locale the screens format their times with.
    const SystemClock& clock() const { return ports_.clock; }
    // The installed applications' names and icons, remembered for the process.
    AppInfo& appInfo() const { return ports_.appInfo; }
    // The installed applications, for the add sheets and the companion offers.
    AppCatalog& catalog() const { return ports_.catalog; }
    // What the catalogue lists (AppCatalog::listed), for the screens that name the browsers
    // found: handed to `done` at once from the last read, else once read. The desktop
    // entries are read on a pool thread, never this one; each ask reads them again there
    // for the next. Nothing is handed over once `context` is gone.
    using Listed = std::function<void(const std::vector<InstalledApp>&)>;
    void withListedApps(QObject* context, Listed done);
    // AppCatalog::installed, for the add-application sheet: the running applications
    // taken here, the desktop entries read afresh on a pool thread, handed to `done`
    // here once read unless `context` is gone.
    void withInstalledApps(QObject* context, Listed done);
    // The enforcement engine, whose counted usage the screens show.
    const EnforcerControl& enforcer() const { return ports_.enforcer; }
    // The enforcer's filter control and browser reader; null where none runs.
    WebFilter* webFilter() const { return hooks_.webFilter; }
    Browsers* browsers() const { return hooks_.browsers; }
    WebFilterStatus webFilterStatus() const;
    // The shared suite, whose diagnostic log the activity log reads and clears.
    SharedStore& store() const { return ports_.store; }
    // Whether the shared suite's own database opens, asked afresh.
    bool sharedStoreOpens() const;

    // The fields other screens assign.
    void setLastError(std::optional<std::string> value);
    void setNotificationsGranted(std::optional<bool> value);
    void setBrowserAccess(std::vector<BrowserAccess> value);
    void setCloudAvailable(bool value);
    void setEnrolled(bool value);
    void setArrivals(std::vector<SharedAdditions::Landing> value);
    void setOutgoing(std::vector<SharedAddition> value);

    // --- Guides --------------------------------------------------------------------------
    void finishGuide(Half half);
    void write(const HalfSet& guides);

    // --- Start-up, ticker, enforce and the cloud ----------------------------------------
    void start();
    // One step of the one-second ticker; public so tests drive it.
    void tick();
    // Handles the cloud store's external changes seen since the last call.
    void takeCloudChanges();
    // Lands due changes, lifts a run-out timed Anchor, pulls the cloud Anchor, saves,
    // reconciles, plans notifications, reloads the widget and the state.
    void enforce(const std::string& reason);
    void refreshNotificationStatus();
    // Asks each running browser's add-on again.
    void refreshBrowserAccess();
    void refreshCloudAvailability(const std::string& reason);
    void applyRemoteAnchor(const std::string& reason);
    void refreshLink();
    void settleLink(const std::string& reason);

    // --- Changes -------------------------------------------------------------------------
    ProposalResult propose(const Rule& rule, const std::string& nickname, const Uuid& id);
    ApplyOutcome apply(const Rule& rule, const std::string& nickname, const Uuid& id,
                       const std::vector<Uuid>& others);
    ProposalResult removeTarget(const Uuid& id);
    ProposalResult setUtility(Utility level, const Uuid& id);
    // Hours outside 1 ... 168 are taken as the nearest bound.
    ProposalResult setDelay(std::int64_t hours);
    void cancelPending(const Uuid& id);

    // --- Adding applications and websites -----------------------------------------------
    AddOutcome addApp(const std::string& bundleID, const std::string& name);
    AddOutcome addHost(const std::string& text);
    // Each identifier or host is added once per call, however often or in whatever
    // letter case it is given; those already there are skipped.
    std::vector<Target> addHosts(const std::vector<std::string>& texts);
    std::vector<Target> addApps(const std::vector<AppToAdd>& apps);

    // --- The Anchor ------------------------------------------------------------------------
    // None when dropped, else the refusal's text.
    std::optional<std::string> dropAnchor();
    // The refusal a drop would meet now, from the fields as they stand.
    std::optional<Policy::DropRefusal> dropRefusal() const;
    ProposalResult setAnchorSchedules(const std::vector<AnchorSchedule>& schedules);
    void setAnchorScope(AnchorProfile::Scope scope);
    void setAnchorKinds(const std::vector<TargetKind>& kinds);
    // None when added, else why not.
    std::optional<std::string> addToAnchor(const TargetKind& kind);

    // --- The device link and shared additions ------------------------------------------
    void checkLink();
    // None when done, else why not.
    std::optional<std::string> revokeDevice(const std::string& id);
    std::optional<std::string> leaveLink();
    // The folder the link rides on, chosen by the user: the cloud store moves there
    // and the link is checked again; a refusal text when it cannot be used.
    bool canChooseCloudFolder() const { return bool(hooks_.moveCloudFolder); }
    std::optional<std::string> chooseCloudFolder(const std::string& folder);
    void setLinkPreferences(const LinkPreferences& preferences);
    // The sentence for the screen that asked when the sync folder would not take the record.
    std::optional<std::string> enrollDevice(const std::string& name);
    void sendOutgoing(const SharedAddition& addition);
    void declineOutgoing(const SharedAddition& addition);
    // The sentence to show.
    std::string acceptArrival(const SharedAdditions::Landing& landing);
    void declineArrival(const SharedAdditions::Landing& landing);

    // --- Preferences, onboarding, notifications ------------------------------------------
    void chooseStart(Half half, bool both);
    void setStartHalf(Half half);
    void setAnchorHalfAdds(Half half);
    void finishOnboarding();
    // The service manager answers on a worker thread; the field follows its status.
    void setLaunchAtLogin(bool on);
    void setWatchdog(bool on);
    // Reads both login items' statuses again, as something outside may have moved them.
    void refreshLoginItems();
    bool shouldOfferWebFilter() const;
    void noteWebFilterOffered();
    void setNotification(NotificationKind kind, bool on);
    Diagnostics diagnostics() const;

    // --- Setup files -----------------------------------------------------------------------
    struct SetupFile {
        std::string data;
        std::string name;  // proposed, without an extension
    };
    // The configuration as stored now, encoded; a failure is logged and its reason given.
    std::variant<SetupFile, std::string> exportSetup() const;
    // Logs how writing the file the user chose went.
    void noteSetupSaved(const std::optional<std::string>& failure) const;
    using ImportReview = std::variant<ImportPlan, ConfigImport::Refusal>;
    ImportReview review(const std::string& path);
    // The confirmation to show.
    std::string applyImport(const ImportPlan& plan);

    // The decision for one target on a loaded state: tighter rules apply, looser ones
    // queue. Reads only the clocks besides the state.
    static ProposalResult assign(const Rule& rule, const Uuid& id, SharedState& state,
                                 const SystemClock& clock);

signals:
    void stateChanged();
    void lastErrorChanged();
    void notificationsGrantedChanged();
    void isOnboardedChanged();
    void launchesAtLoginChanged();
    void watchdogIsOnChanged();
    void hasServiceManagerChanged();
    void browserAccessChanged();
    void nowChanged();
    void startHalfChanged();
    void wantsBothHalvesChanged();
    void anchorHalfAddsChanged();
    void finishedGuidesChanged();
    void hasOfferedWebFilterChanged();
    void mutedNotificationsChanged();
    void cloudAvailableChanged();
    void linkChanged();
    void isEnrolledChanged();
    void devicesChanged();
    void hasKeyChanged();
    void arrivalsChanged();
    void outgoingChanged();

private:
    // The operations live in several files, so the template is defined here.
    template <typename T>
    void assignField(T& field, T value, void (AppModel::*changed)()) {
        const bool differs = !(field == value);
        field = std::move(value);
        if (differs) {
            emit(this->*changed)();
        }
    }

    void setState(SharedState value);
    void setNow(Date value);
    void setFinishedGuides(HalfSet value);

    void checkFonts();
    void clearMigrationFlag();
    void repairNames();
    void addLateCompanions();
    void installEnforcerCallbacks();
    void startTicking();
    void seedFinishedGuides();
    void enableWatchdog();
    void observeCloud();
    void readLoginItems();
    void readServiceManager();
    void takeLoginItems(std::pair<bool, bool> enabled);

    // What switching a login item gave, and whether the item is enabled now.
    struct LoginChange {
        bool failed = false;
        std::string description;  // of the failure, when the port gave one
        bool enabled = false;
    };
    // Logs a failure at once, so its line comes before the watchdog's.
    static LoginChange changeLaunchAtLogin(LoginItems& items, const SharedStore& store, bool on);
    static LoginChange changeWatchdog(Watchdog& watchdog, bool on);
    void takeLaunchAtLogin(const LoginChange& change);
    void takeWatchdog(const LoginChange& change);
    bool anchorHoldsHere() const;
    std::optional<std::string> linkRefusal(std::optional<DeviceLink::LeaveRefusal> refusal);

    // As the catalogue was last read, off the main thread.
    SharedAdditions::Installed installedByIdentifier() const;
    void syncNotifications(const SharedState& state, const Clock::Reading& reading);
    void reloadWidget();
    void log(const std::string& line) const;

    Clock::Reading trustedReading(const SharedState& state) const;
    Calendar calendar() const;
    AnchorSync::LinkStatus linkStatus() const;
    static HalfSet storedFinishedGuides(const DefaultsStore& suite);
    static ProposalResult queue(SharedState& state, PendingKind kind, double delaySeconds,
                                const SystemClock& clock);

    AppModelPorts ports_;
    AppModelHooks hooks_;

    SharedState state_;
    std::optional<std::string> lastError_;
    std::optional<bool> notificationsGranted_;
    bool isOnboarded_ = false;
    bool launchesAtLogin_ = false;
    bool watchdogIsOn_ = false;
    std::optional<bool> hasServiceManager_;
    std::vector<BrowserAccess> browserAccess_;
    Date now_;
    mutable std::unique_ptr<LandedState> landed_;
    mutable std::pair<std::string, std::string> landedReading_;  // zone, locale
    Half startHalf_ = Half::rules;
    bool wantsBothHalves_ = false;
    Half anchorHalfAdds_ = Half::anchor;
    HalfSet finishedGuides_;
    bool hasOfferedWebFilter_ = false;
    NotificationKindSet mutedNotifications_;
    QTimer* ticker_ = nullptr;
    std::optional<std::vector<InstalledApp>> listed_;
    std::vector<std::pair<QPointer<QObject>, Listed>> awaitingListed_;
    bool readingListed_ = false;
    // Applications' rules made before the catalogue's read landed, when only their ids could
    // find companion sites: their names may find more once it lands.
    std::set<Uuid> addedUnread_;
    bool observingCloud_ = false;
    QSocketNotifier* cloudNotifier_ = nullptr;
    std::int64_t cloudPolls_ = 0;
    bool cloudAvailable_ = false;
    AnchorSync::LinkStatus link_;
    bool isEnrolled_ = false;
    std::vector<LinkedDevice> devices_;
    DeviceLink::Roster roster_;
    std::string deviceID_;
    bool hasKey_ = false;
    std::vector<SharedAdditions::Landing> arrivals_;
    std::vector<SharedAddition> outgoing_;
};

}  // namespace kestrova::app

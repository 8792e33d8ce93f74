/*
 * Keeps the running application's copy of the shared document, the settings and the device link,
 * and carries out changes to them. Edits run as transactions on the store, and most then go
 * through enforce, which applies what has fallen due, reconciles the enforcer, resyncs
 * notifications and loads the saved document back into state_. Construction only reads; start()
 * must follow to install the callbacks, start the ticker and begin watching the cloud. After that
 * the ticker, the cloud's changes and the catalogue's landing drive the model. The link's stores
 * are read and written outside the document's transactions, and slow system queries run in the
 * background with their answers handed back to the model.
 */
#include "app/model/AppModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/catalogue/AppCatalog.h"
#include "app/catalogue/AppInfo.h"
#include "app/watchdog/Watchdog.h"
#include "foundation/Unicode.h"
#include "core/link/AnchorCloud.h"
#include "core/link/AnchorRecord.h"
#include "core/link/DeviceLink.h"
#include "core/link/SharedAdditions.h"
#include "core/model/Companions.h"
#include "core/model/ConfigLookup.h"
#include "core/model/UtilityText.h"
#include "core/policy/PendingNotifications.h"
#include "core/policy/Policy.h"
#include "core/policy/Record.h"
#include "platform/qt/BackgroundCall.h"

namespace kestrova::app {

namespace {

// Null when no target has the id. The pointer leads into the targets vector, so adding or erasing
// a target can leave it dangling; use it only inside the transaction that owns `state`.
Target* findTarget(SharedState& state, const Uuid& id) {
    auto& targets = state.config.targets;
    const auto found =
        std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.id == id; });
    return found == targets.end() ? nullptr : &*found;
}

// `as` yields null for a change of another kind, so only a rule change aimed at this target
// matches, not its removal or its utility change.
bool isRuleChangeOf(const PendingChange& change, const Uuid& id) {
    const auto* setRule = change.kind.as<PendingKind::SetRule>();
    return setRule != nullptr && setRule->targetID == id;
}

bool isUtilityChangeOf(const PendingChange& change, const Uuid& id) {
    const auto* setUtility = change.kind.as<PendingKind::SetUtility>();
    return setUtility != nullptr && setUtility->targetID == id;
}

// Carries what a change made of `before` (the Anchor, targets added, changed or
// removed) over to `live`, the document as the transaction finds it.
void carryOver(const Config& before, const Config& after, Config& live) {
    // Nothing else wrote in between, so `after` is taken whole. The merge below handles the case
    // where `live` has moved on, and carries the anchor and the targets only.
    if (live == before) {
        live = after;
        return;
    }
    // Replaced only if the change touched it; otherwise an anchor edited in the meantime in `live`
    // survives.
    if (after.anchor != before.anchor) {
        live.anchor = after.anchor;
    }
    auto same = [](const Uuid& id) { return [id](const Target& t) { return t.id == id; }; };
    // For example, with before {A, B}, after {A, B2, C} and live {A2, B}: A is skipped so A2
    // stays, B becomes B2, C is appended, and live ends as {A2, B2, C}.
    for (const Target& target : after.targets) {
        const auto old =
            std::find_if(before.targets.begin(), before.targets.end(), same(target.id));
        if (old != before.targets.end() && *old == target) {
            continue;
        }
        const auto here = std::find_if(live.targets.begin(), live.targets.end(), same(target.id));
        // A target that was added, or was changed here but has since gone from `live`, is
        // appended.
        if (here == live.targets.end()) {
            live.targets.push_back(target);
        } else {
            *here = target;
        }
    }
    // Only a target known before and missing after counts as removed. One that someone else added
    // to `live` is in neither list, so it stays.
    for (const Target& target : before.targets) {
        if (std::none_of(after.targets.begin(), after.targets.end(), same(target.id))) {
            std::erase_if(live.targets, same(target.id));
        }
    }
}

}  // namespace

AppModel::AppModel(const AppModelPorts& ports, AppModelHooks hooks, QObject* parent)
    : QObject(parent), ports_(ports), hooks_(std::move(hooks)) {
    const DefaultsStore& suite = ports_.store.defaults();
    // Loaded before the trusted reading below, which is worked out from this state.
    state_ = ports_.store.load();
    isOnboarded_ = suite.boolean(onboardedKey).value_or(false);
    readLoginItems();
    if (!isOnboarded_) {
        readServiceManager();  // only onboarding says what it means
    }
    now_ = trustedReading(state_).now;
    // An unset or unknown value falls to the rules half here, while the similar setting two lines
    // down falls to the anchor half.
    startHalf_ = suite.string(startHalfKey) == "anchor" ? Half::anchor : Half::rules;
    wantsBothHalves_ = suite.boolean(bothHalvesKey).value_or(false);
    anchorHalfAdds_ = suite.string(anchorHalfAddsKey) == "rules" ? Half::rules : Half::anchor;
    finishedGuides_ = storedFinishedGuides(suite);
    hasOfferedWebFilter_ = suite.boolean(filterOfferedKey).value_or(false);
    mutedNotifications_ = NotificationPreferences::muted(suite);
    cloudAvailable_ = ports_.cloud.isAvailable();
    link_ = linkStatus();
    isEnrolled_ = DeviceLink::isEnrolled(ports_.link.suite);
    // What needs the installed applications waits for the catalogue's read, never the
    // window's thread.
    connect(&ports_.appInfo, &AppInfo::landed, this, [this] {
        // Start-up runs this too, but an application the catalogue could not yet name was left as
        // it was; now the lookup can answer.
        repairNames();
        addLateCompanions();
        // Before the start, its own steps settle the link.
        if (ticker_ != nullptr) {
            // While the catalogue was unread, the first of these skipped the arrivals and the
            // second returned at once, so both run again now.
            applyRemoteAnchor("applications read");
            settleLink("applications read");
        }
    });
}

AppModel::~AppModel() = default;

// --- Fields --------------------------------------------------------------------------

const LandedState& AppModel::landed() const {
    // The landing is built on demand and kept until the state, the time, the time zone or the
    // locale changes, so repeated questions between two ticks share one. The returned reference
    // holds only until the next rebuild or reset.
    std::pair<std::string, std::string> reading{ports_.clock.timeZoneIdentifier(),
                                                ports_.clock.localeIdentifier()};
    if (!landed_ || reading != landedReading_) {
        const Calendar calendar(reading.first, reading.second);
        // Built before `reading` is moved from: the move on the next line would leave the
        // identifiers unusable.
        landed_ = std::make_unique<LandedState>(state_, now_, reading.first, calendar);
        landedReading_ = std::move(reading);
    }
    return *landed_;
}

void AppModel::setState(SharedState value) {
    // Before the change is heard: a view refreshing on it must not read the old landing.
    landed_.reset();
    assignField(state_, std::move(value), &AppModel::stateChanged);
}

void AppModel::setNow(Date value) {
    // Same order as in setState: the old landing goes before anyone hears of the new time.
    landed_.reset();
    assignField(now_, value, &AppModel::nowChanged);
}

void AppModel::setFinishedGuides(HalfSet value) {
    assignField(finishedGuides_, std::move(value), &AppModel::finishedGuidesChanged);
}

void AppModel::setLastError(std::optional<std::string> value) {
    assignField(lastError_, std::move(value), &AppModel::lastErrorChanged);
}

void AppModel::setNotificationsGranted(std::optional<bool> value) {
    assignField(notificationsGranted_, value, &AppModel::notificationsGrantedChanged);
}

void AppModel::setBrowserAccess(std::vector<BrowserAccess> value) {
    assignField(browserAccess_, std::move(value), &AppModel::browserAccessChanged);
}

void AppModel::setCloudAvailable(bool value) {
    assignField(cloudAvailable_, value, &AppModel::cloudAvailableChanged);
}

void AppModel::setEnrolled(bool value) {
    assignField(isEnrolled_, value, &AppModel::isEnrolledChanged);
}

void AppModel::setArrivals(std::vector<SharedAdditions::Landing> value) {
    assignField(arrivals_, std::move(value), &AppModel::arrivalsChanged);
}

void AppModel::setOutgoing(std::vector<SharedAddition> value) {
    assignField(outgoing_, std::move(value), &AppModel::outgoingChanged);
}

// --- Guides --------------------------------------------------------------------------

void AppModel::finishGuide(Half half) {
    if (finishedGuides_.contains(half)) {
        return;
    }
    // Works on a copy, since write() both stores the set and assigns the field, which announces
    // the change.
    HalfSet guides = finishedGuides_;
    guides.insert(half);
    write(guides);
}

void AppModel::write(const HalfSet& guides) {
    std::vector<std::string> raw;
    for (Half half : guides) {  // the set's order is the raw values' order
        raw.push_back(half.rawValue());
    }
    ports_.store.defaults().set(finishedGuidesKey, raw);
    setFinishedGuides(guides);
}

HalfSet AppModel::storedFinishedGuides(const DefaultsStore& suite) {
    HalfSet guides;
    for (const auto& text :
         suite.stringList(finishedGuidesKey).value_or(std::vector<std::string>{})) {
        // A text that matches no half is dropped, and so disappears from the stored list at the
        // next write.
        if (const auto half = Half::fromRawValue(text)) {
            guides.insert(*half);
        }
    }
    return guides;
}

// --- Start-up --------------------------------------------------------------------------

void AppModel::start() {
    checkFonts();
    clearMigrationFlag();
    repairNames();
    // Installed before the enforcer starts, so that a change it reports straight away already
    // reaches the model.
    installEnforcerCallbacks();
    ports_.enforcer.start();
    startTicking();
    // The copy loaded by the constructor may be out of date by now: repairNames has written to the
    // store, and the enforcer has been started.
    setState(ports_.store.load());
    seedFinishedGuides();
    refreshNotificationStatus();
    if (hooks_.browserAccess) {
        setBrowserAccess(hooks_.browserAccess());
    }
    if (isOnboarded_) {
        enableWatchdog();
    }
    // Watching begins before the first synchronise, so that changes it brings in are taken by the
    // ticker or the descriptor.
    observeCloud();
    ports_.cloud.synchronize();
    log(std::string("sync folder at launch: ") +
        (cloudAvailable_ ? "reachable" : "unreachable; the anchor cannot cross"));
    DeviceLink::decideGrandfathering(ports_.link, trustedReading(state_).now);
    enforce("launch");
    refreshLink();
    // Must follow enforce: it sends from state_, which enforce has just reloaded with due changes
    // applied and an expired anchor lifted.
    settleLink("launch");
    // Read ahead, so that the screens naming the browsers found have them at once.
    withListedApps(this, [](const std::vector<InstalledApp>&) {});
}

void AppModel::checkFonts() {
    // With no hook installed the fonts count as not loaded, and the log line says so.
    const bool loaded = hooks_.fontsLoaded && hooks_.fontsLoaded();
    log(std::string("fonts: ") + (loaded ? "ok" : "MISSING, check ATSApplicationFontsPath"));
}

void AppModel::clearMigrationFlag() {
    DefaultsStore& suite = ports_.store.defaults();
    // Removing the flag makes this line appear once per move rather than at each launch.
    if (suite.boolean(SharedStore::migratedKey).value_or(false)) {
        suite.remove(SharedStore::migratedKey);
        log("moved the store into the shared folder for the widget");
    }
}

// Older versions kept application and site names in the nickname field.
void AppModel::repairNames() {
    bool changed = false;
    ports_.store.update([&](SharedState& state) {
        // Reset inside the body as well, so that the outcome stays right even if update runs the
        // body more than once.
        changed = false;
        for (Target& target : state.config.targets) {
            // A target that already has a system name is done, which makes this method cheap to
            // repeat.
            if (target.systemName && !target.systemName->empty()) {
                continue;
            }
            if (target.kind.isHost()) {
                // A nickname identical to the site's own text was never chosen as one, so it is
                // cleared; a different one is kept.
                if (!target.nickname.empty() && target.nickname == target.kind.text()) {
                    target.nickname.clear();
                    changed = true;
                }
            } else if (target.kind.isMacApp()) {
                // An application that cannot be looked up is left untouched, and the next call
                // tries it again.
                if (const auto app = ports_.appInfo.lookup(target.kind.text())) {
                    target.systemName = app->name;
                    if (target.nickname == app->name) {
                        target.nickname.clear();
                    }
                    changed = true;
                }
            }
        }
        // False when nothing needed repair, so an ordinary launch asks for no save.
        return changed;
    });
    if (changed) {
        log("moved app names out of the nickname field");
    }
}

void AppModel::addLateCompanions() {
    // The set is emptied before the early return, so an addition is considered once, even when the
    // setting then rules companions out.
    const auto added = std::exchange(addedUnread_, {});
    const SharedState state = ports_.store.load();
    if (added.empty() || state.config.link.companionSite != LinkChoice::always) {
        return;
    }
    std::vector<std::string> companions;
    for (const Target& target : state.config.targets) {
        // The loop walks the current targets, so an addition removed in the meantime is simply not
        // met.
        if (!added.contains(target.id) || !target.kind.isMacApp()) {
            continue;
        }
        const auto app = ports_.appInfo.lookup(target.kind.text());
        // An application without a known name is still tried, by its identifier and an empty name.
        const auto pair = Companions::pair(target.kind.text(), app ? app->name : std::string());
        for (const std::string& host : pair ? pair->hosts : std::vector<std::string>{}) {
            // Hosts already covered by a target are left out, and a host shared by two
            // applications is collected once.
            if (!ConfigLookup::targetForHost(state.config, host) &&
                std::ranges::find(companions, host) == companions.end()) {
                companions.push_back(host);
            }
        }
    }
    if (!companions.empty()) {
        addHosts(companions);
    }
}

void AppModel::installEnforcerCallbacks() {
    // The enforcer keeps these callbacks, so they hold a QPointer, which turns null when the model
    // is destroyed. They touch the model directly and must therefore run on its thread. The
    // widget's reload is copied out and works without the model.
    QPointer<AppModel> self(this);
    auto reload = hooks_.reloadWidget;
    ports_.enforcer.setOnChange([self, reload] {
        if (self) {
            self->setState(self->ports_.store.load());
        }
        if (reload) {
            reload();
        }
    });
    // The notifications are worked out from the state handed over, not from state_, which may not
    // have caught up with the new day.
    ports_.enforcer.setOnDayRollover([self](const SharedState& state) {
        if (self) {
            self->syncNotifications(state, self->trustedReading(state));
        }
    });
}

void AppModel::startTicking() {
    // Guards against a second ticker. The pointer also tells the catalogue's handler in the
    // constructor that ticking has begun and the link may be touched.
    if (ticker_ != nullptr) {
        return;
    }
    // The first tick is a second away, so the time is set at once.
    setNow(trustedReading(state_).now);
    ticker_ = new QTimer(this);  // owned, so it stops with the model
    ticker_->setInterval(1000);
    // A coarse timer may stray by about 5%, so a tick comes after roughly 950 to 1050 ms. That
    // does no harm, because each tick reads the clock instead of adding a second.
    ticker_->setTimerType(Qt::CoarseTimer);
    connect(ticker_, &QTimer::timeout, this, &AppModel::tick);
    ticker_->start();
}

void AppModel::tick() {
    setNow(trustedReading(state_).now);
    ++cloudPolls_;
    // The counter goes up first, so counting from 0 with a period of 30 would poll on ticks 30, 60
    // and 90, not on the first.
    if (cloudPolls_ % cloudPollTicks == 0) {
        ports_.cloud.synchronize();
        refreshCloudAvailability("poll");
        applyRemoteAnchor("poll");
    }
    // Runs on each tick, not just on polls, and also covers the case where no descriptor is there
    // to wake the model.
    if (observingCloud_) {
        takeCloudChanges();
    }
}

void AppModel::seedFinishedGuides() {
    // The key being there at all decides, not what it holds: once a set has been stored, the
    // configuration is no longer consulted.
    if (ports_.store.defaults().value(finishedGuidesKey)) {
        return;
    }
    HalfSet guides;
    const Config& config = state_.config;
    if (std::any_of(config.targets.begin(), config.targets.end(),
                    [](const Target& t) { return t.rule.has_value(); })) {
        guides.insert(Half::rules);
    }
    if (hasKey_ && (config.anchor.scope == AnchorProfile::Scope::everythingExcept ||
                    !config.anchor.kinds.empty())) {
        guides.insert(Half::anchor);
    }
    // Written even when the set is empty, so that the key exists and the next launch does not seed
    // again.
    write(guides);
}

namespace {

// Whether the application and the watchdog are enabled now; asks the service manager.
std::pair<bool, bool> loginItemsEnabled(LoginItems& items) {
    // The application comes first and the watchdog second; takeLoginItems relies on this order.
    // Any status other than enabled counts as off.
    return std::pair(items.status(LoginItem::mainApp) == LoginItemStatus::enabled,
                     items.status(LoginItem::watchdog) == LoginItemStatus::enabled);
}

}  // namespace

void AppModel::readLoginItems() {
    // The first lambda does the slow part and captures the port alone, never the model; the second
    // is the one that touches fields. The port must outlive the call.
    LoginItems& items = ports_.loginItems;
    callInBackground(
        this, [&items] { return loginItemsEnabled(items); },
        [this](std::pair<bool, bool> enabled) { takeLoginItems(enabled); });
}

void AppModel::readServiceManager() {
    LoginItems& items = ports_.loginItems;
    callInBackground(
        this, [&items] { return items.hasServiceManager(); },
        [this](bool runs) {
            // An optional, so that "not answered yet" stays distinct from yes and no.
            assignField(hasServiceManager_, std::optional<bool>(runs),
                        &AppModel::hasServiceManagerChanged);
        });
}

void AppModel::refreshLoginItems() {
    // The fields keep their previous values until the answer arrives.
    readLoginItems();
}

void AppModel::takeLoginItems(std::pair<bool, bool> enabled) {
    assignField(launchesAtLogin_, enabled.first, &AppModel::launchesAtLoginChanged);
    assignField(watchdogIsOn_, enabled.second, &AppModel::watchdogIsOnChanged);
}

// The service manager may keep us waiting, so away from the main thread. The statuses
// are read again afterwards: the registration may have moved the watchdog's.
void AppModel::enableWatchdog() {
    Watchdog& watchdog = ports_.watchdog;
    LoginItems& items = ports_.loginItems;
    callInBackground(
        this,
        [&watchdog, &items] {
            watchdog.enableIfNeeded();
            return loginItemsEnabled(items);
        },
        [this](std::pair<bool, bool> enabled) { takeLoginItems(enabled); });
}

void AppModel::refreshNotificationStatus() {
    QPointer<AppModel> self(this);
    ports_.notifications.requestAuthorization([self](bool granted) {
        // The answer may come on another thread.
        if (auto* application = QCoreApplication::instance()) {
            // Posted to the application, which outlives the model, with the pointer checked only
            // when the call is delivered on the application's thread. If the application object is
            // already gone, the answer is dropped.
            QMetaObject::invokeMethod(
                application,
                [self, granted] {
                    if (self) {
                        self->setNotificationsGranted(granted);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

// The ticker takes changes every second; a descriptor wakes the model sooner.
void AppModel::observeCloud() {
    // A second call would otherwise put another notifier on the same descriptor.
    if (observingCloud_) {
        return;
    }
    // Set even when there is no descriptor, since this flag is what makes tick() take the changes.
    observingCloud_ = true;
    // Negative means no descriptor; 0 is a valid one.
    if (hooks_.cloudChangesDescriptor >= 0) {
        cloudNotifier_ =
            new QSocketNotifier(hooks_.cloudChangesDescriptor, QSocketNotifier::Read, this);
        connect(cloudNotifier_, &QSocketNotifier::activated, this, &AppModel::takeCloudChanges);
    }
}

void AppModel::takeCloudChanges() {
    const std::vector<CloudChange> changes = ports_.cloud.takeChanges();
    for (const CloudChange& change : changes) {
        // An account change may alter whether the cloud can be reached at all, so availability is
        // brought up to date before the anchor is pulled.
        if (AnchorCloud::isAccountChange(change)) {
            refreshCloudAvailability("account changed");
            applyRemoteAnchor("sync folder account changed");
        } else {
            applyRemoteAnchor("sync folder changed");
        }
    }
    // A device joining or taken off elsewhere changes the roster, which the screens
    // read from here and never from the store.
    if (!changes.empty()) {
        // applyRemoteAnchor refreshes the link only when it took something over, so a change to
        // the roster alone needs this call. One call serves the whole batch.
        refreshLink();
    }
}

// --- Enforce and the cloud -----------------------------------------------------------

void AppModel::enforce(const std::string& reason) {
    // The link's stores are read before the document's transaction, which may not
    // touch them.
    const auto incoming = AnchorSync::incoming(ports_.link);
    // Filled in by the transaction and used after it, so that the link and the notifications work
    // with the same moment as the document.
    Clock::Reading reading;
    std::vector<std::string> lines;
    const auto saved = ports_.store.update([&](SharedState& state) {
        // Lines are gathered here and logged after the transaction; clearing them first keeps a
        // repeated run from doubling them.
        lines.clear();
        reading = trustedReading(state);
        // Order matters: due changes first, then the expired anchor, then the incoming one, which
        // is thus judged against an up-to-date configuration.
        if (Policy::applyDuePending(state, reading.now, calendar())) {
            lines.push_back("applied due pending changes (" + reason + ")");
        }
        AnchorProfile& anchor = state.config.anchor;
        // An anchor without an end is not lifted here. The end itself counts as passed: one set
        // until 12:00 is lifted by a reading of exactly 12:00.
        if (anchor.isAnchored && anchor.until && *anchor.until <= reading.now) {
            anchor.isAnchored = false;
            anchor.anchoredAt.reset();
            anchor.until.reset();
            lines.push_back("a timed anchor's time had passed; lifted it (" + reason + ")");
        }
        if (incoming) {
            if (const auto note = AnchorSync::take(*incoming, state.config, reading.now)) {
                lines.push_back("sync folder anchor (" + reason + "): " + *note);
            }
        }
        state.runtime.lastRegistration = reading.now;
        return true;
    });
    if (incoming) {
        // Waits until the transaction is over, because it works on the link's stores.
        AnchorSync::heard(ports_.link, reading.now);
    }
    for (const auto& line : lines) {
        log(line);
    }
    ports_.enforcer.reconcile(std::nullopt, reason);
    syncNotifications(saved.state, reading);
    reloadWidget();
    // Loaded again instead of using saved.state, so that anything written during the reconcile is
    // included. Callers such as propose rely on state_ being fresh after this.
    setState(ports_.store.load());
}

void AppModel::refreshCloudAvailability(const std::string& reason) {
    const bool available = ports_.cloud.isAvailable();
    // Only a switch is announced and logged; polls that find the same answer stay silent.
    if (available == cloudAvailable_) {
        return;
    }
    setCloudAvailable(available);
    log(std::string("sync folder is ") +
        (available ? "reachable again" : "unreachable; the anchor cannot cross") + " (" + reason +
        ")");
}

void AppModel::applyRemoteAnchor(const std::string& reason) {
    // The pull and the arrivals read and write the link's stores, so they work on a
    // copy; the transaction then carries what they changed over to the document.
    const SharedState loaded = ports_.store.load();
    // `loaded` is kept unchanged as the base against which carryOver later tells what the pull and
    // the arrivals altered.
    SharedState working = loaded;
    const Date now = trustedReading(working).now;
    const auto note = AnchorSync::pull(ports_.link, working.config, now);
    // Arrivals are judged by what is installed here: they wait for the catalogue's read.
    LinkFlow::Arrivals arrivals;
    // While the catalogue is unread, `arrivals` stays empty and the offers already shown are left
    // as they are.
    if (ports_.appInfo.ready()) {
        arrivals = LinkFlow::takeArrivals(
            ports_.link, working, [this] { return installedByIdentifier(); }, ports_.clock);
        setArrivals(std::move(arrivals.offered));
    }
    // The offers have been updated by now, so a poll that brought no anchor and landed nothing can
    // end without writing the document.
    if (!note && arrivals.notes.empty()) {
        return;
    }
    ports_.store.update([&](SharedState& state) {
        // A three-way merge: the store may have changed since `loaded` was read, and those edits
        // must not be overwritten by the older copy.
        carryOver(loaded.config, working.config, state.config);
        return true;
    });
    if (note) {
        log("sync folder anchor (" + reason + "): " + *note);
    }
    for (const auto& landed : arrivals.notes) {
        log("link: landed " + landed + " (" + reason + ")");
    }
    refreshLink();
    // Puts the taken-over configuration into force and reloads state_. enforce does not call back
    // into this method, so there is no loop.
    enforce("sync folder");
}

AnchorSync::LinkStatus AppModel::linkStatus() const {
    // Uses the ports alone and no field of the model, which lets the constructor call it while
    // other fields are still unset.
    AnchorSync::LinkStatus status;
    status.cloudAvailable = ports_.cloud.isAvailable();
    status.enrolled = DeviceLink::isEnrolled(ports_.link.suite);
    status.record = AnchorCloud::read<AnchorRecord>(ports_.cloud, AnchorRecord::key);
    status.thisDevice = AnchorSync::deviceID(ports_.link.suite);
    status.platform = AnchorRecord::Platform::mac;
    status.lastHeard = AnchorSync::lastHeard(ports_.link.suite);
    return status;
}

void AppModel::refreshLink() {
    assignField(link_, linkStatus(), &AppModel::linkChanged);
    setEnrolled(DeviceLink::isEnrolled(ports_.link.suite));
    deviceID_ = AnchorSync::deviceID(ports_.link.suite);
    // The screens read only the linked devices other than this one, which
    // devicesChanged() covers.
    roster_ = DeviceLink::roster(ports_.cloud);
    assignField(devices_, roster_.others(deviceID_), &AppModel::devicesChanged);
    // Computed last because it depends on the enrolment, the device id and the roster set just
    // above. Having a key requires being enrolled as well as being listed with one.
    assignField(hasKey_, isEnrolled_ && roster_.hasKey(deviceID_), &AppModel::hasKeyChanged);
}

std::optional<std::string> AppModel::linkName() const {
    return ports_.link.suite.string(LinkKeys::name);
}

std::string AppModel::defaultDeviceName() const {
    return ports_.link.defaultName();
}

void AppModel::settleLink(const std::string& /*reason*/) {
    // What is sent names the anchor's applications as installed here: it waits for the
    // catalogue's read.
    if (!ports_.appInfo.ready()) {
        // Nothing is lost by leaving: the catalogue's handler calls this again once the read has
        // landed.
        return;
    }
    // Handed over as a function, so the installed applications are gathered only if settleAwaiting
    // asks for the names.
    auto names = [this] {
        std::map<TargetKind, std::string> found;
        const auto installed = installedByIdentifier();
        for (const TargetKind& kind : state_.config.anchor.kinds) {
            if (!kind.isMacApp()) {
                continue;
            }
            // Both sides go through applicationID, the form installedByIdentifier uses for its
            // keys. An application not installed here gets no entry.
            const auto app = installed.find(SharedAdditions::applicationID(kind.text()));
            if (app != installed.end()) {
                found.emplace(kind, app->second);
            }
        }
        return found;
    };
    setOutgoing(LinkFlow::settleAwaiting(ports_.link, state_.config, now_, names));
    // Read again because settling works on the same link stores that hold the enrolment.
    setEnrolled(DeviceLink::isEnrolled(ports_.link.suite));
}

void AppModel::withListedApps(QObject* context, Listed done) {
    // With a list at hand the caller is answered before this method returns, and a new read still
    // starts below for the benefit of later callers. Without one the caller waits in the queue.
    if (listed_) {
        done(*listed_);
    } else {
        awaitingListed_.emplace_back(context, std::move(done));
    }
    // One read at a time: callers arriving during it share its result.
    if (readingListed_) {
        return;
    }
    readingListed_ = true;
    callInBackground(
        this, [catalog = &ports_.catalog] { return catalog->listed(); },
        [this](std::vector<InstalledApp> apps) {
            // Cleared before the callbacks run, so that one of them asking again can start a new
            // read.
            readingListed_ = false;
            listed_ = std::move(apps);
            // The queue is swapped out first, so a callback that calls withListedApps does not
            // disturb the list being walked. A waiting caller whose context has become null is
            // skipped.
            for (auto& [asker, handed] : std::exchange(awaitingListed_, {})) {
                if (asker) {
                    handed(*listed_);
                }
            }
        });
}

void AppModel::withInstalledApps(QObject* context, Listed done) {
    // The running applications are collected in the capture, on the caller's thread, before the
    // background work begins. Nothing is cached: each call reads afresh.
    callInBackground(
        context,
        [catalog = &ports_.catalog, running = ports_.catalog.runningIDs()] {
            return catalog->installed(running);
        },
        std::move(done));
}

SharedAdditions::Installed AppModel::installedByIdentifier() const {
    SharedAdditions::Installed installed;
    const auto known = ports_.appInfo.known();
    // Before the catalogue's read this gives an empty map, which looks the same as nothing
    // installed; callers therefore check ready() first.
    if (!known) {
        return installed;
    }
    for (const InstalledApp& app : ports_.catalog.installed(*known)) {
        // With two copies of one application, emplace keeps the name of the one listed first.
        installed.emplace(SharedAdditions::applicationID(app.bundleID), app.name);  // first wins
    }
    return installed;
}

void AppModel::syncNotifications(const SharedState& state, const Clock::Reading& reading) {
    const SharedStore& store = ports_.store;
    // The moment comes from the caller, so enforce can pass the reading its transaction used.
    PendingNotifications::sync(
        ports_.notifications, [&store](const std::string& line) { store.log(line); }, state,
        reading.now, reading.drift, mutedNotifications_, calendar());
}

void AppModel::reloadWidget() {
    if (hooks_.reloadWidget) {
        hooks_.reloadWidget();
    }
}

void AppModel::log(const std::string& line) const {
    ports_.store.log(line);
}

Clock::Reading AppModel::trustedReading(const SharedState& state) const {
    // The result depends on the state given. Inside a transaction pass that transaction's state,
    // since state_ may be older.
    return Clock::read(state, ports_.clock.now(), ports_.clock.uptime());
}

Calendar AppModel::calendar() const {
    // Built on each call, so a change of time zone or locale takes effect at the next one.
    return Calendar(ports_.clock.timeZoneIdentifier(), ports_.clock.localeIdentifier());
}

// --- Rules -----------------------------------------------------------------------------

ProposalResult AppModel::queue(SharedState& state, PendingKind kind, double delaySeconds,
                               const SystemClock& clock) {
    // The wait counts from the trusted time, not the bare wall clock. A delay of 24 hours arrives
    // as 86400 seconds, so a change queued at 10:00 lands 86400 seconds after that.
    const Date landing = Clock::read(state, clock.now(), clock.uptime()).now.adding(delaySeconds);
    state.pending.push_back(PendingChange{Uuid::random(), std::move(kind), clock.now(), landing});
    const Date today = Clock::read(state, clock.now(), clock.uptime()).now;
    const Calendar calendar(clock.timeZoneIdentifier(), clock.localeIdentifier());
    // Counted under the day it was queued, not the day it lands.
    state.runtime.days[Policy::dayKey(today, calendar)].queued += 1;
    Record::prune(state.runtime.days, today, calendar);
    return ProposalResult::scheduled(landing);
}

ProposalResult AppModel::assign(const Rule& rule, const Uuid& id, SharedState& state,
                                const SystemClock& clock) {
    // Works on the state it is given and saves nothing itself, so it must be called inside a store
    // transaction.
    Target* target = findTarget(state, id);
    if (target == nullptr) {
        return ProposalResult::unchanged();
    }
    // Returns before the erase below, so proposing the rule already in force leaves a waiting rule
    // change in the queue.
    if (target->rule && rule.isEquivalent(*target->rule)) {
        return ProposalResult::unchanged();
    }
    // Keeps at most one waiting rule change per target: a newer proposal replaces the older one,
    // and its wait starts afresh.
    std::erase_if(state.pending, [&](const PendingChange& c) { return isRuleChangeOf(c, id); });
    // Only a tightening takes effect now; anything else waits for the target's delay while the
    // present rule stays in force.
    if (Policy::classify(rule, target) == ChangeClass::tightening) {
        target->rule = rule;
        return ProposalResult::appliedNow();
    }
    // delayHours is in hours and queue takes seconds: 24 gives 86400.
    const double delay = double(state.config.delayHours(*target)) * 3600;
    return queue(state, PendingKind::setRule(id, rule), delay, clock);
}

ProposalResult AppModel::propose(const Rule& rule, const std::string& nickname, const Uuid& id) {
    auto result = ProposalResult::unchanged();
    std::string name;
    const auto saved = ports_.store.update([&](SharedState& state) {
        Target* target = findTarget(state, id);
        if (target == nullptr) {
            return false;
        }
        // The nickname is no restriction, so it changes at once, even when the rule has to wait or
        // is unchanged.
        target->nickname = Unicode::trimmed(nickname);
        name = target->displayName();
        result = assign(rule, id, state, ports_.clock);
        return true;
    });
    // Covers a target that no longer exists, where the body returned false, as well as a failed
    // save.
    if (!saved.saved) {
        return ProposalResult::unchanged();
    }
    log("rule edit for " + name + ": " + result.diagnostic());
    enforce("rule edit");
    // A scheduled rule is not in force yet, so there is nothing new to send.
    if (result == ProposalResult::appliedNow()) {
        // A tightened rule of a target already sent goes out again.
        if (const auto target = ConfigLookup::target(state_.config, id)) {
            LinkFlow::resendIfSent(ports_.link, *target, state_.config, now_);
        }
    }
    return result;
}

ApplyOutcome AppModel::apply(const Rule& rule, const std::string& nickname, const Uuid& id,
                             const std::vector<Uuid>& others) {
    ApplyOutcome outcome;
    ports_.store.update([&](SharedState& state) {
        outcome = {};
        // Only the target `id` takes the nickname; the others receive the rule alone.
        if (Target* target = findTarget(state, id)) {
            target->nickname = Unicode::trimmed(nickname);
        }
        outcome.count(assign(rule, id, state, ports_.clock));
        // On a repeat, a rule just applied is now equivalent and comes back unchanged, while a
        // scheduled one replaces its own queued entry.
        for (const Uuid& other : others) {  // repeats are processed again
            outcome.count(assign(rule, other, state, ports_.clock));
        }
        return true;
    });
    log("rule applied to " + std::to_string(others.size() + 1) +
        " target(s): " + std::to_string(outcome.appliedNow) + " now, " +
        std::to_string(outcome.scheduled) + " scheduled");
    enforce("rule apply");
    // A copy, so the loop's references stay valid should state_ be replaced while sending.
    const Config config = state_.config;
    for (const Target& target : config.targets) {
        // Unlike propose, this includes targets whose change was only scheduled; they are passed
        // with the rule still in force.
        if (target.id == id || std::find(others.begin(), others.end(), target.id) != others.end()) {
            LinkFlow::resendIfSent(ports_.link, target, config, now_);
        }
    }
    return outcome;
}

// --- Removal, tier, delay, cancel --------------------------------------------------------

ProposalResult AppModel::removeTarget(const Uuid& id) {
    auto result = ProposalResult::unchanged();
    const auto saved = ports_.store.update([&](SharedState& state) {
        result = ProposalResult::unchanged();
        Target* target = findTarget(state, id);
        if (target == nullptr) {
            return false;
        }
        // Removing a target with a rule would lift that rule, so it waits like any loosening.
        // Without a rule there is nothing to protect and it goes at once.
        if (target->rule) {
            const auto removal = PendingKind::removeTarget(id);
            const bool queued =
                std::any_of(state.pending.begin(), state.pending.end(),
                            [&](const PendingChange& c) { return c.kind == removal; });
            // Asking again does not restart the wait. With a 24 hour delay, a removal asked for at
            // 10:00 and again at 18:00 still lands at 10:00 the next day, and the second request
            // reports unchanged.
            if (!queued) {
                const double delay = double(state.config.delayHours(*target)) * 3600;
                result = queue(state, removal, delay, ports_.clock);
            }
        } else {
            std::erase_if(state.config.targets, [&](const Target& t) { return t.id == id; });
            // Its waiting changes go with it, so none is left pointing at a missing target.
            // `target` is dangling from the erase above onwards.
            std::erase_if(state.pending,
                          [&](const PendingChange& c) { return c.targetID() == id; });
            result = ProposalResult::appliedNow();
        }
        return true;
    });
    if (!saved.saved) {
        return ProposalResult::unchanged();
    }
    enforce("remove target");
    return result;
}

ProposalResult AppModel::setUtility(Utility level, const Uuid& id) {
    auto result = ProposalResult::unchanged();
    const auto saved = ports_.store.update([&](SharedState& state) {
        result = ProposalResult::unchanged();
        Target* target = findTarget(state, id);
        if (target == nullptr) {
            return false;
        }
        const bool queued =
            std::any_of(state.pending.begin(), state.pending.end(),
                        [&](const PendingChange& c) { return isUtilityChangeOf(c, id); });
        const UtilityPlan plan = Policy::plan(level, *target, queued);
        // Leaves before the erase, so a utility change already waiting keeps its place and its
        // landing.
        if (plan == UtilityPlan::unchanged) {
            return false;
        }
        // At most one utility change waits per target; the new request replaces the old.
        std::erase_if(state.pending,
                      [&](const PendingChange& c) { return isUtilityChangeOf(c, id); });
        if (plan == UtilityPlan::applyNow) {
            target->utilityLevel = level;
            result = ProposalResult::appliedNow();
        } else {
            // The wait is the current, higher tier's.
            const double delay = double(state.config.delayHours(*target)) * 3600;
            result = queue(state, PendingKind::setUtility(id, level), delay, ports_.clock);
        }
        return true;
    });
    if (!saved.saved) {
        return ProposalResult::unchanged();
    }
    log("utility for " + id.text() + ": " + UtilityText::name(level) + ", " + result.diagnostic());
    enforce("utility edit");
    return result;
}

ProposalResult AppModel::setDelay(std::int64_t hours) {
    // Bounded as the settings and the import are: a huge value from elsewhere would
    // lock every loosening away for good.
    hours = std::clamp(hours, minimumDelayHours, maximumDelayHours);
    auto result = ProposalResult::unchanged();
    const auto saved = ports_.store.update([&](SharedState& state) {
        result = ProposalResult::unchanged();
        Config& config = state.config;
        // Compared after the clamp, so an out-of-range request can turn out to be the present
        // value. A waiting delay change then stays queued.
        if (hours == config.loosenDelayHours) {
            return false;
        }
        std::erase_if(state.pending, [](const PendingChange& c) {
            return c.kind.as<PendingKind::SetDelay>() != nullptr;
        });
        // A longer delay is stricter and holds at once; a shorter one waits. Going from 24 to 48
        // hours is immediate, going back to 24 is queued.
        if (hours > config.loosenDelayHours) {
            config.loosenDelayHours = hours;
            result = ProposalResult::appliedNow();
        } else {
            // Passed on without the factor of 3600 used elsewhere: queue takes seconds, so
            // longestDelay() has to be in seconds.
            result =
                queue(state, PendingKind::setDelay(hours), config.longestDelay(), ports_.clock);
        }
        return true;
    });
    if (!saved.saved) {
        return ProposalResult::unchanged();
    }
    enforce("delay edit");
    return result;
}

void AppModel::cancelPending(const Uuid& id) {
    ports_.store.update([&](SharedState& state) {
        const auto removed =
            std::erase_if(state.pending, [&](const PendingChange& c) { return c.id == id; });
        // An id that is no longer queued, perhaps because its change has landed, must not count as
        // a cancellation in the day's record.
        if (removed > 0) {
            const Date today = trustedReading(state).now;
            const Calendar calendar = this->calendar();
            state.runtime.days[Policy::dayKey(today, calendar)].cancelled += std::int64_t(removed);
            Record::prune(state.runtime.days, today, calendar);
        }
        return true;
    });
    log("cancelled pending change " + id.text());
    // Reloads state_ and works the notifications out again without the cancelled change.
    enforce("cancel pending");
}

}  // namespace kestrova::app

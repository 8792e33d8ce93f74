#include "app/shell/Application.h"

#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "app/browser/Browsers.h"
#include "app/catalogue/AppCatalog.h"
#include "app/catalogue/AppInfo.h"
#include "app/enforcer/AppQuitter.h"
#include "app/enforcer/Enforcer.h"
#include "app/enforcer/FilteredShield.h"
#include "app/enforcer/ShieldGate.h"
#include "app/enforcer/ui/ShieldPanel.h"
#include "app/filtercontrol/WebFilter.h"
#include "app/intents/DoNotDisturbFilter.h"
#include "app/model/AppModel.h"
#include "app/notes/BundledNotes.h"
#include "app/shell/MainWindow.h"
#include "core/policy/PendingNotifications.h"
#include "platform/linux/NativeHostManifests.h"
#include "platform/linux/LinuxFileSource.h"
#include "app/views/home/RootView.h"
#include "app/shell/MenuBarController.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/MenuRoute.h"
#include "app/shell/QuitGuard.h"
#include "app/views/help/HelpWindow.h"
#include "app/watchdog/QuitStatus.h"
#include "app/watchdog/Watchdog.h"
#include "core/browser/TabProtocol.h"
#include "core/help/HelpRoute.h"
#include "core/policy/NotificationKind.h"
#include "core/store/SharedStore.h"
#include "core/intents/StatusSpeech.h"
#include "platform/linux/AppIdentifier.h"
#include "platform/linux/ApplicationFolderWatch.h"
#include "platform/linux/FilterSocket.h"
#include "platform/linux/FolderCloudKeyValueStore.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/LinuxSystemEvents.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/PassBeat.h"
#include "platform/linux/ServiceNotifier.h"
#include "platform/linux/SessionIdleMonitor.h"
#include "platform/linux/SharedSuite.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "platform/linux/StartingWorkspace.h"
#include "platform/linux/StoreWidgetCenter.h"
#include "platform/linux/SyslogSystemLog.h"
#include "platform/linux/UnixBrowserLink.h"
#include "platform/linux/XdgAppCatalogue.h"
#include "platform/memory/MemoryBrowserLink.h"
#include "platform/qt/BackgroundCall.h"
#include "platform/qt/DbusDoNotDisturb.h"
#include "platform/qt/FreedesktopNotificationCenter.h"
#include "platform/qt/SocketFilterLink.h"
#include "platform/qt/SystemdFilterManager.h"
#include "platform/qt/SystemdLoginItems.h"
#include "ui/EmberAlert.h"
#include "ui/EmberFont.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {

namespace {

std::string hostName() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

// Whether this copy serves the browsers' host at its usual path: only the copy of the
// user's own store, or one given a path or an instance name of its own. A copy of
// another store (KESTROVA_HOME=~/other) would take the user's browsers from the copy
// that holds their rules.
bool servesTheBrowsers() {
    return !qEnvironmentVariableIsEmpty("KESTROVA_BROWSER_SOCKET") ||
           !qEnvironmentVariableIsEmpty("KESTROVA_INSTANCE") ||
           SqliteDefaultsStore::defaultFolderIsTheUsersOwn();
}

// The folder the user chose for the link, kept on this computer only.
constexpr std::string_view cloudFolderKey = "kestrova.cloud.folder";

std::filesystem::path cloudFolder(const DefaultsStore& suite) {
    if (const auto chosen = suite.string(cloudFolderKey); chosen && !chosen->empty()) {
        return *chosen;
    }
    return FolderCloudKeyValueStore::defaultFolder();
}

// `view` under the notice of saved rules set aside.
QWidget* underNotice(QWidget* view, const SetAsideNotice& notice) {
    auto* frame = new QWidget;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* text = new QLabel(QStringLiteral("<b>%1</b><br>%2")
                                .arg(QString::fromStdString(notice.title).toHtmlEscaped(),
                                     QString::fromStdString(notice.body).toHtmlEscaped()));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setContentsMargins(16, 10, 16, 10);
    text->setAccessibleName(QString::fromStdString(notice.title));
    text->setAccessibleDescription(QString::fromStdString(notice.body));
    layout->addWidget(text);
    layout->addWidget(view, 1);
    return frame;
}

}  // namespace

Application::Application(QObject* parent) : QObject(parent) {
    systemLog_ = std::make_unique<SyslogSystemLog>();
    // The workspace reads every desktop entry and every running process, the longest step
    // of the set-up: it is made on a worker, and the tray waits only for the entries.
    // A folder of entries on a mount that never answers is left out, and not watched.
    auto entriesRead = std::make_shared<std::promise<std::vector<std::filesystem::path>>>();
    auto unansweredFolders = entriesRead->get_future();
    workspace_ = std::make_unique<StartingWorkspace>([log = systemLog_.get(), entriesRead] {
        std::vector<std::filesystem::path> unanswered;
        auto identifier = AppIdentifier::fromSystem(&unanswered);
        entriesRead->set_value(unanswered);
        return std::make_unique<LinuxWorkspace>(std::move(identifier), log);
    });
    suite_ = std::make_unique<SharedSuite>(SharedSuite::open(SharedStore::applicationIdentifier()));
    clock_ = std::make_unique<LinuxSystemClock>();
    store_ = std::make_unique<SharedStore>(suite_->defaults(), *clock_, *systemLog_,
                                           SharedStore::applicationIdentifier());
    cloud_ = std::make_unique<FolderCloudKeyValueStore>(cloudFolder(suite_->defaults()),
                                                        [this](const std::string& line) { log(line); });
    link_ = std::make_unique<LinkContext>(LinkContext{
        suite_->defaults(), *cloud_, [this](std::string_view line) { log(line); }, hostName()});
    idle_ = std::make_unique<SessionIdleMonitor>(systemLog_.get());
    events_ = std::make_unique<LinuxSystemEvents>();
    notifications_ = std::make_unique<FreedesktopNotificationCenter>(*clock_);
    loginItems_ = std::make_unique<SystemdLoginItems>(SystemdLoginItems::defaultOptions());
    catalogue_ = std::make_shared<XdgAppCatalogue>(XdgAppCatalogue::fromSystem());
    appInfo_ = std::make_unique<AppInfo>(catalogue_);
    makeBrowserLink();
    filterManager_ = std::make_unique<SystemdFilterManager>();
    filterLink_ = std::make_unique<SocketFilterLink>(
        FilterSocket::defaultPath(), SystemdFilterOptions{}.daemon,
        [this](const std::string& line) { log(line); });
    widgetCenter_ = std::make_unique<StoreWidgetCenter>(suite_->defaults());
    const auto unanswered = unansweredFolders.get();
    for (const auto& folder : unanswered) {
        log("desktop entries not read: " + folder.string() + " does not answer");
    }
    // Read on a thread of its own; the watch comes first, so that a change during the read
    // is read again. Both come after the workspace's read, which tells the folders to pass by.
    watchApplicationFolders(unanswered);
    appInfo_->refresh();
    catalog_ = std::make_unique<AppCatalog>(*catalogue_, *workspace_, *clock_);

    gate_ = std::make_unique<ShieldGate>();
    panel_ = std::make_unique<ShieldPanel>(*clock_, *notifications_,
                                           [this](std::string_view line) { log(line); });
    panel_->followCatalogue(*appInfo_);
    quitter_ =
        std::make_unique<AppQuitter>(*workspace_, *store_, *clock_, *panel_, *gate_, *appInfo_);
    browsers_ = std::make_unique<Browsers>(
        BrowsersContext{*browserLink_, *workspace_, *clock_, *store_,
                        [this](const std::string& appId) -> std::optional<std::string> {
                            const auto entry = appInfo_->lookup(appId);
                            return entry ? std::optional(entry->name) : std::nullopt;
                        },
                        // The help page that says how a browser gets the add-on.
                        [this] { showHelp(HelpTopic::blocking); }});
    webFilter_ = std::make_unique<WebFilter>(*filterManager_, *filterLink_, *store_, *clock_);
    enforcer_ = std::make_unique<Enforcer>(
        EnforcerPorts{*store_, *clock_, *workspace_, *idle_, *events_, *notifications_, *link_},
        *quitter_, *browsers_, *webFilter_);
    filtered_ = std::make_unique<FilteredShield>(
        *store_, *clock_, *gate_, *panel_, *browsers_,
        [this](const std::string& appId) -> std::optional<FilteredShield::AppLabel> {
            const auto entry = appInfo_->lookup(appId);
            if (!entry) {
                return std::nullopt;
            }
            return FilteredShield::AppLabel{entry->name, entry->icon};
        },
        [this]() -> const Decision& { return enforcer_->lastDecision(); },
        [this] { return enforcer_->now(); });
    filtered_->awaitCatalogue([this] { return appInfo_->ready(); });
    connect(appInfo_.get(), &AppInfo::landed, this, [this] { filtered_->catalogueLanded(); });
    enforcer_->setOnFiltered([this](const std::string& host, const std::string& app) {
        filtered_->noteFiltered(host, app);
    });
    // Each pass says it completed, for `status` and the tray; under the watchdog's service
    // it tells systemd the enforcer still runs.
    passBeat_ = std::make_unique<PassBeat>(PassBeat::besideSocket(SingleInstance::defaultPath().toStdString()));
    std::function<void()> watchdogPing;
    if (auto notifier = ServiceNotifier::fromEnvironment(); notifier.watchdogSeconds()) {
        watchdogPing = [notifier] { notifier.send("WATCHDOG=1"); };
    }
    enforcer_->setHeartbeat([beat = passBeat_.get(), watchdogPing] {
        beat->completed();
        if (watchdogPing) {
            watchdogPing();
        }
    });
    watchdog_ = std::make_unique<Watchdog>(*loginItems_, *store_);

    AppModelHooks hooks;
    hooks.fontsLoaded = [] {
        return EmberFont::isAvailable(EmberFont::faceName(EmberFont::BodyWeight::regular));
    };
    hooks.reloadWidget = [this] { widgetCenter_->reloadAllTimelines(); };
    hooks.browserAccess = [this] { return browsers_->access(); };
    hooks.cloudChangesDescriptor = cloud_->notifyDescriptor();
    hooks.webFilterStatus = [this] { return webFilter_->status(); };
    hooks.webFilter = webFilter_.get();
    hooks.browsers = browsers_.get();
    hooks.sharedStoreOpens = [] { return SharedSuite::groupOpens(); };
    hooks.moveCloudFolder = [this](const std::string& folder) {
        if (!cloud_->moveTo(folder)) {
            return false;
        }
        suite_->defaults().set(cloudFolderKey, folder);
        return true;
    };
    files_ = std::make_unique<LinuxFileSource>();
    model_ = std::make_unique<AppModel>(
        AppModelPorts{*store_, *clock_, *cloud_, *notifications_, *loginItems_, *watchdog_, *link_,
                      *enforcer_, *catalog_, *appInfo_, *files_},
        std::move(hooks));

    help_ = std::make_unique<HelpRoute>();
    route_ = std::make_unique<MenuRoute>();
    doNotDisturb_ = std::make_unique<DbusDoNotDisturb>();
    doNotDisturbFilter_ = std::make_unique<DoNotDisturbFilter>(DoNotDisturbFilterContext{
        *doNotDisturb_, suite_->defaults(), *notifications_,
        [this] { return model_->dropAnchor(); }, [this](std::string_view line) { log(line); },
        [this] { widgetCenter_->reloadAllTimelines(); }});

    if (browserLink_->eventDescriptor() >= 0) {
        browserNotifier_ =
            new QSocketNotifier(browserLink_->eventDescriptor(), QSocketNotifier::Read, this);
        connect(browserNotifier_, &QSocketNotifier::activated, this, [this] { browsers_->pump(); });
    }
    if (servedLink_) {
        auto* linkWatch = new QTimer(this);
        connect(linkWatch, &QTimer::timeout, this, &Application::keepTheBrowserLinkServed);
        linkWatch->start(2000);
    }
    connect(notifications_.get(), &FreedesktopNotificationCenter::responsesArrived, this,
            &Application::takeNotificationResponses);
}

void Application::watchApplicationFolders(const std::vector<std::filesystem::path>& unanswered) {
    // Watching a folder looks it up on this thread, which one that never answers would hold.
    auto folders = XdgAppCatalogue::systemFolders();
    std::erase_if(folders, [&](const std::filesystem::path& folder) {
        return std::ranges::find(unanswered, folder) != unanswered.end();
    });
    appFolders_ = std::make_unique<ApplicationFolderWatch>(std::move(folders), unanswered);
    if (appFolders_->descriptor() < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(appFolders_->descriptor(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        if (appFolders_->changed()) {
            appInfo_->refresh();
        }
    });
}

void Application::makeBrowserLink() {
    const auto path = TabProtocol::socketPath(std::getenv("KESTROVA_BROWSER_SOCKET"),
                                              std::getenv("XDG_RUNTIME_DIR"));
    // Without a private runtime folder there is no safe place to listen: no add-on answers.
    if (!path || !servesTheBrowsers()) {
        if (!path) {
            log("browser link: no runtime folder (XDG_RUNTIME_DIR); the browsers' add-on "
                "cannot reach Kestrova");
        } else {
            log("browser link: this copy serves another store than the user's own "
                "(KESTROVA_HOME); the browsers' add-on talks to the copy of the user's own");
        }
        browserLink_ = std::make_unique<MemoryBrowserLink>();
        return;
    }
    auto served = std::make_unique<UnixBrowserLink>(*path);
    servedLink_ = served.get();
    browserLink_ = std::move(served);
    if (!servedLink_->listening()) {
        log("browser link: " + servedLink_->error() + "; the browsers' add-on cannot reach Kestrova");
    }
}

void Application::keepTheBrowserLinkServed() {
    if (!servedLink_ || !servedLink_->keepServed()) {
        return;
    }
    log("browser link: " + servedLink_->path() + " was removed; listening there again");
}

void Application::installBrowserHostManifests() {
    // Written off this thread: the user's folders may lie on a mount that does not answer.
    // The thread owns all it reads, as quitting does not wait for it.
    std::thread([programFolder = QCoreApplication::applicationDirPath().toStdString()] {
        namespace Manifests = NativeHostManifests;
        const auto host = Manifests::hostProgram(programFolder, KESTROVA_BUILD_BROWSER_HOST);
        if (!host) {
            return;
        }
        const auto placements =
            Manifests::placements(Manifests::homeFolder(), Manifests::configFolder());
        for (const std::string& failure : Manifests::install(placements, *host).failures) {
            std::fprintf(stderr, "kestrova: browser host manifest not written: %s\n", failure.c_str());
        }
        // The add-on is worth installing only where its host can start.
        if (const auto package =
                Manifests::addOnPackage(programFolder, KESTROVA_BUILD_CHROMIUM_ADDON)) {
            for (const std::string& failure : Manifests::installAddOn(placements, *package).failures) {
                std::fprintf(stderr, "kestrova: browser add-on not offered: %s\n", failure.c_str());
            }
        }
    }).detach();
}

Application::~Application() {
    // Work the model sent to the pool still reads the backends below; each of its calls
    // is bounded by its own timeout.
    QThreadPool::globalInstance()->waitForDone();
}

void Application::launch(bool background) {
    notifications_->setCategories({NotificationKinds::momentCategory()});
    // The tray shows the saved state the model read when it was made; the model's start,
    // with the first pass, comes at the loop's first turn.
    tray_ = std::make_unique<MenuBarController>(
        [this] {
            auto lines = TrayLines::of(model_->state(), *clock_, trayCalendar(),
                                       enforcer_->measured());
            if (const auto since = passBeat_->sinceCompleted(); since >= PassBeat::kBehindAfter) {
                lines.behind = StatusSpeech::behind(
                    std::chrono::duration_cast<std::chrono::seconds>(since).count());
            }
            return lines;
        },
        [this](std::string_view line) { log(line); }, [this] { showWindow(); });
    tray_->setGlance(
        [this] { return TrayLines::glance(model_->state(), *clock_, trayCalendar()); },
        [this](const TrayLines& shown) { return shown.holds(model_->state(), *clock_); });
    connect(model_.get(), &AppModel::stateChanged, tray_.get(), &MenuBarController::stateChanged);
    const bool trayShown = tray_->install();
    tellSetAside();
    QTimer::singleShot(0, this, [this] {
        start();
        installBrowserHostManifests();
        doNotDisturb_->start();
    });
    // The next login starts this copy, where the entries named another (an installed copy
    // that took over from a build tree, say).
    callInBackground(
        this, [items = loginItems_.get()] { return items->adoptRegistered(); },
        [this](LoginItems::Error error) {
            if (error) {
                log("autostart not pointed at this copy: " + *error);
            }
        });
    // Only a start in the background (login, the watchdog) stays in the tray; without a
    // tray a hidden start would leave no way in, so the window opens then too.
    if (!trayShown || setAside_ || !background) {
        showWindow();
    }
}

void Application::start() {
    if (started_) {
        return;
    }
    started_ = true;
    model_->start();
}

void Application::restartTheWatchdog() {
    // None: the watchdog is off, so nothing runs it again.
    callInBackground(
        this,
        [items = loginItems_.get()]() -> std::optional<LoginItems::Error> {
            if (items->status(LoginItem::watchdog) != LoginItemStatus::enabled) {
                return std::nullopt;
            }
            if (auto error = items->adoptRegistered()) {
                return error;
            }
            return items->restartWatchdog();
        },
        [this](const std::optional<LoginItems::Error>& outcome) {
            if (!outcome) {
                return;
            }
            log(*outcome ? "watchdog not restarted on this copy: " + **outcome
                         : std::string("watchdog restarted on this copy"));
        });
}

void Application::tellSetAside() {
    const auto& unopened = suite_->unopened();
    setAside_ = SetAsideNotice::of(suite_->defaults(), model_->state(), suite_->path().string(),
                                   unopened ? std::optional(unopened->string()) : std::nullopt);
    if (!setAside_) {
        return;
    }
    log("saved rules could not be read: " + setAside_->body);
    NotificationRequest request;
    request.identifier = "kestrova.set-aside";
    request.title = setAside_->title;
    request.body = setAside_->body;
    request.critical = true;
    notifications_->add(request, [](std::optional<std::string>) {});
}

HelpFacts Application::helpFacts() const {
    auto known = HelpWindow::buildFacts(
        BundledNotes::releases([this](std::string_view line) { log(line); }));
    const auto& config = model_->state().config;
    known.loosenDelayHours = config.loosenDelayHours;
    known.isInTrial = config.isInTrial;
    known.cloudAvailable = model_->cloudAvailable();
    known.isEnrolled = model_->isEnrolled();
    known.hasKey = model_->hasKey();
    return known;
}

void Application::showHelp(std::optional<HelpTopic> topic) {
    HelpWindow::show(*help_, topic, [this] { return helpFacts(); });
}

const Calendar& Application::trayCalendar() {
    const std::string zone = clock_->timeZoneIdentifier();
    const std::string locale = clock_->localeIdentifier();
    if (!trayCalendar_ || trayCalendar_->timeZoneIdentifier() != zone ||
        trayCalendar_->localeIdentifier() != locale) {
        trayCalendar_.emplace(zone, locale);
    }
    return *trayCalendar_;
}

void Application::showWindow() {
    start();
    if (!window_) {
        window_ = std::make_unique<MainWindow>(*route_, [this] { return model_->dropRefusal(); });
        // Drop Anchor follows what a drop would meet, also while its menu is closed: its
        // shortcut answers without the menu ever opening.
        for (auto changed : {&AppModel::stateChanged, &AppModel::nowChanged,
                             &AppModel::cloudAvailableChanged, &AppModel::hasKeyChanged}) {
            connect(model_.get(), changed, window_.get(), &MainWindow::updateAnchorItems);
        }
        window_->addHelpAction(
            HelpWindow::menuAction(*help_, [this] { return helpFacts(); }, window_.get()));
        auto* root = new RootView(*model_, *notifications_, window_.get());
        root->followMenu(*route_);
        connect(root, &RootView::helpRequested, this, [this] { showHelp(std::nullopt); });
        connect(root, &RootView::helpTopicRequested, this,
                [this](HelpTopic topic) { showHelp(topic); });
        window_->setContent(setAside_ ? underNotice(root, *setAside_) : root);
        connect(window_.get(), &MainWindow::quitRequested, this, [this] { requestQuit(); });
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool Application::requestQuit() {
    const auto refusal = tryQuit();
    if (!refusal) {
        return true;
    }
    // Opened without waiting: the enforcer and every other request keep being answered
    // while the alert is up. A second refused quit brings the same alert forward.
    if (quitAlert_) {
        EmberAlert::setText(*quitAlert_, QString::fromStdString(refusal->message));
        quitAlert_->raise();
        quitAlert_->activateWindow();
        return false;
    }
    QWidget* over = window_ && window_->isVisible() ? window_.get() : nullptr;
    quitAlert_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kestrova"),
                                 QString::fromStdString(refusal->message), QMessageBox::NoButton,
                                 over);
    quitAlert_->setInformativeText(QString::fromStdString(refusal->informative));
    quitAlert_->addButton(QString::fromStdString(refusal->button), QMessageBox::AcceptRole);
    SheetQueue::alert(quitAlert_);
    return false;
}

std::optional<QuitRefusal> Application::tryQuit() {
    // A quit is judged by the first pass's decision.
    start();
    if (ending_) {
        return std::nullopt;
    }
    auto refusal = quitRefusal(enforcer_->lastDecision(), model_->watchdogIsOn());
    if (!refusal) {
        ending_ = true;
        QCoreApplication::exit(permittedQuitExitStatus);
    }
    return refusal;
}

void Application::endSession() {
    ending_ = true;
    QCoreApplication::exit(0);
}

QString Application::handleForwarded(const QStringList& arguments) {
    start();
    // The verb comes first, as it does at the start: a flag after it changes nothing.
    if (arguments.value(0) == QStringLiteral("quit")) {
        // No alert for a request from a terminal: the refusal is printed there.
        const auto refusal = tryQuit();
        return refusal ? QString::fromStdString(refusal->message + " " + refusal->informative)
                       : QString();
    }
    if (arguments.value(0) == QStringLiteral("drop-anchor")) {
        // The terminal hears the refusal; a drop says nothing, as the tray shows it.
        const auto refusal = model_->dropAnchor();
        return refusal ? QString::fromStdString(*refusal) : QString();
    }
    // A start from the menu or autostart while running: a plain start shows the window,
    // a background start changes nothing else. Either writes the browsers' manifests
    // again, for a browser first run since this copy started.
    installBrowserHostManifests();
    if (arguments.contains(QStringLiteral("--background"))) {
        return {};
    }
    showWindow();
    return {};
}

void Application::takeNotificationResponses() {
    start();
    for (const auto& response : notifications_->takeResponses()) {
        if (response.actionIdentifier != NotificationKinds::dropAnchorActionIdentifier()) {
            continue;  // a click on the notice itself opens nothing
        }
        log("drop anchor asked for from a notification");
        if (const auto refusal = model_->dropAnchor()) {
            Notifier::reply(*notifications_, [this](const std::string& line) { log(line); },
                            "anchor-refused", "Anchor not dropped", *refusal);
        }
    }
}

void Application::log(std::string_view line) const {
    store_->log(line);
}

}  // namespace kestrova::app

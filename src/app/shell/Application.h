#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/store/SetAsideNotice.h"
#include <string>
#include <vector>

#include "app/shell/QuitGuard.h"
#include "core/help/HelpTopic.h"
#include "foundation/Calendar.h"
#include "core/link/LinkContext.h"

class QSocketNotifier;

namespace kestrova {
class AppCatalogue;
class ApplicationFolderWatch;
class BrowserLink;
class UnixBrowserLink;
class DbusDoNotDisturb;
class FolderCloudKeyValueStore;
class FreedesktopNotificationCenter;
class HelpRoute;
struct HelpFacts;
class IdleMonitor;
class LinuxFileSource;
class LinuxSystemClock;
class PassBeat;
class StartingWorkspace;
class LinuxSystemEvents;
class SharedStore;
class SharedSuite;
class SocketFilterLink;
class StoreWidgetCenter;
class SyslogSystemLog;
class SystemdFilterManager;
class SystemdLoginItems;
}  // namespace kestrova

namespace kestrova::app {

class AppCatalog;
class AppInfo;
class AppModel;
class AppQuitter;
class Browsers;
class DoNotDisturbFilter;
class Enforcer;
class FilteredShield;
class MainWindow;
class MenuBarController;
class MenuRoute;
class ShieldGate;
class ShieldPanel;
class Watchdog;
class WebFilter;

// The running application: the real backends, the enforcer and the model, the windows
// and the tray, built once in main() and kept for the life of the process.
class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(QObject* parent = nullptr);
    ~Application() override;

    // The launch sequence; `background` starts without the main window. The tray comes
    // first; the rest waits for the loop's first turn.
    void launch(bool background);
    // After this copy took over from one the watchdog's unit may have run: the unit, pointed
    // at this program, runs again where it is on, and the copy it starts takes over.
    void restartTheWatchdog();
    // Brings the main window forward, making it first when there is none.
    void showWindow();
    // A quit the user asked for: refused with the alert while anything is blocked.
    // True when the application is on its way out.
    bool requestQuit();
    // The same without the alert: the refusal, or none when the quit goes ahead.
    std::optional<QuitRefusal> tryQuit();
    // The end of the session: always at once.
    void endSession();
    // A request another start of kestrova forwarded; the answer is printed there.
    QString handleForwarded(const QStringList& arguments);

    // A line of the activity log.
    void log(std::string_view line) const;

    AppModel& model() { return *model_; }
    MenuRoute& route() { return *route_; }
    const SharedStore& store() const { return *store_; }
    MenuBarController* tray() const { return tray_.get(); }

private:
    // Starts the model and the enforcer with its first pass, once; everything that acts
    // on the model calls it first, so nothing is answered before that pass.
    void start();
    // Tells the user when the saved rules could not be read.
    void tellSetAside();
    // The browsers start the add-on's host only from a manifest in their user folders.
    void installBrowserHostManifests();
    void makeBrowserLink();
    // Listens again where the browsers' host connects when the socket there was removed.
    void keepTheBrowserLinkServed();
    void takeNotificationResponses();
    // Names and icons are read again whenever an application folder's entries change; a
    // folder that did not answer when the entries were read is not watched.
    void watchApplicationFolders(const std::vector<std::filesystem::path>& unanswered);
    // The help window on a topic, or on the hub of all topics.
    void showHelp(std::optional<HelpTopic> topic);
    HelpFacts helpFacts() const;
    // The system's calendar for the tray, made once per zone and locale.
    const Calendar& trayCalendar();

    std::unique_ptr<SharedSuite> suite_;
    std::unique_ptr<LinuxSystemClock> clock_;
    std::unique_ptr<SyslogSystemLog> systemLog_;
    std::unique_ptr<SharedStore> store_;
    std::unique_ptr<FolderCloudKeyValueStore> cloud_;
    std::unique_ptr<LinkContext> link_;
    std::unique_ptr<StartingWorkspace> workspace_;
    std::unique_ptr<IdleMonitor> idle_;
    std::unique_ptr<LinuxSystemEvents> events_;
    std::unique_ptr<FreedesktopNotificationCenter> notifications_;
    std::unique_ptr<SystemdLoginItems> loginItems_;
    std::shared_ptr<AppCatalogue> catalogue_;  // shared with the reads of appInfo_
    std::unique_ptr<ApplicationFolderWatch> appFolders_;
    std::unique_ptr<BrowserLink> browserLink_;
    UnixBrowserLink* servedLink_ = nullptr;  // browserLink_, when it listens for the host
    std::unique_ptr<SystemdFilterManager> filterManager_;
    std::unique_ptr<SocketFilterLink> filterLink_;
    std::unique_ptr<StoreWidgetCenter> widgetCenter_;
    std::unique_ptr<AppCatalog> catalog_;
    std::unique_ptr<AppInfo> appInfo_;
    std::unique_ptr<ShieldGate> gate_;
    std::unique_ptr<ShieldPanel> panel_;
    std::unique_ptr<AppQuitter> quitter_;
    std::unique_ptr<Browsers> browsers_;
    std::unique_ptr<WebFilter> webFilter_;
    std::unique_ptr<PassBeat> passBeat_;  // outlives the enforcer, which beats it
    std::unique_ptr<Enforcer> enforcer_;
    std::unique_ptr<FilteredShield> filtered_;
    std::unique_ptr<Watchdog> watchdog_;
    std::unique_ptr<LinuxFileSource> files_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<HelpRoute> help_;
    std::unique_ptr<MenuRoute> route_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<MenuBarController> tray_;
    std::unique_ptr<DbusDoNotDisturb> doNotDisturb_;
    std::unique_ptr<DoNotDisturbFilter> doNotDisturbFilter_;
    std::optional<Calendar> trayCalendar_;  // the system's, made again when it changes
    // Saved rules that could not be read at launch, told in the window and a notification.
    std::optional<SetAsideNotice> setAside_;
    QSocketNotifier* browserNotifier_ = nullptr;
    QPointer<QMessageBox> quitAlert_;
    bool ending_ = false;
    bool started_ = false;
};

}  // namespace kestrova::app

// kestrova-widget: the status widget on the desktop, reading the shared store.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>

#include "core/store/SharedStore.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/LinuxSystemEvents.h"
#include "platform/linux/SharedSuite.h"
#include "platform/linux/StoreWidgetCenter.h"
#include "platform/linux/SyslogSystemLog.h"
#include "platform/linux/WidgetAutostart.h"
#include "ui/EmberLook.h"
#include "widget/StatusWidgetHost.h"
#include "widget/StatusWidgetView.h"
#include "widget/WidgetFonts.h"
#include "widget/WidgetWindow.h"

namespace {

// One widget per user and installation: a second start leaves the first in place.
bool takeInstanceLock(const std::filesystem::path& folder) {
    const auto path = folder / "kestrova-widget.lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock file there is no way to tell; show the widget anyway.
    return fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0;  // held until the process ends
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kestrova;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrova-widget"));
    QApplication::setDesktopFileName(QStringLiteral("kestrova-widget"));

    const SharedSuite suite = SharedSuite::open(SharedStore::widgetIdentifier());
    if (!takeInstanceLock(suite.path().parent_path())) {
        std::fprintf(stderr, "kestrova-widget is already running\n");
        return 0;
    }
    widget::WidgetFonts::registerFonts();
    EmberLook::apply();

    LinuxSystemClock clock;
    SyslogSystemLog systemLog;
    const SharedStore store(suite.defaults(), clock, systemLog, SharedStore::widgetIdentifier());
    StoreWidgetCenter center(suite.defaults(), suite.path());
    LinuxSystemEvents events;

    widget::WidgetWindow window(clock, suite.defaults(), [] {
        WidgetAutostart::remove();
        QApplication::quit();
    });
    widget::StatusWidgetHost host(store, clock, center, &events, [&window](const StatusEntry& entry) {
        window.view().setEntry(entry);
        window.refreshTitle();
    });
    host.reload();
    window.present();
    return QApplication::exec();
}

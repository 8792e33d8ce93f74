#include "app/shell/BlindStart.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>
#include <future>

#include "app/shell/SingleInstance.h"
#include "app/views/sheetkit/AlertWords.h"
#include "core/store/SharedStore.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/SharedSuite.h"
#include "platform/linux/SyslogSystemLog.h"
#include "platform/qt/FreedesktopNotificationCenter.h"
#include "platform/qt/SystemdLoginItems.h"
#include "ui/EmberAlert.h"
#include "ui/EmberLook.h"

namespace kestrova::app {

namespace {

constexpr int blindLookMs = 500;
// Without a session copy or a user to close the window, it still ends.
constexpr int blindGiveUpLooks = 240;

std::string blindBody(const std::string& why) {
    return why +
           ". This copy would block nothing, so it does not run; the copy your session starts "
           "enforces your rules.";
}

}  // namespace

int refuseBlindStart(const std::string& why) {
    const std::string body = blindBody(why);
    {
        const SharedSuite suite = SharedSuite::open(SharedStore::applicationIdentifier());
        LinuxSystemClock clock;
        SyslogSystemLog systemLog;
        const SharedStore store(suite.defaults(), clock, systemLog,
                                SharedStore::applicationIdentifier());
        store.log(std::string("refused to run: ") + why);
    }
    std::fprintf(stderr, "kestrova: %s: %s\n", blindTitle, body.c_str());

    LinuxSystemClock clock;
    FreedesktopNotificationCenter notifications(clock);
    NotificationRequest request;
    request.identifier = "kestrova.blind";
    request.title = blindTitle;
    request.body = body;
    request.critical = true;
    notifications.add(request, [](std::optional<std::string>) {});

    const QString title = QString::fromUtf8(blindTitle);
    QPixmap mark(22, 22);
    mark.fill(QColor(0xc0, 0x30, 0x30));  // a plain warning mark: nothing here is in force
    QSystemTrayIcon tray{QIcon(mark)};
    QMenu menu;
    menu.addAction(title)->setEnabled(false);
    tray.setContextMenu(&menu);
    tray.setToolTip(title);
    tray.show();

    // In the kit's look, like every alert of the program: this start never reaches the
    // point where the running program puts it on.
    EmberLook::apply();
    QMessageBox window;
    AlertWords::put(window, title, QString::fromStdString(body));
    window.setStandardButtons(QMessageBox::Close);
    EmberAlert::dress(window);
    QObject::connect(&window, &QMessageBox::finished, [] { QCoreApplication::exit(3); });
    EmberAlert::sizeToShow(window);
    window.show();

    // The session's own copy, started by the watchdog where there is one.
    SystemdLoginItems items(SystemdLoginItems::defaultOptions());
    auto watchdog = std::async(std::launch::async, [&items] { return items.startWatchdog(); });

    const SingleInstance instance;
    int looks = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&instance, &looks] {
        if (instance.answersThere() || ++looks >= blindGiveUpLooks) {
            QCoreApplication::exit(3);
        }
    });
    look.start(blindLookMs);
    const int status = QApplication::exec();
    watchdog.wait();
    return status;
}

}  // namespace kestrova::app

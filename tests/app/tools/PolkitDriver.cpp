// The application's control of the web filter as installed: the real WebFilter over the real
// systemd backend (the system bus, pkexec, the set-up helper, the service's socket), for the
// polkit test, which runs it as an ordinary user. Starts as the application does at launch,
// then installs. Prints each status with what Settings > Web shows for it (the web card's
// status row, and the first line of the text under the card), each log line and each
// refused connection reported to it (the lines of PrintedLines.h).
//   kestrova_polkit_driver install|remove-after APPLICATION DAEMON HELPER
// "install" ends once the installation has ended: on, or its failure reported. "remove-after"
// publishes "blocked.test" once the filter is on, and removes the filter again when its standard
// input ends; it ends once that has settled. APPLICATION is where this program stands as the
// installed application.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "PrintedLines.h"
#include "app/filtercontrol/WebFilter.h"
#include "app/views/settings/SettingsRows.h"
#include "core/store/SharedStore.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/qt/SocketFilterLink.h"
#include "platform/qt/SystemdFilterManager.h"

namespace {

using namespace kestrova;
using Kind = app::WebFilterStatus::Kind;

bool settled(Kind kind) {
    return kind != Kind::installing && kind != Kind::awaitingApproval;
}

void printStatus(const app::WebFilterStatus& status) {
    std::printf("status: %s\n", status.label().c_str());
    std::printf("card: %s: %s\n", std::string(app::SettingsRows::filterTitle).c_str(),
                app::SettingsRows::filterCard(status).value.c_str());
    const auto guidance = status.guidance();
    std::printf("lead: %s\n", guidance.lead.c_str());
    if (guidance.caution) {
        std::printf("caution: %s\n", guidance.caution->c_str());
    }
    std::fflush(stdout);
}

// The installation has ended: the filter is on, or its failure has been reported.
bool installEnded(std::string_view line) {
    return line == "web filter on" || line.starts_with("  Read at ") ||
           line == "web filter: the password prompt was closed; nothing was installed";
}

// Calls `ended` once standard input reaches its end.
void whenInputEnds(QObject* owner, std::function<void()> ended) {
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier, ended] {
        std::array<char, 256> chunk{};
        if (read(STDIN_FILENO, chunk.data(), chunk.size()) <= 0) {
            notifier->setEnabled(false);
            ended();
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s install|remove-after APPLICATION DAEMON HELPER\n", argv[0]);
        return 2;
    }
    const bool removes = std::string(argv[1]) == "remove-after";
    SystemdFilterOptions options;
    options.installedApplication = argv[2];
    options.daemon.executable = argv[3];
    options.helper = argv[4];

    MemoryDefaultsStore defaults;
    LinuxSystemClock clock;
    // The user asks to install once the launch check has said what systemd holds.
    std::function<void()> launched;
    bool installing = false;
    PrintedLog log([&](std::string_view line) {
        // The launch check's line: what systemd holds, or that there is no service manager.
        const bool checked = line.starts_with("web filter: systemd says") ||
                             line.starts_with("web filter: there is no service manager to ask (");
        if (checked && launched) {
            QTimer::singleShot(0, std::exchange(launched, nullptr));
        }
        if (installing && !removes && installEnded(line)) {
            installing = false;
            QTimer::singleShot(0, &application, &QCoreApplication::quit);
        }
    });
    SharedStore store(defaults, clock, log, std::string("org.kestrova.Kestrova"));
    SystemdFilterManager manager(QDBusConnection::systemBus(), options);
    SocketFilterLink link(
        FilterSocket::defaultPath(), options.daemon,
        [&store](const std::string& line) { store.log(line); }, std::chrono::milliseconds(500));
    app::WebFilter filter(manager, link, store, clock);

    bool removing = false;
    QObject::connect(&filter, &app::WebFilter::statusChanged, [&] {
        const auto& status = filter.status();
        printStatus(status);
        if (!settled(status.kind)) {
            return;
        }
        if (!removes) {
            return;  // the installation's end is told by the log
        }
        if (removing || status.kind != Kind::on) {
            QTimer::singleShot(200, &application, &QCoreApplication::quit);
            return;
        }
        filter.sync({"blocked.test"}, clock.now().adding(600));
    });
    if (removes) {
        whenInputEnds(&application, [&] {
            removing = true;
            filter.remove();
        });
    }
    filter.setOnBlocked(printBlocked);
    launched = [&filter, &installing] {
        installing = true;
        filter.install();
    };
    filter.start();
    QTimer::singleShot(90000, &application, [&] {
        std::printf("timed out\n");
        application.exit(1);
    });
    return application.exec();
}

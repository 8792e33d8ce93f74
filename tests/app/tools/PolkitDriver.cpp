// The application's control of the web filter as installed: the real WebFilter over the real
// systemd backend (the system bus, pkexec, the set-up helper, the service's socket), for the
// polkit test, which runs it as an ordinary user. Prints each status and log line; ends when
// installing (and, with "remove", removing again) has settled.
//   kestrova_polkit_driver install|remove-after APPLICATION DAEMON HELPER
// APPLICATION is where this program stands as the installed application.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/filtercontrol/WebFilter.h"
#include "core/store/SharedStore.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/qt/SocketFilterLink.h"
#include "platform/qt/SystemdFilterManager.h"

namespace {

using namespace kestrova;
using Kind = app::WebFilterStatus::Kind;

class PrintedLog final : public SystemLog {
public:
    void write(LogLevel, std::string_view message) override {
        std::printf("log: %.*s\n", static_cast<int>(message.size()), message.data());
        std::fflush(stdout);
    }
};

bool settled(Kind kind) {
    return kind != Kind::installing && kind != Kind::awaitingApproval;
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
    PrintedLog log;
    SharedStore store(defaults, clock, log, std::string("org.kestrova.Kestrova"));
    SystemdFilterManager manager(QDBusConnection::systemBus(), options);
    SocketFilterLink link(
        FilterSocket::defaultPath(), options.daemon,
        [&store](const std::string& line) { store.log(line); }, std::chrono::milliseconds(500));
    app::WebFilter filter(manager, link, store, clock);

    bool removing = false;
    QObject::connect(&filter, &app::WebFilter::statusChanged, [&] {
        const auto& status = filter.status();
        std::printf("status: %s\n", status.label().c_str());
        if (const auto caution = status.guidance().caution) {
            std::printf("caution: %s\n", caution->c_str());
        }
        std::fflush(stdout);
        if (!settled(status.kind)) {
            return;
        }
        if (removing || !removes || status.kind != Kind::on) {
            QTimer::singleShot(200, &application, &QCoreApplication::quit);
            return;
        }
        // The rules reach the service once; then it is removed again.
        filter.sync({"blocked.test"}, clock.now().adding(600));
        QTimer::singleShot(1500, [&] {
            removing = true;
            filter.remove();
        });
    });
    filter.install();
    QTimer::singleShot(60000, &application, [&] {
        std::printf("timed out\n");
        application.exit(1);
    });
    return application.exec();
}

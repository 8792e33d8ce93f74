#include <QApplication>
#include <QSessionManager>
#include <cstdio>
#include <string_view>

#include "app/shell/Application.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TerminationWatch.h"
#include "core/intents/StatusSpeech.h"
#include "core/store/SharedStore.h"
#include "platform/linux/HeapPolicy.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/SharedSuite.h"
#include "platform/linux/SyslogSystemLog.h"
#include "ui/EmberFont.h"

namespace {

// Hands the request to the running instance; its answer is printed.
int forward(const QStringList& arguments) {
    const auto answer = kestrova::app::SingleInstance::forward(
        kestrova::app::SingleInstance::defaultName(), arguments);
    if (!answer) {
        std::fprintf(stderr, "kestrova: another instance is starting or not answering\n");
        return 1;
    }
    if (!answer->isEmpty()) {
        std::printf("%s\n", answer->toUtf8().constData());
    }
    return 0;
}

// `kestrova status`: the sentence from the stored state, read here without a display
// or the running instance; an unreadable store reads as an empty one.
int printStatus() {
    using namespace kestrova;
    const SharedSuite suite = SharedSuite::open(SharedStore::applicationIdentifier());
    LinuxSystemClock clock;
    SyslogSystemLog systemLog;
    const SharedStore store(suite.defaults(), clock, systemLog,
                            SharedStore::applicationIdentifier());
    const Calendar calendar(clock.timeZoneIdentifier(), clock.localeIdentifier());
    std::printf("%s\n", StatusSpeech::sentence(store.load(), clock, calendar).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kestrova;
    if (argc == 2 && std::string_view(argv[1]) == "status") {
        return printStatus();
    }
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument != "--background" && argument != "open" && argument != "quit" &&
            argument != "drop-anchor") {
            std::fprintf(stderr,
                         "usage: kestrova [--background | open | status | drop-anchor | quit]\n");
            return 2;
        }
    }
    HeapPolicy::keepFreedMemory();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrova"));
    QApplication::setDesktopFileName(QStringLiteral("kestrova"));
    // Closing the last window never quits; only the quit guard or the session does.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before anything slow: a session ending while we start still ends us.
    app::TerminationWatch termination;
    const QStringList arguments = QApplication::arguments().mid(1);
    const bool background = arguments.contains(QStringLiteral("--background"));

    app::SingleInstance instance;
    if (!instance.listen()) {
        return forward(arguments);
    }
    if (arguments.value(0) == QStringLiteral("quit")) {
        std::printf("Kestrova is not running.\n");
        return 0;
    }

    EmberFont::loadFonts();
    app::Application kestrova;
    instance.setHandler(
        [&kestrova](const QStringList& forwarded) { return kestrova.handleForwarded(forwarded); });
    QObject::connect(&termination, &app::TerminationWatch::terminated, &kestrova,
                     &app::Application::endSession);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &kestrova,
                     [&kestrova](QSessionManager&) { kestrova.endSession(); });
    kestrova.launch(background);
    if (arguments.value(0) == QStringLiteral("open")) {
        kestrova.showWindow();
    }
    return QApplication::exec();
}

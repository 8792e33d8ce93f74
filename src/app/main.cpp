#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>
#include <future>
#include <string_view>

#include "app/shell/Application.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TerminationWatch.h"
#include "core/BuildSettings.h"
#include "core/intents/AnchorFocusFilter.h"
#include "core/intents/StatusSpeech.h"
#include "core/store/SharedStore.h"
#include "platform/linux/FolderCloudKeyValueStore.h"
#include "platform/linux/HeapPolicy.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/SharedSuite.h"
#include "platform/linux/SyslogSystemLog.h"
#include "platform/linux/TerminalDetach.h"
#include "platform/qt/FreedesktopNotificationCenter.h"
#include "ui/EmberFont.h"
#include "ui/EmberLook.h"

namespace {

// What a run of the command line ends with; --help lists them.
enum Exit : int { done = 0, refused = 1, misused = 2, failed = 3 };

// Hands the request to the running instance; its answer is printed. The running one
// answers a quit or a drop only with its refusal, so an answer to those is one.
int forward(const QStringList& arguments) {
    const auto answer = kestrova::app::SingleInstance::forward(
        kestrova::app::SingleInstance::defaultPath(), arguments);
    if (!answer) {
        std::fprintf(stderr, "kestrova: another instance is starting or not answering\n");
        return failed;
    }
    if (answer->isEmpty()) {
        return done;
    }
    std::printf("%s\n", answer->toUtf8().constData());
    const QString verb = arguments.value(0);
    return verb == QStringLiteral("quit") || verb == QStringLiteral("drop-anchor") ? refused
                                                                                   : done;
}

// Started from a launcher (the desktop entry's "What's Open"), nobody reads standard
// output: the sentence goes to the desktop's notifications too. The answer was printed
// either way, so a notice that does not go through is only told on standard error.
void tellOnDesktop(int argc, char** argv, const std::string& sentence) {
    using namespace kestrova;
    QCoreApplication application(argc, argv);
    LinuxSystemClock clock;
    FreedesktopNotificationCenter notifications(clock);
    NotificationRequest request;
    request.identifier = "whats-open";
    request.title = "What's Open";
    request.body = sentence;
    request.defaultSound = false;
    bool answered = false;
    notifications.add(request, [&answered](std::optional<std::string> error) {
        if (error) {
            std::fprintf(stderr, "kestrova: the notice was not shown: %s\n", error->c_str());
        }
        answered = true;
        QCoreApplication::exit();
    });
    if (answered) {
        return;  // answered at once, before there was a loop to leave
    }
    // The centre bounds its own call; this only guards against a completion never run.
    QTimer::singleShot(10000, &application, [] { QCoreApplication::exit(); });
    QCoreApplication::exec();
}

// `kestrova status`: the sentence from the stored state, read here without a display
// or the running instance; an unreadable store reads as an empty one.
int printStatus(int argc, char** argv) {
    using namespace kestrova;
    const SharedSuite suite = SharedSuite::open(SharedStore::applicationIdentifier());
    LinuxSystemClock clock;
    SyslogSystemLog systemLog;
    const SharedStore store(suite.defaults(), clock, systemLog,
                            SharedStore::applicationIdentifier());
    const Calendar calendar(clock.timeZoneIdentifier(), clock.localeIdentifier());
    const std::string sentence = StatusSpeech::sentence(store.load(), clock, calendar);
    std::printf("%s\n", sentence.c_str());
    std::fflush(stdout);
    if (isatty(STDOUT_FILENO) != 1) {
        tellOnDesktop(argc, argv, sentence);
    }
    return done;
}

constexpr const char* usage =
    "usage: kestrova [--background | open | status | drop-anchor | do-not-disturb [on | off] | "
    "quit]\n"
    "  status                  what is open now (also as a notice when not run in a terminal)\n"
    "  do-not-disturb          what turning Do Not Disturb on does to the Anchor\n"
    "  do-not-disturb on|off   whether it drops the Anchor (off at first)\n"
    "exit status:\n"
    "  0  done\n"
    "  1  refused: quit while something is blocked, or the Anchor not dropped\n"
    "  2  not a request kestrova knows\n"
    "  3  failed: the running Kestrova did not answer, or the setting was not saved\n";

// `kestrova do-not-disturb [on|off]`: the setting lives in the shared store, where the
// running instance reads it each time Do Not Disturb turns on, so no instance is needed.
int doNotDisturb(const char* choice) {
    using namespace kestrova;
    const SharedSuite suite = SharedSuite::open(SharedStore::applicationIdentifier());
    if (choice) {
        const std::string_view wanted = choice;
        if (!AnchorFocusFilter::setDropsAnchor(suite.defaults(), wanted == "on")) {
            std::fprintf(stderr, "kestrova: the setting could not be saved\n");
            return failed;
        }
    }
    LinuxSystemClock clock;
    SyslogSystemLog systemLog;
    const SharedStore store(suite.defaults(), clock, systemLog,
                            SharedStore::applicationIdentifier());
    const bool on = AnchorFocusFilter::dropsAnchor(suite.defaults());
    std::optional<Policy::DropRefusal> ahead;
    if (on) {
        const FolderCloudKeyValueStore cloud(FolderCloudKeyValueStore::defaultFolder());
        ahead = AnchorFocusFilter::refusalAhead(suite.defaults(), cloud);
    }
    const auto shown = AnchorFocusFilter::displayRepresentation(on, store.load().config, ahead);
    std::printf("%s\n%s\n", shown.title.c_str(), shown.subtitle.c_str());
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kestrova;
    if (argc == 2 && std::string_view(argv[1]) == "status") {
        return printStatus(argc, argv);
    }
    if (argc >= 2 && std::string_view(argv[1]) == "do-not-disturb") {
        const bool plain = argc == 2;
        const bool choice =
            argc == 3 && (std::string_view(argv[2]) == "on" || std::string_view(argv[2]) == "off");
        if (!plain && !choice) {
            std::fputs(usage, stderr);
            return misused;
        }
        return doNotDisturb(choice ? argv[2] : nullptr);
    }
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return done;
    }
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument != "--background" && argument != "open" && argument != "quit" &&
            argument != "drop-anchor") {
            std::fputs(usage, stderr);
            return misused;
        }
    }
    // Closing the terminal that started it must not end it; a verb whose answer the
    // caller waits for keeps its pid.
    const std::string_view verb = argc >= 2 ? argv[1] : "";
    leaveStartingTerminal(verb != "quit" && verb != "drop-anchor");
    HeapPolicy::keepFreedMemory();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrova"));
    QApplication::setDesktopFileName(
        QString::fromUtf8(BuildSettings::bundleIdentifier().data(),
                          static_cast<qsizetype>(BuildSettings::bundleIdentifier().size())));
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
        return done;
    }

    // The font database's first use reads every fontconfig file, the slowest step before
    // the tray; it runs beside the backends' set-up (the database is thread-safe) and is
    // done before the launch, whose first step checks the fonts.
    auto fonts = std::async(std::launch::async, [] { EmberFont::loadFonts(); });
    app::Application kestrova;
    fonts.wait();
    EmberLook::apply();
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
    // The first instance carries out its own verb as it would a forwarded one.
    if (arguments.value(0) == QStringLiteral("drop-anchor")) {
        const QString refusal = kestrova.handleForwarded({QStringLiteral("drop-anchor")});
        if (!refusal.isEmpty()) {
            std::printf("%s\n", refusal.toUtf8().constData());
            std::fflush(stdout);  // the terminal may be a pipe, and this process stays
        }
    }
    return QApplication::exec();
}

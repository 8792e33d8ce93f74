#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QSessionManager>
#include <QTimer>
#include <any>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <string_view>

#include "app/shell/Application.h"
#include "app/shell/BlindStart.h"
#include "app/shell/HandOver.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TerminationWatch.h"
#include "core/BuildSettings.h"
#include "core/intents/AnchorFocusFilter.h"
#include "core/intents/StatusSpeech.h"
#include "core/store/SharedStore.h"
#include "platform/linux/FolderCloudKeyValueStore.h"
#include "platform/linux/HeapPolicy.h"
#include "platform/linux/InstalledPaths.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/PassBeat.h"
#include "platform/linux/SessionSight.h"
#include "platform/linux/SharedSuite.h"
#include "platform/linux/SyslogSystemLog.h"
#include "platform/linux/TerminalDetach.h"
#include "platform/qt/FreedesktopNotificationCenter.h"
#include "platform/qt/SystemdLoginItems.h"
#include "ui/EmberFont.h"
#include "ui/EmberLook.h"

namespace {

// What a run of the command line ends with; --help lists them.
enum Exit : int { done = 0, refused = 1, misused = 2, failed = 3, notRunning = 4 };

// Prints the running instance's answer. It answers a quit or a drop only with its
// refusal, so an answer to those is one.
int answered(const QStringList& arguments, const QString& answer) {
    if (answer.isEmpty()) {
        return done;
    }
    std::printf("%s\n", answer.toUtf8().constData());
    const QString verb = arguments.value(0);
    return verb == QStringLiteral("quit") || verb == QStringLiteral("drop-anchor") ? refused
                                                                                   : done;
}

// Puts aside the lock of a holder that is no Kestrova that answers, so this start may run;
// the exit status when that cannot be done.
std::optional<int> putAside(kestrova::app::SingleInstance& instance, qint64 holder = 0) {
    if (!instance.replaceHeldLock(holder)) {
        std::fprintf(stderr,
                     "kestrova: Kestrova's lock is held by a process that does not answer, and "
                     "could not be put aside\n");
        return failed;
    }
    return std::nullopt;
}

// Hands the request to the instance holding the lock. None when the holder is no
// Kestrova (nothing listens behind the lock, or what answers runs no Kestrova program):
// its lock is put aside, so this start may run; else the exit status.
std::optional<int> forward(kestrova::app::SingleInstance& instance,
                           const QStringList& arguments, bool& tookOver) {
    using Failure = kestrova::app::SingleInstance::Failure;
    const auto forwarded = instance.forwardToRunning(arguments);
    const QString takeOver = kestrova::app::HandOver::takeOverAnswer();
    if (forwarded.answer == takeOver || forwarded.strangerAnswer == takeOver) {
        // The running copy lets the lock go for this one: the installed copy, or the
        // watchdog's. A holder that is no Kestrova may say so too; one that does not let
        // go in time is put aside.
        tookOver = true;
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (instance.listen() || !instance.error().isEmpty()) {
                return std::nullopt;
            }
            QThread::msleep(50);
        }
        return putAside(instance);
    }
    if (forwarded.answer) {
        return answered(arguments, *forwarded.answer);
    }
    if (forwarded.failure == Failure::noAnswer) {
        std::fprintf(stderr, "kestrova: the running Kestrova did not answer\n");
        return failed;
    }
    if (forwarded.holder == 0) {
        if (const qint64 running = instance.kestrovaHolding()) {
            std::fprintf(stderr,
                         "kestrova: Kestrova runs already (process %lld) but does not answer at "
                         "%s; it was started with another XDG_RUNTIME_DIR\n",
                         static_cast<long long>(running), instance.socketPath().toUtf8().constData());
            // A start in the background asks for nothing but a running Kestrova, which runs.
            return arguments == QStringList{QStringLiteral("--background")} ? done : failed;
        }
    }
    return putAside(instance, forwarded.holder);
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
    std::string sentence = StatusSpeech::sentence(store.load(), clock, calendar);
    // The store says what should be enforced; a running Kestrova whose pass is held may
    // not be enforcing it.
    const auto since =
        PassBeat::read(PassBeat::besideSocket(app::SingleInstance::defaultPath().toStdString()));
    if (since && *since >= PassBeat::kBehindAfter) {
        sentence = StatusSpeech::behind(std::chrono::duration_cast<std::chrono::seconds>(*since).count());
    }
    std::printf("%s\n", sentence.c_str());
    std::fflush(stdout);
    if (isatty(STDOUT_FILENO) != 1) {
        tellOnDesktop(argc, argv, sentence);
    }
    return done;
}

constexpr const char* usage =
    "usage: kestrova [--background | open | status | quit | drop-anchor | "
    "do-not-disturb [on | off]]\n"
    "  (nothing)               start Kestrova and open its window; when it runs already,\n"
    "                          bring its window forward\n"
    "  --background            start Kestrova in the tray only, without a window (how login\n"
    "                          and the watchdog start it)\n"
    "  open                    open the window of the running Kestrova (starting it if needed)\n"
    "  status                  what is open now (also as a notice when not run in a terminal)\n"
    "  quit                    quit the running Kestrova; refused while anything is blocked\n"
    "  drop-anchor             ask the running Kestrova to drop the Anchor now\n"
    "  do-not-disturb          what turning Do Not Disturb on does to the Anchor\n"
    "  do-not-disturb on|off   whether it drops the Anchor (off at first)\n"
    "  -h, --help              this text\n"
    "exit status:\n"
    "  0  done\n"
    "  1  refused: quit while something is blocked, or the Anchor not dropped\n"
    "  2  not a request kestrova knows\n"
    "  3  failed: Kestrova could not start or did not answer, or the setting was not saved\n"
    "  4  not running: quit or drop-anchor asked while no Kestrova runs\n";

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
    // Under a file-size limit a write that passes it fails, and the store keeps what it
    // has; by default the signal would end us with the write half done.
    std::signal(SIGXFSZ, SIG_IGN);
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

    // A copy that cannot see the session's processes would block nothing: it says so
    // and ends, before it could take the lock from one that sees.
    // A quit or a drop only asks the running copy: they start nothing, so they need no sight.
    const bool asksTheRunningOne = arguments.value(0) == QStringLiteral("quit") ||
                                   arguments.value(0) == QStringLiteral("drop-anchor");
    SessionSight sight;
    if (!asksTheRunningOne) {
        if (const auto verdict = sight.look(); !verdict.sees) {
            return app::refuseBlindStart(verdict.why);
        }
    }

    app::SingleInstance instance;
    if (asksTheRunningOne) {
        // Asks whoever holds the lock, and never takes it: with none running, a Kestrova
        // started for a drop would only say that it holds nothing yet, and stay.
        if (!instance.lockHeld()) {
            std::fprintf(stderr, "Kestrova is not running.\n");
            return notRunning;
        }
        const auto forwarded = instance.forwardToRunning(arguments);
        if (forwarded.answer) {
            return answered(arguments, *forwarded.answer);
        }
        if (forwarded.failure == app::SingleInstance::Failure::noAnswer) {
            std::fprintf(stderr, "kestrova: the running Kestrova did not answer\n");
        } else if (forwarded.stopped) {
            std::fprintf(stderr,
                         "kestrova: process %lld, which holds Kestrova's lock, is stopped; it "
                         "was asked nothing\n",
                         static_cast<long long>(forwarded.holder));
        } else if (forwarded.holder > 0) {
            std::fprintf(stderr,
                         "kestrova: process %lld took the request, but it is no Kestrova "
                         "this program knows to serve this store; it was asked nothing\n",
                         static_cast<long long>(forwarded.holder));
        } else {
            std::fprintf(stderr, "kestrova: Kestrova's lock is held by a process that does "
                                 "not answer\n");
        }
        return failed;
    }
    // A lock held by something that is not Kestrova is put aside, a few times at most.
    bool tookOver = false;
    for (int tries = 0; !instance.listen(); ++tries) {
        if (!instance.error().isEmpty()) {
            std::fprintf(stderr, "kestrova: %s\n", instance.error().toUtf8().constData());
            return failed;
        }
        if (tries == 3) {
            std::fprintf(stderr, "kestrova: Kestrova's lock %s is held by a process that does "
                                 "not answer, again and again\n",
                         instance.lockPath().toUtf8().constData());
            return failed;
        }
        if (const auto status = forward(instance, arguments, tookOver)) {
            return *status;
        }
    }

    // The font database's first use reads every fontconfig file, the slowest step before
    // the tray; it runs beside the backends' set-up (the database is thread-safe) and is
    // done before the launch, whose first step checks the fonts.
    auto fonts = std::async(std::launch::async, [] { EmberFont::loadFonts(); });
    app::Application kestrova;
    fonts.wait();
    EmberLook::apply();
    for (const QString& note : instance.takeNotes()) {
        kestrova.log(note.toStdString());
    }
    app::HandOver handOver(
        instance, QString::fromUtf8(InstalledPaths::application),
        [&kestrova](std::string_view line) { kestrova.log(line); },
        [](int status) { QCoreApplication::exit(status); },
        SystemdLoginItemsOptions().unitName.toStdString());
    // Sight is looked at again every second: a copy gone blind ends, so that one that
    // sees takes its place.
    QTimer sightWatch;
    QObject::connect(&sightWatch, &QTimer::timeout, &kestrova, [&sight, &kestrova, &instance] {
        if (const auto verdict = sight.look(); !verdict.sees) {
            kestrova.log("stopped enforcing: " + verdict.why);
            instance.release();
            QCoreApplication::exit(failed);
        }
    });
    sightWatch.start(1000);
    // Who asks is read on a worker: its program may lie on a mount that never answers.
    instance.setInquiry([inquiry = handOver.inquiry()](qint64 process) -> std::any {
        return inquiry(process);
    });
    instance.setHandler([&kestrova, &instance, &handOver](const QStringList& forwarded) {
        const auto* requester = std::any_cast<app::HandOver::Requester>(&instance.requesterFacts());
        if (requester && handOver.takesOver(*requester, forwarded)) {
            return handOver.handOver(*requester);
        }
        return kestrova.handleForwarded(forwarded);
    });
    QObject::connect(&termination, &app::TerminationWatch::terminated, &kestrova,
                     &app::Application::endSession);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &kestrova,
                     [&kestrova](QSessionManager&) { kestrova.endSession(); });
    kestrova.launch(background);
    // The copy this one took over from may have been the watchdog's, which stops with it.
    if (tookOver && handOver.outsideTheWatchdog()) {
        kestrova.restartTheWatchdog();
    }
    if (arguments.value(0) == QStringLiteral("open")) {
        kestrova.showWindow();
    }
    return QApplication::exec();
}

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "../QtApplication.h"
#include "LockHolder.h"
#include "app/shell/HandOver.h"
#include "app/shell/SingleInstance.h"
#include "app/watchdog/QuitStatus.h"

namespace kestrova::app {
namespace {
namespace handovertest {

// Serves events until the running copy ends or holds its lock again.
void serveUntilEndedOrHeld(const SingleInstance& instance, const std::optional<int>& ended) {
    const QDeadlineTimer deadline(60000);
    while (!ended && !instance.stillHolds() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// The socket removed under the running Kestrova (a cleaner of the runtime folder, say), and
// then replaced by a file of the same name: each time its watch makes it again, so that
// later starts and quits reach it, and it keeps its lock.
TEST(HandOver, ARemovedOrReplacedSocketIsMadeAgain) {
    testing::ensureApplication();
    const QTemporaryDir root;
    const QString socket = root.path() + QStringLiteral("/kestrova/instance.sock");
    SingleInstance instance(socket, root.path() + QStringLiteral("/instance.lock"));
    ASSERT_TRUE(instance.listen()) << instance.error().toStdString();
    std::optional<int> ended;
    std::vector<std::string> lines;
    HandOver handOver(
        instance, QStringLiteral("/nonexistent/kestrova"),
        [&lines](std::string_view line) { lines.emplace_back(line); },
        [&ended](int status) { ended = status; });

    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        ASSERT_TRUE(QFile::remove(socket));
        if (replaced) {
            QFile other(socket);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        }
        const QDeadlineTimer deadline(60000);
        while (!ended && !instance.answersThere() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        EXPECT_FALSE(ended) << "ended with " << ended.value_or(0);
        EXPECT_TRUE(instance.answersThere());
        EXPECT_TRUE(instance.stillHolds());
    }
    EXPECT_FALSE(lines.empty());
}

// A lock file replaced under the running Kestrova by one that another process holds,
// naming a socket that takes the connection and never answers (a Kestrova started by
// hand and stopped, say): nothing that answers runs there, so the running copy takes its
// lock back and goes on enforcing rather than end.
TEST(HandOver, ALockTakenByAProcessThatNeverAnswersIsTakenBack) {
    testing::ensureApplication();
    const QTemporaryDir root;
    const QString lock = root.path() + QStringLiteral("/instance.lock");
    SingleInstance instance(root.path() + QStringLiteral("/kestrova/instance.sock"), lock);
    ASSERT_TRUE(instance.listen()) << instance.error().toStdString();
    std::optional<int> ended;
    std::vector<std::string> lines;
    HandOver handOver(
        instance, QStringLiteral("/nonexistent/kestrova"),
        [&lines](std::string_view line) { lines.emplace_back(line); },
        [&ended](int status) { ended = status; });

    ASSERT_TRUE(QFile::remove(lock));
    const testing::LockHolder holder(lock.toStdString(),
                                     (root.path() + QStringLiteral("/stuck.sock")).toStdString(),
                                     nullptr);
    ASSERT_TRUE(holder.held());
    ASSERT_FALSE(instance.stillHolds());

    serveUntilEndedOrHeld(instance, ended);
    EXPECT_FALSE(ended) << "ended with " << ended.value_or(0);
    EXPECT_TRUE(instance.stillHolds());
    EXPECT_FALSE(lines.empty());
}

// The lock file moved aside under the running Kestrova and locked again by a program that
// answers every request at once as Kestrova would: it runs no Kestrova program, so the
// running copy does not end for it and takes its lock back.
TEST(HandOver, ALockTakenByAStrangerThatAnswersIsTakenBack) {
    if (::access(testing::LockHolder::stranger, X_OK) != 0) {
        GTEST_SKIP() << testing::LockHolder::stranger << " is needed to answer as a stranger";
    }
    testing::ensureApplication();
    const QTemporaryDir root;
    const QString lock = root.path() + QStringLiteral("/instance.lock");
    SingleInstance instance(root.path() + QStringLiteral("/kestrova/instance.sock"), lock);
    ASSERT_TRUE(instance.listen()) << instance.error().toStdString();
    std::optional<int> ended;
    HandOver handOver(
        instance, QStringLiteral("/nonexistent/kestrova"), [](std::string_view) {},
        [&ended](int status) { ended = status; });

    ASSERT_EQ(::rename(QFile::encodeName(lock).constData(),
                       QFile::encodeName(lock + QStringLiteral(".moved")).constData()),
              0);
    const testing::LockHolder holder(
        lock.toStdString(), (root.path() + QStringLiteral("/stranger.sock")).toStdString(),
        testing::LockHolder::stranger, testing::LockHolder::strangerArguments());
    ASSERT_TRUE(holder.held());
    ASSERT_FALSE(instance.stillHolds());

    serveUntilEndedOrHeld(instance, ended);
    EXPECT_FALSE(ended) << "ended with " << ended.value_or(0);
    EXPECT_TRUE(instance.stillHolds());
    // A later start finds the running copy, not the stranger.
    auto forwarded = std::async(std::launch::async, [&lock, &root] {
        return SingleInstance(root.path() + QStringLiteral("/kestrova/instance.sock"), lock)
            .forwardToRunning({QStringLiteral("--background")});
    });
    instance.setHandler([](const QStringList&) { return QStringLiteral("running"); });
    while (forwarded.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(forwarded.get().answer, QStringLiteral("running"));
}

// `kestrova quit` (or drop-anchor) run from the installed copy while a build tree's copy
// runs is a request like any other: only a start of the installed copy takes over. Taken
// for one, the quit printed the hand-over's token, ended with 0 and quit nothing, and the
// running copy let its lock go for half a minute.
TEST(HandOver, OnlyAStartOfTheInstalledCopyTakesOver) {
    testing::ensureApplication();
    const QTemporaryDir root;
    SingleInstance instance(root.path() + QStringLiteral("/kestrova/instance.sock"),
                            root.path() + QStringLiteral("/instance.lock"));
    HandOver handOver(
        instance, QStringLiteral("/bin/sleep"), [](std::string_view) {}, [](int) {});
    // The requester: a process running the "installed" program.
    const pid_t installed = ::fork();
    if (installed == 0) {
        ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(installed, 0);
    const QDeadlineTimer deadline(10000);
    while (!handOver.isInstalled(QFile::symLinkTarget(
               QStringLiteral("/proc/%1/exe").arg(installed))) &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const struct {
        QStringList arguments;
        bool takesOver;
    } cases[] = {
        {{}, true},
        {{QStringLiteral("--background")}, true},
        {{QStringLiteral("open")}, true},
        {{QStringLiteral("quit")}, false},
        {{QStringLiteral("drop-anchor")}, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(handOver.takesOver(handOver.inquiry()(installed), item.arguments), item.takesOver);
    }
    // Nobody else takes over, whatever it asks.
    EXPECT_FALSE(handOver.takesOver(handOver.inquiry()(QCoreApplication::applicationPid()), {}));
    ::kill(installed, SIGKILL);
    ::waitpid(installed, nullptr, 0);
}

// The copy the watchdog's unit starts takes over from one running outside it (one the
// installed copy started from the menu, say, after it took over from the unit's own): else
// the unit's starts would each find the lock held, hand their request over and end, and
// nothing would start the copy that runs again once it is killed. Nothing but a Kestrova
// in the unit takes over, and a copy in the unit hands over to none.
TEST(HandOver, TheWatchdogsCopyTakesOverFromOneOutsideIt) {
    testing::ensureApplication();
    const QTemporaryDir root;
    SingleInstance instance(root.path() + QStringLiteral("/kestrova/instance.sock"),
                            root.path() + QStringLiteral("/instance.lock"));
    // Processes running this program, and one running another.
    const auto started = [](const char* program) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (program != nullptr) {
                ::execl(program, program, "600", static_cast<char*>(nullptr));
            }
            ::pause();
            ::_exit(0);
        }
        return child;
    };
    const pid_t inUnit = started(nullptr);
    const pid_t outside = started(nullptr);
    const pid_t otherInUnit = started("/bin/sleep");
    const QDeadlineTimer deadline(10000);
    while (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(otherInUnit)) !=
               QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath() &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    bool selfInUnit = false;
    const auto unitOf = [&](qint64 process) -> std::string {
        const bool unit = process == inUnit || process == otherInUnit ||
                          (process == QCoreApplication::applicationPid() && selfInUnit);
        return unit ? "kestrova.service" : "app-kestrova-1.scope";
    };
    HandOver handOver(
        instance, QStringLiteral("/nonexistent/kestrova"), [](std::string_view) {}, [](int) {},
        "kestrova.service", unitOf);

    const struct {
        const char* name;
        pid_t requester;
        QStringList arguments;
        bool selfInUnit;
        bool takesOver;
    } cases[] = {
        {"the unit's start", inUnit, {QStringLiteral("--background")}, false, true},
        {"the unit's quit", inUnit, {QStringLiteral("quit")}, false, false},
        {"a start outside the unit", outside, {QStringLiteral("--background")}, false, false},
        {"another program in the unit", otherInUnit, {QStringLiteral("--background")}, false, false},
        {"the unit's start, this copy in it too", inUnit, {QStringLiteral("--background")}, true,
         false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        selfInUnit = item.selfInUnit;
        EXPECT_EQ(handOver.outsideTheWatchdog(), !item.selfInUnit);
        EXPECT_EQ(handOver.takesOver(handOver.inquiry()(item.requester), item.arguments),
                  item.takesOver);
    }
    for (const pid_t child : {inUnit, outside, otherInUnit}) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

// The status a copy ends with once the new one runs: the watchdog's unit undoes a stop of
// its own copy and not a permitted quit, so the unit's copy ends as a stop whoever takes
// over (the unit runs again even where the new copy cannot ask it to), and any other copy
// as a permitted quit.
TEST(HandOver, TheUnitsCopyEndsAsAStopTheUnitUndoes) {
    testing::ensureApplication();
    const struct {
        const char* name;
        bool selfInUnit;
        bool newcomerInUnit;
        int status;
    } cases[] = {
        {"the unit's copy, to one outside it", true, false, 0},
        // Only the manager's word would tell the unit's group from one its user named so.
        {"the unit's copy, to one in a group named like the unit", true, true, 0},
        {"a copy outside, to the unit's", false, true, permittedQuitExitStatus},
        {"a copy outside, to another outside", false, false, permittedQuitExitStatus},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const QTemporaryDir root;
        const QString socket = root.path() + QStringLiteral("/kestrova/instance.sock");
        const QString lock = root.path() + QStringLiteral("/instance.lock");
        SingleInstance running(socket, lock);
        ASSERT_TRUE(running.listen()) << running.error().toStdString();
        const qint64 newcomer = 1;
        std::optional<int> ended;
        HandOver handOver(
            running, QStringLiteral("/nonexistent/kestrova"), [](std::string_view) {},
            [&ended](int status) { ended = status; }, "kestrova.service",
            [&](qint64 process) -> std::string {
                const bool inUnit = process == newcomer ? item.newcomerInUnit : item.selfInUnit;
                return inUnit ? "kestrova.service" : "app-kestrova-1.scope";
            });
        EXPECT_EQ(handOver.handOver(handOver.inquiry()(newcomer)), HandOver::takeOverAnswer());

        // The new copy takes the lock once it is let go, and answers.
        SingleInstance next(socket, lock);
        next.setHandler([](const QStringList&) { return QString(); });
        const QDeadlineTimer deadline(60000);
        bool listening = false;
        while (!ended && !deadline.hasExpired()) {
            listening = listening || next.listen();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        EXPECT_TRUE(listening);
        ASSERT_TRUE(ended);
        EXPECT_EQ(*ended, item.status);
    }
}

}  // namespace handovertest
}  // namespace
}  // namespace kestrova::app

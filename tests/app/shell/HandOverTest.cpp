#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "../QtApplication.h"
#include "LockHolder.h"
#include "app/shell/HandOver.h"
#include "app/shell/SingleInstance.h"

namespace kestrova::app {
namespace {
namespace handovertest {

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

    const QDeadlineTimer deadline(60000);
    while (!ended && !instance.stillHolds() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_FALSE(ended) << "ended with " << ended.value_or(0);
    EXPECT_TRUE(instance.stillHolds());
    EXPECT_FALSE(lines.empty());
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
        EXPECT_EQ(handOver.takesOver(installed, item.arguments), item.takesOver);
    }
    // Nobody else takes over, whatever it asks.
    EXPECT_FALSE(handOver.takesOver(QCoreApplication::applicationPid(), {}));
    ::kill(installed, SIGKILL);
    ::waitpid(installed, nullptr, 0);
}

}  // namespace handovertest
}  // namespace
}  // namespace kestrova::app

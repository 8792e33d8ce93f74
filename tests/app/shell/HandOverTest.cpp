#include <gtest/gtest.h>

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

}  // namespace handovertest
}  // namespace
}  // namespace kestrova::app

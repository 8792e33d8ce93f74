#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstring>
#include <future>

#include "../QtApplication.h"
#include "app/shell/SingleInstance.h"

namespace kestrova::app {
namespace {

QString uniqueName() {
    return QStringLiteral("kestrova-test-%1-%2")
        .arg(getpid())
        .arg(QElapsedTimer().msecsSinceReference());
}

// Runs `work` on a thread while the main thread serves events; its result.
template <typename T>
T whileServing(std::function<T()> work) {
    auto result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return result.get();
}

TEST(SingleInstance, TheSecondListenerIsRefusedAndItsRequestIsAnswered) {
    testing::ensureApplication();
    const auto name = uniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    QStringList received;
    first.setHandler([&](const QStringList& arguments) {
        received = arguments;
        return QStringLiteral("Nothing is open.");
    });

    SingleInstance second(name);
    EXPECT_FALSE(second.listen());
    const auto answer = whileServing<std::optional<QString>>(
        [&] { return SingleInstance::forward(name, {QStringLiteral("status")}); });
    EXPECT_EQ(answer, QStringLiteral("Nothing is open."));
    EXPECT_EQ(received, QStringList{QStringLiteral("status")});
}

TEST(SingleInstance, NobodyListeningGivesNoAnswer) {
    testing::ensureApplication();
    EXPECT_FALSE(SingleInstance::forward(uniqueName(), {}, 200));
}

TEST(SingleInstance, AnotherUsersRequestIsNeverHonoured) {
    testing::ensureApplication();
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    const auto name = uniqueName();
    SingleInstance instance(name);
    ASSERT_TRUE(instance.listen());
    std::atomic<int> handled = 0;
    instance.setHandler([&](const QStringList&) {
        ++handled;
        return QString();
    });

    const auto raw = name.toStdString();
    const int ended = whileServing<int>([raw] {
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(3);
            }
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, raw.data(), raw.size());
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            const auto length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + raw.size());
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
                _exit(4);
            }
            // An empty list of arguments, framed as the program sends it: the server
            // must close without answering.
            const unsigned char request[] = {0, 0, 0, 4, 0, 0, 0, 0};
            if (write(fd, request, sizeof request) != sizeof request) {
                _exit(0);  // closed before we could even ask
            }
            char reply[16];
            _exit(read(fd, reply, sizeof reply) > 0 ? 5 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    });
    ASSERT_TRUE(WIFEXITED(ended));
    EXPECT_EQ(WEXITSTATUS(ended), 0);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(instance.refusedPeers(), 1);
}

TEST(SingleInstance, AnOversizedRequestIsDropped) {
    testing::ensureApplication();
    const auto name = uniqueName();
    SingleInstance instance(name);
    ASSERT_TRUE(instance.listen());
    bool handled = false;
    instance.setHandler([&](const QStringList&) {
        handled = true;
        return QStringLiteral("answered");
    });
    const auto answer = whileServing<std::optional<QString>>([&] {
        return SingleInstance::forward(
            name, {QString(SingleInstance::maxRequestBytes, QLatin1Char('x'))}, 1000);
    });
    EXPECT_FALSE(answer);
    EXPECT_FALSE(handled);
}

}  // namespace
}  // namespace kestrova::app

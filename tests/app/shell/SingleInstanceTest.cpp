#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <memory>

#include "../QtApplication.h"
#include "LockHolder.h"
#include "app/shell/SingleInstance.h"

namespace kestrova::app {
namespace {
namespace singleinstancetest {

// A runtime folder of the test's own; the instance's socket in a folder inside it, as
// the program puts it.
struct Runtime {
    QTemporaryDir root;
    QString folder() const { return root.path() + QStringLiteral("/kestrova"); }
    QString socket() const { return folder() + QStringLiteral("/instance.sock"); }
};

mode_t modeOf(const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// Runs `work` as the nobody user in a child process; its exit status.
int asAnotherUser(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(3);
        }
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    const Runtime runtime;
    const auto name = runtime.socket();
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    EXPECT_EQ(modeOf(runtime.folder()), 0700u);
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
    const Runtime runtime;
    EXPECT_FALSE(SingleInstance::forward(runtime.socket(), {}, 200));
}

TEST(SingleInstance, AnotherUsersRequestIsNeverHonoured) {
    testing::ensureApplication();
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    const Runtime runtime;
    const auto name = runtime.socket();
    SingleInstance instance(name);
    ASSERT_TRUE(instance.listen());
    std::atomic<int> handled = 0;
    instance.setHandler([&](const QStringList&) {
        ++handled;
        return QString();
    });

    // Only root could enter the folder; let the other user in to reach the peer check.
    for (const QString& folder : {runtime.root.path(), runtime.folder()}) {
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    ::chmod(QFile::encodeName(name).constData(), 0777);
    const auto raw = name.toStdString();
    const int ended = whileServing<int>([raw] {
        return asAnotherUser([raw] {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, raw.data(), raw.size());
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                return 4;
            }
            // An empty list of arguments, framed as the program sends it: the server
            // must close without answering.
            const unsigned char request[] = {0, 0, 0, 4, 0, 0, 0, 0};
            if (write(fd, request, sizeof request) != sizeof request) {
                return 0;  // closed before we could even ask
            }
            char reply[16];
            return read(fd, reply, sizeof reply) > 0 ? 5 : 0;
        });
    });
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(instance.refusedPeers(), 1);
}

TEST(SingleInstance, AnOversizedRequestIsDropped) {
    testing::ensureApplication();
    const Runtime runtime;
    const auto name = runtime.socket();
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

TEST(SingleInstance, ASocketLeftByAKilledInstanceIsTakenOver) {
    testing::ensureApplication();
    const Runtime runtime;
    ASSERT_TRUE(QDir().mkpath(runtime.folder()));
    // Bound and never unlinked, as a killed instance leaves it.
    const auto raw = runtime.socket().toStdString();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, raw.data(), raw.size());
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);

    SingleInstance instance(runtime.socket());
    EXPECT_TRUE(instance.listen());
}

TEST(SingleInstance, TheLockNotTheSocketDecidesWhoRuns) {
    testing::ensureApplication();
    const Runtime runtime;
    SingleInstance first(runtime.socket());
    ASSERT_TRUE(first.listen());
    // The socket file deleted under the running instance does not let a second listen.
    ASSERT_TRUE(QFile::remove(runtime.socket()));
    SingleInstance second(runtime.socket());
    EXPECT_FALSE(second.listen());
}

// A copy that handed over (or had its lock put aside) and ends must not take the socket of
// the copy that runs after it with it: both listen at one name, and the later one's socket
// stays reachable. Taken, it left every later quit unanswered.
TEST(SingleInstance, AnEndingCopyLeavesTheSocketOfTheCopyAfterIt) {
    testing::ensureApplication();
    const Runtime runtime;
    const QString lock = runtime.root.path() + QStringLiteral("/instance.lock");
    SingleInstance before(runtime.socket(), lock);
    ASSERT_TRUE(before.listen());
    ASSERT_TRUE(QFile::remove(lock));
    SingleInstance after(runtime.socket(), lock);
    ASSERT_TRUE(after.listen()) << after.error().toStdString();
    EXPECT_FALSE(before.listensThere());
    before.release();
    EXPECT_TRUE(after.listensThere());
    after.setHandler([](const QStringList&) { return QStringLiteral("after"); });
    auto answer = std::async(std::launch::async, [&runtime] {
        return SingleInstance::forward(runtime.socket(), {QStringLiteral("open")}, 5000);
    });
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(answer.get(), QStringLiteral("after"));
}

// A socket removed under the copy that holds the lock (by an older copy that ended, say)
// is made again, so later starts and quits reach it.
TEST(SingleInstance, ASocketRemovedUnderTheHolderIsMadeAgain) {
    testing::ensureApplication();
    const Runtime runtime;
    SingleInstance instance(runtime.socket());
    ASSERT_TRUE(instance.listen());
    // A look lands on a worker: asked until one has.
    const auto looked = [&instance] {
        const QDeadlineTimer deadline(60000);
        std::optional<SingleInstance::HoldLook> look;
        while (!(look = instance.lookAtHold()) && !deadline.hasExpired()) {
            QThread::msleep(10);
        }
        return look;
    };
    auto look = looked();
    ASSERT_TRUE(look);
    EXPECT_TRUE(look->stillHolds && look->listensThere && !look->remade) << "nothing to mend";
    ASSERT_TRUE(QFile::remove(runtime.socket()));
    look = looked();
    ASSERT_TRUE(look && look->remade);
    EXPECT_TRUE(instance.keepReachable(*look));
    EXPECT_TRUE(instance.listensThere());
    EXPECT_FALSE(instance.takeNotes().isEmpty());
    EXPECT_TRUE(instance.answersThere());
}

TEST(SingleInstance, AFolderAnotherUserMadeIsNeverUsed) {
    testing::ensureApplication();
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to make a folder as another user";
    }
    const Runtime runtime;
    ASSERT_TRUE(QDir().mkpath(runtime.folder()));
    ASSERT_EQ(::chown(QFile::encodeName(runtime.folder()).constData(), 65534, 65534), 0);
    SingleInstance instance(runtime.socket());
    ASSERT_TRUE(instance.listen()) << instance.error().toStdString();
    // Moved aside: the folder the socket is in now is a new one of ours.
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(runtime.folder()).constData(), &status), 0);
    EXPECT_EQ(status.st_uid, getuid());
    EXPECT_EQ(modeOf(runtime.folder()), 0700u);
}

// Whatever sits where the socket's folder goes (a file, a link to a folder elsewhere), it
// is moved aside with a note for the log, and a private folder takes its place.
TEST(SingleInstance, ASquattedSocketFolderIsMovedAsideAndReplaced) {
    testing::ensureApplication();
    const struct {
        const char* name;
        std::function<void(const Runtime&, const QString& elsewhere)> squat;
        const char* what;
    } cases[] = {
        {"a file",
         [](const Runtime& runtime, const QString&) {
             QFile file(runtime.folder());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         "a file"},
        {"a link to a folder elsewhere",
         [](const Runtime& runtime, const QString& elsewhere) {
             ASSERT_TRUE(QFile::link(elsewhere, runtime.folder()));
         },
         "a symbolic link"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const Runtime runtime;
        const QTemporaryDir elsewhere;
        const QTemporaryDir store;
        item.squat(runtime, elsewhere.path());
        SingleInstance instance(runtime.socket(), store.path() + QStringLiteral("/instance.lock"));
        ASSERT_TRUE(instance.listen()) << instance.error().toStdString();
        EXPECT_EQ(instance.socketPath(), runtime.socket());
        EXPECT_EQ(modeOf(runtime.folder()), 0700u);
        const QStringList notes = instance.takeNotes();
        ASSERT_EQ(notes.size(), 1);
        EXPECT_TRUE(notes.front().contains(QString::fromUtf8(item.what))) << notes.front().toStdString();
        EXPECT_TRUE(notes.front().contains(QStringLiteral("moved aside")));
        // Nothing was made through the link.
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    }
}

// A runtime folder whose path leaves no room for a socket: the socket goes to a folder of
// the user's own under /tmp named after the path, where every start of the store finds it.
TEST(SingleInstance, ASocketPathTooLongIsMovedToAFolderEveryStartFinds) {
    testing::ensureApplication();
    const Runtime runtime;
    const QTemporaryDir store;
    const QString lock = store.path() + QStringLiteral("/instance.lock");
    const QString tooLong =
        runtime.root.path() + QLatin1Char('/') + QString(120, QLatin1Char('d')) + QStringLiteral("/instance.sock");
    auto first = std::make_unique<SingleInstance>(tooLong, lock);
    ASSERT_TRUE(first->listen()) << first->error().toStdString();
    EXPECT_NE(first->socketPath(), tooLong);
    const QStringList notes = first->takeNotes();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.front().contains(QStringLiteral("longer than a socket path may be")))
        << notes.front().toStdString();
    first->setHandler([](const QStringList&) { return QStringLiteral("here"); });

    SingleInstance second(tooLong, lock);
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(second.error().isEmpty());
    const auto forwarded = whileServing<SingleInstance::Forwarded>(
        [&] { return second.forwardToRunning({QStringLiteral("open")}, 2000, 2000); });
    EXPECT_EQ(forwarded.answer, QStringLiteral("here"));

    // The socket goes when it ends: starts leave nothing behind.
    const QString socket = first->socketPath();
    EXPECT_EQ(modeOf(QFileInfo(socket).path()), 0700u);
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(socket)) << socket.toStdString();
}

// Anyone may write the lock file: a start connects only to the store's own socket, never to
// a path the file names (one on a mount that never answers held every start, and the
// running copy's loop, in connect()).
TEST(SingleInstance, AStartNeverConnectsWhereTheLockFileSays) {
    testing::ensureApplication();
    const Runtime runtime;
    const QString lock = runtime.root.path() + QStringLiteral("/instance.lock");
    const std::string elsewhere = (runtime.root.path() + QStringLiteral("/elsewhere.sock")).toStdString();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, elsewhere.data(), elsewhere.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    const int held = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_EQ(::write(held, (elsewhere + "\n").data(), elsewhere.size() + 1),
              static_cast<ssize_t>(elsewhere.size() + 1));

    SingleInstance instance(runtime.socket(), lock);
    EXPECT_TRUE(instance.lockHeld());
    EXPECT_FALSE(instance.answersThere());
    EXPECT_EQ(instance.listener(), 0);
    const auto forwarded = instance.forwardToRunning({QStringLiteral("--background")}, 300, 300);
    EXPECT_FALSE(forwarded.answer);
    EXPECT_EQ(forwarded.failure, SingleInstance::Failure::notListening);
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "connected where the lock file said";
    EXPECT_EQ(errno, EAGAIN);
    ::close(held);
    ::close(listener);
}

// A lock held by something that never answers as Kestrova (`flock instance.lock sleep`)
// is put aside, and the start runs.
TEST(SingleInstance, ALockHeldByAnotherProgramIsPutAside) {
    testing::ensureApplication();
    const Runtime runtime;
    const QString lock = runtime.socket() + QStringLiteral(".lock");
    ASSERT_TRUE(QDir().mkpath(runtime.folder()));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT, 0600);
        char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        pause();
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(held, 'y');

    SingleInstance instance(runtime.socket());
    const bool first = instance.listen();
    EXPECT_TRUE(instance.lockHeld());
    const auto forwarded = instance.forwardToRunning({}, 300, 300);
    EXPECT_FALSE(forwarded.answer);
    EXPECT_EQ(forwarded.failure, SingleInstance::Failure::notListening);
    EXPECT_TRUE(instance.replaceHeldLock());
    const bool second = instance.listen();
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second) << instance.error().toStdString();
    EXPECT_TRUE(instance.stillHolds());
}

// A lock file replaced by one that another program holds, naming a socket that takes the
// connection and never answers (`flock instance.lock socat UNIX-LISTEN:…`): no Kestrova
// listens there, so a start is not kept waiting on it and puts it aside, as it does a lock
// behind which nothing listens. Were it taken for a stuck Kestrova, every start, the
// watchdog's included, would fail for as long as that program holds the lock.
TEST(SingleInstance, ALockWhoseSocketAnotherProgramServesIsPutAside) {
    testing::ensureApplication();
    const Runtime runtime;
    const QString lock = runtime.root.path() + QStringLiteral("/instance.lock");
    const testing::LockHolder holder(
        lock.toStdString(), (runtime.root.path() + QStringLiteral("/other.sock")).toStdString(),
        "/bin/sleep");
    ASSERT_TRUE(holder.held());

    SingleInstance instance(runtime.socket(), lock);
    EXPECT_FALSE(instance.listen());
    ASSERT_TRUE(instance.error().isEmpty()) << instance.error().toStdString();
    const QDeadlineTimer patience(10000);
    const auto forwarded = instance.forwardToRunning({}, 2000, 30000);
    EXPECT_FALSE(patience.hasExpired()) << "waited on it as on a Kestrova";
    EXPECT_FALSE(forwarded.answer);
    EXPECT_EQ(forwarded.failure, SingleInstance::Failure::notListening);
    EXPECT_TRUE(instance.replaceHeldLock());
    EXPECT_TRUE(instance.listen()) << instance.error().toStdString();
}

// A Kestrova started by hand on a lock file put in place of the running copy's, then stopped
// (SIGSTOP), holds the lock and takes every connection without ever answering: a start does not
// wait on it, or the watchdog's starts would all fail while it stays stopped.
TEST(SingleInstance, ALockHeldByAStoppedProcessIsPutAside) {
    testing::ensureApplication();
    const Runtime runtime;
    const QString lock = runtime.root.path() + QStringLiteral("/instance.lock");
    ASSERT_TRUE(QDir().mkpath(runtime.folder()));
    const testing::LockHolder holder(lock.toStdString(), runtime.socket().toStdString(), nullptr);
    ASSERT_TRUE(holder.held());
    ASSERT_TRUE(holder.stop());

    SingleInstance instance(runtime.socket(), lock);
    EXPECT_FALSE(instance.listen());
    const QDeadlineTimer patience(10000);
    const auto forwarded = instance.forwardToRunning({}, 2000, 30000);
    EXPECT_FALSE(patience.hasExpired()) << "waited on a stopped process";
    EXPECT_FALSE(forwarded.answer);
    EXPECT_EQ(forwarded.failure, SingleInstance::Failure::notListening);
}

// A same-user program that moves the lock aside, locks a new one naming its own socket and
// answers every request at once (an empty answer, as Kestrova gives to a start): it runs no
// Kestrova program, so its answers count for nothing. A start puts its lock aside and runs,
// where it took the answer for the running instance's and ended.
TEST(SingleInstance, ALockHolderAnsweringAsAStrangerIsPutAside) {
    if (::access(testing::LockHolder::stranger, X_OK) != 0) {
        GTEST_SKIP() << testing::LockHolder::stranger << " is needed to answer as a stranger";
    }
    testing::ensureApplication();
    const Runtime runtime;
    const QString lock = runtime.root.path() + QStringLiteral("/instance.lock");
    ASSERT_TRUE(QDir().mkpath(runtime.folder()));
    const testing::LockHolder holder(lock.toStdString(), runtime.socket().toStdString(),
                                     testing::LockHolder::stranger,
                                     testing::LockHolder::strangerArguments());
    ASSERT_TRUE(holder.held());

    SingleInstance instance(runtime.socket(), lock);
    EXPECT_FALSE(instance.listen());
    const auto forwarded = instance.forwardToRunning({QStringLiteral("--background")}, 5000, 5000);
    EXPECT_EQ(forwarded.strangerAnswer, QString()) << "the stranger was not asked";
    EXPECT_FALSE(forwarded.answer);
    EXPECT_EQ(forwarded.failure, SingleInstance::Failure::notListening);
    EXPECT_TRUE(instance.replaceHeldLock());
    EXPECT_TRUE(instance.listen()) << instance.error().toStdString();
}

// A quit or a drop reaching a holder that is no Kestrova it recognises would act on it
// while the command reports that nothing answered: neither is put to it.
TEST(SingleInstance, AQuitOrADropIsNeverPutToAStranger) {
    if (::access(testing::LockHolder::stranger, X_OK) != 0) {
        GTEST_SKIP() << testing::LockHolder::stranger << " is needed to answer as a stranger";
    }
    testing::ensureApplication();
    const Runtime runtime;
    const QString lock = runtime.root.path() + QStringLiteral("/instance.lock");
    ASSERT_TRUE(QDir().mkpath(runtime.folder()));
    const testing::LockHolder holder(lock.toStdString(), runtime.socket().toStdString(),
                                     testing::LockHolder::stranger,
                                     testing::LockHolder::strangerArguments());
    ASSERT_TRUE(holder.held());
    SingleInstance instance(runtime.socket(), lock);
    for (const QString& verb : {QStringLiteral("quit"), QStringLiteral("drop-anchor")}) {
        SCOPED_TRACE(verb.toStdString());
        const auto forwarded = instance.forwardToRunning({verb}, 5000, 5000);
        EXPECT_FALSE(forwarded.answer);
        EXPECT_FALSE(forwarded.strangerAnswer) << "the stranger was asked";
        EXPECT_EQ(forwarded.failure, SingleInstance::Failure::notListening);
        EXPECT_GT(forwarded.holder, 0);
    }
}

// A FIFO, a folder or a link in the lock's place: a start neither waits on it nor fails for
// it; it goes aside and a lock file takes its place.
TEST(SingleInstance, WhatIsNoLockFileInTheLocksPlaceIsMovedAside) {
    testing::ensureApplication();
    const struct {
        const char* what;
        std::function<bool(const QByteArray&)> make;
    } cases[] = {
        {"fifo", [](const QByteArray& path) { return ::mkfifo(path.constData(), 0600) == 0; }},
        {"folder", [](const QByteArray& path) { return ::mkdir(path.constData(), 0700) == 0; }},
        {"link to a fifo",
         [](const QByteArray& path) {
             return ::mkfifo((path + ".fifo").constData(), 0600) == 0 &&
                    ::symlink((path + ".fifo").constData(), path.constData()) == 0;
         }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        const Runtime runtime;
        const QString lock = runtime.root.path() + QStringLiteral("/instance.lock");
        ASSERT_TRUE(item.make(QFile::encodeName(lock)));
        SingleInstance other(runtime.socket(), lock);
        EXPECT_FALSE(other.lockHeld());
        EXPECT_FALSE(other.answersThere());
        SingleInstance instance(runtime.socket(), lock);
        EXPECT_TRUE(instance.listen()) << instance.error().toStdString();
        EXPECT_TRUE(instance.stillHolds());
        EXPECT_FALSE(instance.takeNotes().isEmpty());
    }
}

TEST(SingleInstance, AnotherUserHoldingTheOldAbstractNameChangesNothing) {
    testing::ensureApplication();
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to listen as another user";
    }
    // The other user listens on the name instances used to take, and stays.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string name = "kestrova-" + std::to_string(getuid());
    const pid_t squatter = fork();
    if (squatter == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(3);
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        // Held already (a second run of this suite squatting it) is held all the same.
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
        const char held = (bound && ::listen(fd, 4) == 0) || (!bound && errno == EADDRINUSE) ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        pause();
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    close(ready[1]);

    const Runtime runtime;
    SingleInstance instance(runtime.socket());
    const bool listened = instance.listen();
    kill(squatter, SIGKILL);
    waitpid(squatter, nullptr, 0);
    EXPECT_EQ(held, 'y');
    EXPECT_TRUE(listened);
}

}  // namespace singleinstancetest
}  // namespace
}  // namespace kestrova::app

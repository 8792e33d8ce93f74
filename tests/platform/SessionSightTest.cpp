// Whether Kestrova sees the session's processes, from inside its own process and from a
// copy moved into a user namespace of its own, as `unshare --user` does.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/linux/SessionSight.h"

namespace kestrova {
namespace {
namespace sessionsighttest {

TEST(SessionSight, FindsTheBusSocketInAnAddress) {
    const struct {
        const char* address;
        std::optional<std::string> socket;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", "/run/user/1000/bus"},
        {"unix:path=/tmp/a%20b,guid=1234", "/tmp/a b"},
        {"unix:abstract=/tmp/dbus-XYZ,guid=1", std::string(1, '\0') + "/tmp/dbus-XYZ"},
        {"tcp:host=localhost,port=1;unix:path=/run/bus", "/run/bus"},
        {"tcp:host=localhost,port=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.address);
        EXPECT_EQ(SessionSight::socketOf(item.address), item.socket);
    }
}

// A stand-in for the session bus: a socket this process listens on.
class SessionBusStandIn {
public:
    SessionBusStandIn() {
        char pattern[] = "/tmp/kestrova-sight-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        path_ = folder_ + "/bus";
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path_.data(), path_.size());
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
    }
    ~SessionBusStandIn() {
        ::close(fd_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string address() const { return "unix:path=" + path_; }

private:
    std::string folder_;
    std::string path_;
    int fd_ = -1;
};

// In a user namespace just made: the user and group it had outside are its own inside too.
bool mapOwnIds(uid_t uid, gid_t gid) {
    const auto write = [](const char* file, const std::string& text) {
        const int fd = ::open(file, O_WRONLY);
        const bool written =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return written;
    };
    return write("/proc/self/setgroups", "deny") &&
           write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
           write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

TEST(SessionSight, ACopyInTheSessionsNamespacesSees) {
    const SessionBusStandIn bus;
    SessionSight sight(bus.address());
    const auto verdict = sight.look();
    EXPECT_TRUE(verdict.sees) << verdict.why;
    EXPECT_TRUE(verdict.why.empty());
}

// What a copy in a user namespace of its own, as `unshare --user --map-user=$(id -u)` starts
// one, makes of the bus at `address`: "sees " or "blind " and why; none where user
// namespaces are not available.
std::optional<std::string> lookedFromAUserNamespace(const std::string& address) {
    int report[2];
    if (::pipe(report) != 0)
        return std::nullopt;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWUSER) != 0 || !mapOwnIds(uid, gid))
            ::_exit(77);
        SessionSight sight(address);
        const auto verdict = sight.look();
        const std::string line = (verdict.sees ? "sees " : "blind ") + verdict.why;
        (void)!::write(report[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string line;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return std::nullopt;
    return line;
}

TEST(SessionSight, ACopyInAUserNamespaceOfItsOwnIsBlindAndSaysWhy) {
    const SessionBusStandIn bus;
    const auto line = lookedFromAUserNamespace(bus.address());
    if (!line)
        GTEST_SKIP() << "user namespaces are not available here";
    EXPECT_EQ(line->rfind("blind ", 0), 0U) << *line;
    EXPECT_NE(line->find("namespace"), std::string::npos) << *line;
    EXPECT_NE(line->find("user:["), std::string::npos) << "no namespace named: " << *line;
}

// A bus socket whose listener has ended, as `dbus-daemon --fork` leaves one: the kernel names
// the process that listened, which is gone. That is no evidence: a copy that sees is not
// refused for it, a blind one is refused with what holds (its own namespace, not a
// "/proc/N: No such file or directory"), and the gone process is not asked about again.
class EndedListener {
public:
    EndedListener() {
        char pattern[] = "/tmp/kestrova-sight-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        listen();
    }
    ~EndedListener() {
        ::close(fd_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string address() const { return "unix:path=" + folder_ + "/bus"; }
    // A new socket in the old one's place, listened on by a process that ends at once.
    void listen() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        const std::string path = folder_ + "/bus";
        ::unlink(path.c_str());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        const pid_t listener = ::fork();
        if (listener == 0) {
            ::_exit(::listen(fd_, 8) == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(listener, &status, 0);
    }
    // The connections made to it since last asked.
    int connections() const {
        int count = 0;
        for (int peer; (peer = ::accept(fd_, nullptr, nullptr)) >= 0; ++count) {
            ::close(peer);
        }
        return count;
    }

private:
    std::string folder_;
    int fd_ = -1;
};

TEST(SessionSight, AListenerThatEndedIsNoEvidenceAndIsNotAskedAgain) {
    EndedListener bus;
    SessionSight sight(bus.address());
    const auto first = sight.look();
    EXPECT_TRUE(first.sees) << first.why;
    EXPECT_EQ(bus.connections(), 1);
    for (int again = 0; again < 3; ++again) {
        const auto verdict = sight.look();
        EXPECT_TRUE(verdict.sees) << verdict.why;
    }
    EXPECT_EQ(bus.connections(), 0) << "asked again though nothing changed";
    bus.listen();
    EXPECT_TRUE(sight.look().sees);
    EXPECT_EQ(bus.connections(), 1) << "a new bus socket was not looked at";
}

TEST(SessionSight, ABlindCopyNamesItsOwnNamespaceNotAListenerThatEnded) {
    EndedListener bus;
    const auto line = lookedFromAUserNamespace(bus.address());
    if (!line)
        GTEST_SKIP() << "user namespaces are not available here";
    EXPECT_EQ(line->rfind("blind ", 0), 0U) << *line;
    EXPECT_NE(line->find("user:["), std::string::npos) << *line;
    EXPECT_EQ(line->find("No such file"), std::string::npos) << *line;
}

// What `unshare -Urpf socat UNIX-LISTEN:$XDG_RUNTIME_DIR/bus` does: the bus's socket served
// from namespaces the user made below Kestrova's own. That is no session: Kestrova, which
// reads the user's processes, still sees.
TEST(SessionSight, ABusServedFromNamespacesBelowItsOwnSaysNothing) {
    for (const bool pidToo : {false, true}) {
        SCOPED_TRACE(pidToo ? "user and process namespaces" : "user namespace");
        char pattern[] = "/tmp/kestrova-sight-XXXXXX";
        const std::string folder = ::mkdtemp(pattern);
        const std::string path = folder + "/bus";
        int ready[2];
        int hold[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(hold), 0);
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            if (::unshare(CLONE_NEWUSER | (pidToo ? CLONE_NEWPID : 0)) != 0 || !mapOwnIds(uid, gid))
                ::_exit(77);
            // The new process namespace holds the next child, not this one.
            if (pidToo) {
                if (const pid_t inner = ::fork(); inner != 0) {
                    int status = 0;
                    ::waitpid(inner, &status, 0);
                    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
                }
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.data(), path.size());
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(fd, 8) != 0)
                ::_exit(1);
            (void)!::write(ready[1], "r", 1);
            char ended = 0;
            (void)!::read(hold[0], &ended, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char listening = 0;
        const bool served = ::read(ready[0], &listening, 1) == 1;
        if (served) {
            SessionSight sight("unix:path=" + path);
            const auto verdict = sight.look();
            EXPECT_TRUE(verdict.sees) << verdict.why;
        }
        ::close(hold[1]);
        ::close(ready[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "user namespaces are not available here";
        EXPECT_TRUE(served);
    }
}

}  // namespace sessionsighttest
}  // namespace
}  // namespace kestrova

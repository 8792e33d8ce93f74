/*
 * Checks from the environment alone whether ServiceNotifier reaches a service manager and which
 * watchdog interval it reports. For each case a ManagerSocket is bound first, then the three
 * variables are set, and then the notifier is built from them. The result of send is compared with
 * the same expectation as the datagrams read back, so a delivery it reports must also show at the
 * receiving end.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "TestSupport.h"
#include "platform/linux/ServiceNotifier.h"

namespace kestrova {
namespace {
namespace servicenotifiertest {

// The service manager's end: a datagram socket at a path, or an abstract name
// written "@name" as systemd passes it.
class ManagerSocket {
public:
    explicit ManagerSocket(const std::string& name) : name_(name) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.data(), name.size());
        if (name[0] == '@')
            address.sun_path[0] = '\0';
        // The length counts the bytes of the name and no padding: an abstract name is exactly the
        // bytes given, so trailing zeros would make it a different address from the one the
        // notifier is told.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0;
    }
    ~ManagerSocket() { ::close(fd_); }

    bool bound() const { return bound_; }
    // Every datagram waiting, in order.
    std::vector<std::string> received() const {
        std::vector<std::string> messages;
        char buffer[256];
        // The socket is non-blocking, so recv returns -1 once the queue is empty and ends the
        // loop; an empty datagram returns 0 and still counts as a message.
        for (ssize_t length; (length = ::recv(fd_, buffer, sizeof buffer, 0)) >= 0;)
            messages.emplace_back(buffer, static_cast<std::size_t>(length));
        return messages;
    }

private:
    std::string name_;
    int fd_ = -1;
    bool bound_ = false;
};

TEST(ServiceNotifier, PingsReachTheManagerOnlyWhenItWatchesThisProcess) {
    test::TemporaryFolder folder;
    const std::string path = (folder.path() / "notify").string();
    const std::string abstract = "@kestrova-notify-test-" + std::to_string(::getpid());
    const std::string self = std::to_string(::getpid());
    struct Case {
        const char* name;
        std::string socket;
        std::optional<std::string> usec;
        std::optional<std::string> pid;
        std::optional<double> watchdog;
        bool heard;
    };
    const std::vector<Case> cases{
        {"a socket path, this pid watched", path, "6000000", self, 6, true},
        {"an abstract socket", abstract, "6000000", self, 6, true},
        {"no pid named: ours", path, "2500000", std::nullopt, 2.5, true},
        {"another process is watched", path, "6000000", "1", std::nullopt, false},
        {"no watchdog, still a service", path, std::nullopt, std::nullopt, std::nullopt, true},
        {"no service manager", "", std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.c_str());
        // With no service manager the socket is bound at the path all the same, so the case proves
        // that nothing was sent there.
        ManagerSocket manager(c.socket.empty() ? path : c.socket);
        ASSERT_TRUE(manager.bound());
        test::ScopedEnvironment environment;
        environment.set("NOTIFY_SOCKET",
                        c.socket.empty() ? std::nullopt : std::optional<std::string>(c.socket));
        environment.set("WATCHDOG_USEC", c.usec);
        environment.set("WATCHDOG_PID", c.pid);
        const auto notifier = ServiceNotifier::fromEnvironment();
        // The variable is in microseconds and the result in seconds: "2500000" gives 2.5.
        EXPECT_EQ(notifier.watchdogSeconds(), c.watchdog);
        EXPECT_EQ(notifier.send("WATCHDOG=1"), c.heard);
        EXPECT_EQ(manager.received(),
                  c.heard ? std::vector<std::string>{"WATCHDOG=1"} : std::vector<std::string>{});
    }
}

}  // namespace servicenotifiertest
}  // namespace
}  // namespace kestrova

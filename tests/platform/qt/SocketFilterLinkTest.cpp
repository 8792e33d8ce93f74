// The message link over a Unix socket, against a stand-in service listening in a test folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "core/filter/FilterProtocol.h"
#include "platform/qt/SocketFilterLink.h"

namespace kestrova {
namespace {
namespace socketfilterlinktest {

using namespace std::chrono_literals;

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool settle(const std::function<bool()>& done) {
    const QDeadlineTimer bound(5000);
    while (!done() && !bound.hasExpired()) {
        spin(2);
    }
    return done();
}

// Listens where the service would, and speaks its side of the link by hand.
class StandIn {
public:
    explicit StandIn(const std::filesystem::path& path, int backlog = 8) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener_, backlog), 0);
    }
    ~StandIn() {
        for (const int fd : peers_) {
            close(fd);
        }
        close(listener_);
    }

    // Takes every connection waiting; gives how many there were.
    int accept() {
        int count = 0;
        for (int fd; (fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++count) {
            peers_.push_back(fd);
        }
        return count;
    }
    // What the newest peer sent so far.
    std::string received() {
        std::string text;
        char chunk[256];
        for (ssize_t n; (n = recv(peers_.back(), chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) {
            text.append(chunk, static_cast<std::size_t>(n));
        }
        return text;
    }
    void send(const FilterProtocol::Message& message) {
        const auto frame = *FilterProtocol::encode(message);
        ASSERT_EQ(::send(peers_.back(), frame.data(), frame.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(frame.size()));
    }
    void dropNewest() {
        close(peers_.back());
        peers_.pop_back();
    }

private:
    int listener_ = -1;
    std::vector<int> peers_;
};

struct Link : ::testing::Test {
    FilterSocket::DaemonPeer self() const {
        return {getuid(), std::filesystem::canonical("/proc/self/exe")};
    }
    SocketFilterLink::Log recorder() {
        return [this](const std::string& line) { lines.push_back(line); };
    }

    test::TemporaryFolder folder;
    std::filesystem::path path = folder.path() / "link.sock";
    std::vector<std::string> lines;
};

TEST_F(Link, GreetsTheServiceAndHandsEachReportOnOnItsOwnThread) {
    StandIn service(path);
    SocketFilterLink link(path, self(), recorder(), 100ms);
    std::vector<std::pair<std::string, std::string>> reports;
    bool onOwnThread = true;
    link.setOnBlocked([&](const std::string& host, const std::string& app) {
        onOwnThread = onOwnThread && QThread::currentThread() == link.thread();
        reports.emplace_back(host, app);
    });
    link.connect();
    link.connect();  // already connecting: only marks it wanted
    ASSERT_TRUE(settle([&] { return link.connected(); }));
    link.connect();  // already connected: only marks it wanted
    EXPECT_EQ(link.connections(), 1);
    ASSERT_EQ(service.accept(), 1);
    EXPECT_EQ(service.received(), *FilterProtocol::encode(FilterProtocol::Hello{}));
    service.send(FilterProtocol::HelloReply{true});
    service.send(FilterProtocol::Blocked{"video.example", "org.example.Browser"});
    service.send(FilterProtocol::Blocked{"evil\x1b.example", ""});
    ASSERT_TRUE(settle([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, std::string>>{
                           {"video.example", "org.example.Browser"}, {"evil\x1b.example", ""}}));
    EXPECT_TRUE(onOwnThread);
    EXPECT_EQ(lines, std::vector<std::string>{"web filter link up"});
}

TEST_F(Link, ReconnectsOnceAfterEachDropWhileWantedAndNeverOnceUnwanted) {
    StandIn service(path);
    SocketFilterLink link(path, self(), recorder(), 100ms);
    link.connect();
    ASSERT_TRUE(settle([&] { return link.connected(); }));
    ASSERT_EQ(service.accept(), 1);
    service.dropNewest();
    ASSERT_TRUE(settle([&] { return !link.connected(); }));
    spin(50);
    EXPECT_EQ(link.connections(), 1);  // not before the delay
    ASSERT_TRUE(settle([&] { return link.connected(); }));
    spin(250);
    EXPECT_EQ(link.connections(), 2);
    EXPECT_EQ(service.accept(), 1);

    service.dropNewest();
    ASSERT_TRUE(settle([&] { return !link.connected(); }));
    link.disconnect();  // during the wait
    spin(300);
    EXPECT_EQ(link.connections(), 2);
    EXPECT_FALSE(link.wanted());
}

// Only a connection the service answered counts as the service going away, once per drop.
TEST_F(Link, SaysWhenAServiceThatAnsweredGoesAway) {
    StandIn service(path);
    SocketFilterLink link(path, self(), recorder(), 100ms);
    int downs = 0;
    link.setOnDown([&] { ++downs; });
    link.connect();
    ASSERT_TRUE(settle([&] { return link.connected(); }));
    ASSERT_EQ(service.accept(), 1);
    service.dropNewest();  // never answered: not the service going away
    ASSERT_TRUE(settle([&] { return !link.connected(); }));
    ASSERT_TRUE(settle([&] { return link.connected(); }));
    ASSERT_EQ(service.accept(), 1);
    service.send(FilterProtocol::HelloReply{true});
    ASSERT_TRUE(settle([&] { return lines.size() == 1; }));
    EXPECT_EQ(downs, 0);
    service.dropNewest();
    ASSERT_TRUE(settle([&] { return downs == 1; }));
    spin(50);
    EXPECT_EQ(downs, 1);
}

TEST_F(Link, RefusesAListenerThatIsNotTheService) {
    StandIn service(path);
    struct Case {
        const char* name;
        FilterSocket::DaemonPeer expected;
        std::string why;
    };
    const Case cases[] = {
        {"another user",
         {getuid() + 1, self().executable},
         "the listener runs as uid " + std::to_string(getuid()) + ", not " +
             std::to_string(getuid() + 1)},
        {"another program",
         {getuid(), "/usr/sbin/kestrova-filter"},
         "the listener runs " + self().executable.string() + ", not /usr/sbin/kestrova-filter"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        lines.clear();
        SocketFilterLink link(path, testCase.expected, recorder(), 1h);
        link.connect();
        ASSERT_TRUE(settle([&] { return !link.connecting(); }));
        EXPECT_FALSE(link.connected());
        EXPECT_EQ(link.connections(), 0);
        EXPECT_EQ(lines, std::vector<std::string>{"web filter link: refused " + path.string() +
                                                  ": " + testCase.why});
    }
}

TEST_F(Link, AnAbsentServiceIsADropAndIsTriedAgainLater) {
    SocketFilterLink link(path, self(), recorder(), 50ms);
    link.connect();
    ASSERT_TRUE(settle([&] { return !link.connecting(); }));
    EXPECT_FALSE(link.connected());
    spin(300);  // several attempts, one line
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("web filter link: " + path.string() + ": ")) << lines[0];
    {
        StandIn service(path);
        ASSERT_TRUE(settle([&] { return link.connected(); }));
        EXPECT_EQ(service.accept(), 1);
        service.send(FilterProtocol::HelloReply{true});
        ASSERT_TRUE(settle([&] { return lines.size() == 2; }));
    }
    std::filesystem::remove(path);
    // Up in between: the same failure is news again, once.
    ASSERT_TRUE(settle([&] { return lines.back() == lines[0] && lines.size() > 2; }));
    const auto count = lines.size();
    spin(300);
    EXPECT_EQ(lines.size(), count);
    EXPECT_EQ(lines[1], "web filter link up");
}

// Others keeping the service's backlog full make a connect wait and fail, not a drop: the
// link tries again within a fraction of a second, however long its reconnect delay, and
// greets the service once there is room.
// As many connections as the backlog of the service at `path` holds, and no more.
std::vector<int> crowdOf(const std::filesystem::path& path) {
    std::vector<int> crowd;
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            break;
        }
        crowd.push_back(fd);
    }
    return crowd;
}

std::size_t openFiles() {
    return static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST_F(Link, ABusyServiceIsTriedAgainSoon) {
    StandIn service(path, 0);
    const std::vector<int> crowd = crowdOf(path);
    ASSERT_FALSE(crowd.empty());
    SocketFilterLink link(path, self(), recorder(), 1h);
    link.connect();
    // The attempt waits its turn off this thread, which meanwhile goes on with its events:
    // one posted now runs before the attempt's end is handed back.
    bool ran = false;
    bool pendingThen = false;
    QMetaObject::invokeMethod(
        &link,
        [&] {
            ran = true;
            pendingThen = link.connecting() && lines.empty();
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(settle([&] { return ran; }));
    EXPECT_TRUE(pendingThen);
    ASSERT_TRUE(settle([&] { return !lines.empty(); }));
    EXPECT_FALSE(link.connected());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("web filter link: " + path.string() + ": ")) << lines[0];
    EXPECT_EQ(service.accept(), static_cast<int>(crowd.size()));  // room again
    ASSERT_TRUE(settle([&] { return link.connected(); }));
    EXPECT_EQ(service.accept(), 1);
    EXPECT_EQ(service.received(), *FilterProtocol::encode(FilterProtocol::Hello{}));
    for (const int fd : crowd) {
        close(fd);
    }
}

// A link let go while its connect waits leaves nothing behind: no socket, no answer handed
// to an object that is gone.
TEST_F(Link, ALinkGoneWhileItsConnectWaitsLeavesNothing) {
    StandIn service(path, 0);
    const std::vector<int> crowd = crowdOf(path);
    ASSERT_FALSE(crowd.empty());
    const auto before = openFiles();
    {
        SocketFilterLink link(path, self(), recorder(), 1h);
        link.connect();
        EXPECT_TRUE(link.connecting());
        EXPECT_EQ(service.accept(), static_cast<int>(crowd.size()));  // its turn may come
    }
    spin(50);
    EXPECT_EQ(openFiles(), before + crowd.size()) << "the crowd's, now accepted, and no more";
    for (const int fd : crowd) {
        close(fd);
    }
}

}  // namespace socketfilterlinktest
}  // namespace
}  // namespace kestrova

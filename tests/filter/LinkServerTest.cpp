#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "filter/LinkServer.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using FilterProtocol::Blocked;
using FilterProtocol::Hello;
using FilterProtocol::HelloReply;

const fs::path self = fs::read_symlink("/proc/self/exe");

TEST(PeerCheck, AdmitsOnlyTheConfiguredUsersApplication) {
    struct Case {
        std::string name;
        PeerPolicy policy;
        PeerIdentity peer;
        bool admitted;
    };
    const std::vector<Case> cases{
        {"the application", {1000, self}, {10, 1000, self}, true},
        {"another user", {1000, self}, {10, 1001, self}, false},
        {"root is no exception", {1000, self}, {10, 0, self}, false},
        {"another executable", {1000, self}, {10, 1000, "/usr/bin/python3"}, false},
        {"the application replaced on disk",
         {1000, self},
         {10, 1000, self.string() + " (deleted)"},
         false},
        {"no user configured", {std::nullopt, self}, {10, 1000, self}, false},
        {"no application configured", {1000, ""}, {10, 1000, ""}, false},
    };
    for (const auto& testCase : cases) {
        std::string reason;
        EXPECT_EQ(admits(testCase.policy, testCase.peer, reason), testCase.admitted)
            << testCase.name;
        EXPECT_EQ(reason.empty(), testCase.admitted) << testCase.name;
    }
}

class LinkServerTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kestrova-link-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        server.reset();
        for (const int fd : clients) {
            close(fd);
        }
        fs::remove_all(folder);
    }

    void start(PeerPolicy policy) {
        server = std::make_unique<LinkServer>(
            std::move(policy),
            [this](const std::string& payload) -> std::optional<std::string> {
                handled.push_back(payload);
                return "answer to " + payload;
            },
            [this](const std::string& line) { logs.push_back(line); });
        std::string error;
        ASSERT_TRUE(server->listen(folder / "link.sock", error)) << error;
    }
    int connectClient() {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (folder / "link.sock").c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        clients.push_back(fd);
        pump();
        return fd;
    }
    void pump() {
        for (int i = 0; i < 4; ++i) {
            server->process();
        }
    }
    static void write(int fd, const std::string& bytes) {
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Every payload waiting for the client; none when the server closed the link.
    static std::optional<std::vector<std::string>> read(int fd) {
        FilterProtocol::FrameDecoder decoder;
        std::vector<std::string> payloads;
        pollfd ready{fd, POLLIN, 0};
        while (poll(&ready, 1, 50) > 0) {
            char chunk[65536];
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                return std::nullopt;
            }
            for (auto& payload :
                 decoder.feed(std::string_view(chunk, static_cast<std::size_t>(n)))) {
                payloads.push_back(payload);
            }
        }
        return payloads;
    }

    fs::path folder;
    std::unique_ptr<LinkServer> server;
    std::vector<int> clients;
    std::vector<std::string> handled;
    std::vector<std::string> logs;
};

TEST_F(LinkServerTest, GreetsTheApplicationAndPassesItsOtherMessagesOn) {
    start({getuid(), self});
    const int client = connectClient();
    write(client, *FilterProtocol::encode(Hello{}));
    write(client, *FilterProtocol::frame("{\"readRules\":{}}"));
    pump();
    EXPECT_EQ(read(client), (std::vector<std::string>{FilterProtocol::payload(HelloReply{true}),
                                                      "answer to {\"readRules\":{}}"}));
    EXPECT_EQ(server->peers(), 1u);
}

TEST_F(LinkServerTest, RefusesPeersThatAreNotTheApplication) {
    for (const PeerPolicy& policy :
         {PeerPolicy{getuid() + 1, self}, PeerPolicy{getuid(), "/usr/bin/true"},
          PeerPolicy{std::nullopt, self}}) {
        start(policy);
        const int client = connectClient();
        // The link may already be closed: the greeting then goes nowhere.
        const auto hello = *FilterProtocol::encode(Hello{});
        send(client, hello.data(), hello.size(), MSG_NOSIGNAL);
        pump();
        EXPECT_EQ(read(client), std::nullopt);
        EXPECT_EQ(server->peers(), 0u);
        EXPECT_TRUE(handled.empty());
        server.reset();
    }
    EXPECT_EQ(logs.size(), 3u);
}

TEST_F(LinkServerTest, ReportsReachEveryApplicationPeer) {
    start({getuid(), self});
    const int first = connectClient();
    const int second = connectClient();
    server->broadcast(Blocked{"blocked.example.com", "org.example.Browser"});
    const auto expected = std::vector<std::string>{
        FilterProtocol::payload(Blocked{"blocked.example.com", "org.example.Browser"})};
    EXPECT_EQ(read(first), expected);
    EXPECT_EQ(read(second), expected);
}

TEST_F(LinkServerTest, ABrokenFrameDropsOnlyItsPeer) {
    start({getuid(), self});
    const int broken = connectClient();
    const int healthy = connectClient();
    write(broken, std::string("\xFF\xFF\xFF\xF0{", 5));
    pump();
    EXPECT_EQ(read(broken), std::nullopt);
    EXPECT_EQ(server->peers(), 1u);
    write(healthy, *FilterProtocol::encode(Hello{}));
    pump();
    EXPECT_EQ(read(healthy), (std::vector<std::string>{FilterProtocol::payload(HelloReply{true})}));
}

TEST_F(LinkServerTest, APeerThatDoesNotReadIsDroppedNotWaitedFor) {
    start({getuid(), self});
    connectClient();  // never reads
    const int reader = connectClient();
    const Blocked report{std::string(200, 'h'), "org.example.Browser"};
    int sent = 0;
    while (server->peers() == 2 && sent < 100000) {
        server->broadcast(report);
        ++sent;
        if (sent % 100 == 0) {
            read(reader);
        }
    }
    EXPECT_EQ(server->peers(), 1u);
    EXPECT_LT(sent, 100000);
}

}  // namespace
}  // namespace kestrova

/*
 * Runs a LinkServer against real Unix sockets in one thread: a test connects and sends as the
 * client, gives the server its turns with pump(), then reads what came back. A test calls start()
 * first, since the client helpers reach the server through the fixture. Time is the member now,
 * which the server reads through a callback, so limits and intervals pass at the moment a test
 * moves it. Payloads handed to the application callback and log lines are collected in the fixture
 * and outlast a restart of the server. The peer check and the memory of refused processes are
 * tested directly, without a server.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/filter/FilterConfigurationMessage.h"
#include "filter/LinkServer.h"

namespace kestrova {
namespace {
namespace linkservertest {

namespace fs = std::filesystem;
using FilterProtocol::Blocked;
using FilterProtocol::Hello;
using FilterProtocol::HelloReply;
using namespace std::chrono_literals;
namespace Configuration = FilterConfigurationMessage;

// Server and client are the same process here, so a policy has to name the test's own binary for a
// connection to be admitted.
const fs::path self = fs::read_symlink("/proc/self/exe");

// The executable must match as a whole string: the kernel adds " (deleted)" to the link once the
// file is unlinked, and that alone refuses the peer. An empty path in the policy admits nobody,
// even a peer whose path is empty too.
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
        // The reason is set exactly when the peer is refused; a fresh string for each case keeps
        // an earlier reason from passing for a new one.
        EXPECT_EQ(reason.empty(), testCase.admitted) << testCase.name;
    }
}

class LinkServerTest : public testing::Test {
protected:
    void SetUp() override {
        // The pid in the name keeps test processes running side by side out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("kestrova-link-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The server goes first, while its folder and the members its callbacks use still exist.
        server.reset();
        for (const int fd : clients) {
            close(fd);
        }
        fs::remove_all(folder);
    }

    // Can be called again within a test: the assignment destroys the previous server before
    // listen() takes the same path. The handled and logs lists and the clock carry over, while the
    // server's own counts and limits begin anew.
    void start(PeerPolicy policy, uid_t owner = getuid()) {
        server = std::make_unique<LinkServer>(
            std::move(policy),
            [this](const std::string& payload) -> std::optional<std::string> {
                handled.push_back(payload);
                return answer(payload);
            },
            [this](const std::string& line) { logs.push_back(line); },
            LinkServer::Settings{timeout, logInterval, [this] { return now; }});
        std::string error;
        ASSERT_TRUE(server->listen(socketPath(), owner, error)) << error;
    }
    fs::path socketPath() const { return folder / "link.sock"; }
    // connect() succeeds once the connection is queued, before anyone accepts it, so one thread
    // can play both sides. The pump then lets the server accept or refuse it. The descriptor is
    // closed in TearDown(); a test that closes it earlier must also take it out of clients.
    int connectClient() {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = socketAddress();
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        clients.push_back(fd);
        pump();
        return fd;
    }
    // The path and its terminating zero have to fit in sun_path, which holds 108 bytes on Linux.
    sockaddr_un socketAddress() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath().c_str());
        return address;
    }
    // Writes as the server reads, so a client can send more than a socket buffer holds.
    // False when the server closed the link first.
    bool writeAll(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            // A blocking send would hang once the buffer is full, because the server that empties
            // it runs in this same thread.
            const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN) {
                return false;
            }
            // EAGAIN counts as nothing sent: the same bytes are tried again after the server has
            // read some.
            bytes.remove_prefix(n < 0 ? 0 : static_cast<std::size_t>(n));
            pump();
        }
        return true;
    }
    // Several passes let one call carry a connection through accepting, reading and answering.
    // This relies on process() returning when nothing is ready.
    void pump() {
        for (int i = 0; i < 4; ++i) {
            server->process();
        }
    }
    // For frames small enough to fit in the socket buffer: a partial send fails the test.
    static void write(int fd, const std::string& bytes) {
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Every payload waiting for the client; none when the server closed the link.
    static std::optional<std::vector<std::string>> read(int fd) {
        // One decoder for the whole call, so a frame split between two chunks is put together.
        FilterProtocol::FrameDecoder decoder;
        std::vector<std::string> payloads;
        pollfd ready{fd, POLLIN, 0};
        // The server has written before this is called: waiting only for the first bytes.
        for (int wait = 50; poll(&ready, 1, wait) > 0; wait = 0) {
            char chunk[65536];
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            // Zero is an orderly close and a negative result an error such as a reset; both count
            // as the link being closed.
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

    // Every payload waiting for the client, and whether the server closed the link after them.
    static std::pair<std::vector<std::string>, bool> readToEnd(int fd) {
        FilterProtocol::FrameDecoder decoder;
        std::vector<std::string> payloads;
        pollfd ready{fd, POLLIN, 0};
        // The server has written before this is called: waiting only for the first bytes.
        for (int wait = 50; poll(&ready, 1, wait) > 0; wait = 0) {
            char chunk[65536];
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                return {payloads, true};
            }
            for (auto& payload :
                 decoder.feed(std::string_view(chunk, static_cast<std::size_t>(n)))) {
                payloads.push_back(payload);
            }
        }
        return {payloads, false};
    }

    // Differs from logInterval so that the wait the server asks for tells which one it is due to:
    // 5000 ms for a peer, 10000 ms for the log.
    const LinkServer::Clock::duration timeout = 5s;
    const LinkServer::Clock::duration logInterval = 10s;
    LinkServer::Clock::time_point now{};
    // Looked up at each payload, so a test can replace it before or after start().
    std::function<std::optional<std::string>(const std::string&)> answer =
        [](const std::string& payload) { return "answer to " + payload; };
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
    // The greeting is answered by the server itself; had it reached the callback, its reply would
    // begin with "answer to". Replies keep the order of the messages.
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
        // Not write(), which would fail the test on a closed link; MSG_NOSIGNAL turns the SIGPIPE
        // that would end the process into an error.
        send(client, hello.data(), hello.size(), MSG_NOSIGNAL);
        pump();
        EXPECT_EQ(read(client), std::nullopt);
        EXPECT_EQ(server->peers(), 0u);
        EXPECT_TRUE(handled.empty());
        server.reset();
    }
    // One line for each of the three servers although the clock never moved: the log interval
    // belongs to a server, not to the process.
    EXPECT_EQ(logs.size(), 3u);
}

TEST_F(LinkServerTest, ReportsReachEveryApplicationPeer) {
    start({getuid(), self});
    const int first = connectClient();
    const int second = connectClient();
    // No pump follows, so broadcast() itself has to write to the sockets. Neither peer has
    // greeted, and both still get the report.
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
    // The four length bytes, highest first, announce 4294967280 bytes. The size 5 is given so that
    // the string holds exactly the header and one byte of payload.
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
    // The cap ends the loop if the silent peer is never dropped; the last check then fails instead
    // of the test hanging.
    while (server->peers() == 2 && sent < 100000) {
        server->broadcast(report);
        ++sent;
        // Emptying the reader's socket every 100 reports, over 20,000 bytes, keeps it from filling
        // up and being dropped as well.
        if (sent % 100 == 0) {
            read(reader);
        }
    }
    EXPECT_EQ(server->peers(), 1u);
    EXPECT_LT(sent, 100000);
}

TEST_F(LinkServerTest, TheSocketIsTheConfiguredUsersAlone) {
    // Root can hand the socket to someone else, and prove that a third user is kept out.
    const bool root = geteuid() == 0;
    const uid_t owner = root ? 4242 : getuid();
    for (const bool leftBehind : {false, true}) {
        if (leftBehind) {
            server.reset();
            // A plain file at the path stands in for what an earlier run left. start() must still
            // succeed, and the S_ISSOCK check shows that the file was replaced.
            std::ofstream(socketPath()) << "a previous run's socket";
        }
        start({owner, self}, owner);
        struct stat info {};
        ASSERT_EQ(lstat(socketPath().c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        // Connecting to a Unix socket needs write permission on it, so mode 0600 keeps out users
        // other than the owner, root aside.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(info.st_uid, owner);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << "nothing of the making is left beside it";
    }
    if (!root) {
        return;
    }
    const sockaddr_un address = socketAddress();
    for (const auto& [user, outcome] : {std::pair(owner, 0), std::pair(owner + 1, EACCES)}) {
        // A child process, because giving up root cannot be undone and the test still needs it for
        // the second user.
        const pid_t child = fork();
        if (child == 0) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            // Groups, then gid, then uid: once the uid is no longer root, the right to change the
            // groups is gone.
            const bool became = setgroups(0, nullptr) == 0 && setresgid(user, user, user) == 0 &&
                                setresuid(user, user, user) == 0;
            const int result =
                connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            // The exit status carries the outcome: 0 for connected, 100 when the child could not
            // change user, otherwise errno, such as EACCES for the third user. _exit() skips the
            // cleanup and buffered output inherited from the test.
            _exit(!became ? 100 : result == 0 ? 0 : errno);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(WEXITSTATUS(status), outcome) << "uid " << user;
    }
}

TEST_F(LinkServerTest, AFloodOfRefusedPeersCostsTheLogALinePerInterval) {
    start({getuid() + 1, self});
    // Within one burst (and one left for below): past it the listener takes a connection a
    // millisecond, and this clock stands still.
    constexpr std::size_t flood = LinkServer::acceptBurst - 1;
    for (std::size_t i = 0; i < flood; ++i) {
        close(connectClient());
        // The descriptor is already closed; left in the list, TearDown() would close the number
        // again, perhaps after it was reused.
        clients.pop_back();
    }
    EXPECT_EQ(server->peers(), 0u);
    // The first refusal is written at once and the other flood - 1 are counted.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(logs[0].starts_with("refused a peer (pid ")) << logs[0];
    EXPECT_EQ(server->timeout(), 10'000) << "the count is due when the interval ends";

    now += logInterval;
    pump();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[1], "refused a peer: " + std::to_string(flood - 1) + " more not logged");
    // Nothing is due any more: -1 means waiting without a limit, as for poll().
    EXPECT_EQ(server->timeout(), -1);

    // The next refusals wait out the interval the count began; the first after it speaks.
    close(connectClient());
    clients.pop_back();
    now += logInterval;
    // No pump between moving the clock and connecting, so this refusal is handled before the count
    // is written separately. Its line carries the 1, and the log reaches three lines instead of
    // four.
    close(connectClient());
    clients.pop_back();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_TRUE(logs[2].ends_with("is not the configured user (1 more not logged)")) << logs[2];
}

// New peers are checked no faster than a burst, then one a millisecond; the listener rests
// only until the next is due, so a connection of the application waits behind a few others,
// never a whole second. A program refused a moment ago is refused again on its pid and
// spends none of them: connecting in a loop, it never makes the listener rest.
TEST_F(LinkServerTest, ConnectionsAreTakenAtABoundedRate) {
    start({getuid() + 1, self});
    // All these connections come from one pid. The first is checked and remembered, so four
    // bursts' worth still leave the allowance nearly whole.
    for (std::size_t i = 0; i < 4 * LinkServer::acceptBurst; ++i) {
        close(connectClient());
        clients.pop_back();
    }
    EXPECT_EQ(server->peers(), 0u);
    EXPECT_EQ(server->timeout(), 10'000) << "only the log's count is due: the listener never rests";
    server.reset();
    start({getuid(), self});
    // Admitted peers are not remembered, so these spend the new server's whole burst while the
    // clock stands still.
    for (std::size_t i = 0; i < LinkServer::acceptBurst; ++i) {
        close(connectClient());
        clients.pop_back();
    }
    const int waiting = connectClient();
    write(waiting, *FilterProtocol::encode(Hello{}));
    pump();
    // Empty rather than no value: the connection is queued and open, but the server has not taken
    // it and its greeting lies unread.
    EXPECT_EQ(read(waiting), std::vector<std::string>{});
    // One millisecond earns one more connection, just enough for the one waiting.
    now += 1ms;
    pump();
    EXPECT_EQ(read(waiting), std::vector<std::string>{FilterProtocol::payload(HelloReply{true})});
}

// A refusal held by pid lasts while that very process lives, and a short while at most.
TEST(RefusedPeers, HoldWhileTheProcessLivesAndBriefly) {
    const auto now = RefusedPeers::Clock::now();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child must drop its own copy of the write end, or its read would never see the end
        // of the pipe when the test closes the other one.
        close(ready[1]);
        char byte = 0;
        _exit(::read(ready[0], &byte, 1) < 0 ? 1 : 0);  // lives until the test lets it go
    }
    // A pidfd stands for the process itself, not its number, so a later process given the same pid
    // is not taken for the refused one.
    const auto pidfdOf = [](pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); };
    RefusedPeers refused;
    refused.remember(child, pidfdOf(child), "executable x is not the application", now);
    refused.remember(getpid(), pidfdOf(getpid()), "uid 1 is not the configured user", now);
    EXPECT_EQ(refused.refused(child, now + 1s), "executable x is not the application");
    // The memory ends exactly at its limit: at now + memory the refusal no longer holds.
    EXPECT_EQ(refused.refused(getpid(), now + RefusedPeers::memory), std::nullopt);
    EXPECT_EQ(refused.refused(getpid() + 100000, now), std::nullopt);
    close(ready[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The same question at the same time was answered before the child exited, so only its death
    // can have changed the result.
    EXPECT_EQ(refused.refused(child, now + 1s), std::nullopt) << "its process is gone";
    // Both entries are gone: one ran out of time, the other lost its process.
    EXPECT_EQ(refused.size(), 0u);
    close(ready[0]);
    // The pids are mere keys here: each entry holds a pidfd of this living process, so none goes
    // because its process ended. Later pids get later times, which makes pid 1 the oldest.
    for (pid_t pid = 1; pid <= static_cast<pid_t>(RefusedPeers::capacity) + 8; ++pid) {
        refused.remember(pid, pidfdOf(getpid()), "x", now + std::chrono::milliseconds(pid));
    }
    EXPECT_EQ(refused.size(), RefusedPeers::capacity);
    // Asked at a time before the entry was even made, so it cannot have expired: it was pushed out
    // by the capacity.
    EXPECT_EQ(refused.refused(1, now), std::nullopt) << "the oldest made room";
}

TEST_F(LinkServerTest, PeersThatStallAreDropped) {
    const std::string hello = *FilterProtocol::encode(Hello{});
    // Six bytes are the four of the length and the first two of the payload, so a frame has begun
    // but cannot be decoded.
    const std::string half = hello.substr(0, 6);
    struct Case {
        std::string what;
        std::string sent;
        LinkServer::Clock::duration later;
        int timeout;  // what the server asks its owner to wait, right after the bytes came
        bool kept;
    };
    // Silence is measured from the connection: 1 s passes before the bytes, so 4000 ms remain, and
    // 4 s more reaches the limit of 5 s. Half a greeting asks for 5000, not 4000: once a frame has
    // begun, its own limit replaces that of silence. A greeted peer with no frame open has no
    // limit, even after an hour.
    const std::vector<Case> cases{
        {"silent from the start", "", 4s, 4000, false},
        {"silent, a moment short of the limit", "", 4s - 1ms, 4000, true},
        {"greeted, then waiting for reports", hello, 1h, -1, true},
        {"half its greeting", half, 5s, 5000, false},
        {"greeted, then half a frame", hello + half, 5s, 5000, false},
        {"greeted, then a frame finished in time", hello + half, 5s - 1ms, 5000, true},
    };
    for (const auto& testCase : cases) {
        start({getuid(), self});
        const int client = connectClient();
        now += 1s;  // a frame's limit runs from its first byte, silence's from the connection
        if (!testCase.sent.empty()) {
            write(client, testCase.sent);
        }
        pump();
        EXPECT_EQ(server->timeout(), testCase.timeout) << testCase.what;
        now += testCase.later;
        pump();
        EXPECT_EQ(server->peers(), testCase.kept ? 1u : 0u) << testCase.what;
        if (testCase.kept && testCase.sent == hello + half) {
            // The rest of the frame arrives 4.999 s after its first byte, and completing it takes
            // the limit away.
            write(client, hello.substr(6));
            pump();
            EXPECT_EQ(server->peers(), 1u) << testCase.what;
            EXPECT_EQ(server->timeout(), -1) << testCase.what;
        }
        EXPECT_EQ(readToEnd(client).second, !testCase.kept) << testCase.what;
    }
    EXPECT_EQ(logs, (std::vector<std::string>{"dropped a peer: no greeting after 5 s",
                                              "dropped a peer: a frame unfinished after 5 s",
                                              "dropped a peer: a frame unfinished after 5 s"}));
}

TEST_F(LinkServerTest, TheApplicationsNewestConnectionTakesTheOldestSlot) {
    start({getuid(), self});
    std::vector<int> idle;
    for (std::size_t i = 0; i < LinkServer::maxPeers; ++i) {
        idle.push_back(connectClient());
        write(idle.back(), *FilterProtocol::encode(Hello{}));
        pump();
    }
    // The clock has not moved, so acceptBurst has to cover maxPeers + 1 connections for this one
    // to be taken at all.
    const int newest = connectClient();
    EXPECT_EQ(server->peers(), LinkServer::maxPeers);
    // The oldest peer was greeted too, but read() gives no value once it meets the close.
    EXPECT_EQ(read(idle[0]), std::nullopt);
    EXPECT_EQ(read(idle[1]), (std::vector<std::string>{FilterProtocol::payload(HelloReply{true})}));
    write(newest, *FilterProtocol::encode(Hello{}));
    pump();
    EXPECT_EQ(read(newest), (std::vector<std::string>{FilterProtocol::payload(HelloReply{true})}));
    EXPECT_EQ(logs, std::vector<std::string>{"dropped a peer: replaced by a newer connection"});
}

TEST_F(LinkServerTest, TheLargestRulesArriveAndLargerAreRefusedNotLost) {
    const std::string stored = Configuration::payload(Configuration::RulesReply{true});
    const std::string refused = Configuration::payload(Configuration::RulesReply{false});
    // Whatever reaches the callback is answered with success, so a refusal can only come from the
    // server itself.
    answer = [&stored](const std::string&) { return stored; };
    FilterRules largest{{}, Date::fromSeconds(253402300799.0), INT64_MAX};
    for (std::size_t i = 0; i < FilterProtocol::maxRulesHosts; ++i) {
        // Counting from 100000 gives every host a different prefix of the same length: "100000."
        // is 7 characters, then come maxHostLength - 11 letters and the 4 of ".com", exactly
        // maxHostLength.
        const std::string number = std::to_string(100000 + i) + ".";
        largest.hosts.push_back(
            number + std::string(FilterProtocol::maxHostLength - number.size() - 4, 'a') + ".com");
    }
    const std::string rules = Configuration::payload(Configuration::SetRules{largest});
    ASSERT_LE(rules.size(), FilterProtocol::maxFrameSize);
    // Framed by hand: the length goes in highest byte first, each cast keeping the low eight bits
    // of the shifted value. Spaces then fill the payload to exactly maxFrameSize + 1; they leave
    // the JSON valid, so only its size can be the reason to refuse it.
    std::string tooLarge(4, '\0');
    tooLarge[0] = static_cast<char>((FilterProtocol::maxFrameSize + 1) >> 24);
    tooLarge[1] = static_cast<char>((FilterProtocol::maxFrameSize + 1) >> 16);
    tooLarge[2] = static_cast<char>((FilterProtocol::maxFrameSize + 1) >> 8);
    tooLarge[3] = static_cast<char>(FilterProtocol::maxFrameSize + 1);
    tooLarge += rules + std::string(FilterProtocol::maxFrameSize + 1 - rules.size(), ' ');
    struct Case {
        std::string what;
        std::string frame;
        std::vector<std::string> answers;
        bool closed;
        std::size_t handled;
    };
    // A frame over the limit gets the refusing reply before its link is closed, and its payload
    // never reaches the callback.
    const std::vector<Case> cases{
        {"the most hosts at the longest length", *FilterProtocol::frame(rules), {stored}, false, 1},
        {"one byte over the largest frame", tooLarge, {refused}, true, 0},
    };
    for (const auto& testCase : cases) {
        start({getuid(), self});
        handled.clear();
        const int client = connectClient();
        const int other = connectClient();
        // The result is not checked: with the oversized frame the server may close the link before
        // all of it is sent.
        writeAll(client, testCase.frame);
        pump();
        EXPECT_EQ(readToEnd(client), std::pair(testCase.answers, testCase.closed)) << testCase.what;
        ASSERT_EQ(handled.size(), testCase.handled) << testCase.what;
        if (testCase.handled == 1) {
            EXPECT_EQ(handled[0], rules);
        }
        EXPECT_EQ(server->peers(), testCase.closed ? 1u : 2u) << testCase.what;
        // The second peer is still served after its neighbour's huge frame, whether that one was
        // accepted or dropped.
        write(other, *FilterProtocol::encode(Hello{}));
        pump();
        EXPECT_EQ(read(other),
                  (std::vector<std::string>{FilterProtocol::payload(HelloReply{true})}))
            << testCase.what;
    }
}

}  // namespace linkservertest
}  // namespace
}  // namespace kestrova

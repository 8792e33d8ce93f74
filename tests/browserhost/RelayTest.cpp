#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "../platform/StalledMount.h"
#include "core/browser/TabProtocol.h"
#include "platform/linux/UnixBrowserLink.h"

extern char** environ;

namespace kestrova {
namespace {
namespace relaytest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace TP = TabProtocol;

std::string header(std::uint32_t length) {
    std::string bytes(TP::headerSize, '\0');
    std::memcpy(bytes.data(), &length, TP::headerSize);
    return bytes;
}

std::filesystem::path scratch() {
    char name[] = "/tmp/kestrova-host-XXXXXX";
    return mkdtemp(name);
}

// The host as a browser starts it: stdin and stdout are pipes the test holds.
struct Host {
    pid_t pid = -1;
    int input = -1;   // the host's stdin
    int output = -1;  // the host's stdout

    explicit Host(const std::string& socketPath) {
        int in[2];
        int out[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> variables;
        for (char** at = environ; *at != nullptr; ++at) {
            if (!std::string_view(*at).starts_with("KESTROVA_BROWSER_SOCKET=")) {
                variables.emplace_back(*at);
            }
        }
        variables.push_back("KESTROVA_BROWSER_SOCKET=" + socketPath);
        std::vector<char*> environment;
        for (std::string& one : variables) {
            environment.push_back(one.data());
        }
        environment.push_back(nullptr);
        char program[] = KESTROVA_BROWSER_HOST;
        char* arguments[] = {program, nullptr};
        EXPECT_EQ(posix_spawn(&pid, program, &actions, nullptr, arguments, environment.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = out[0];
    }

    ~Host() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        closeInput();
        if (output >= 0) {
            close(output);
        }
    }

    void write(const std::string& bytes) const {
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const ssize_t count = ::write(input, rest.data(), rest.size());
            if (count <= 0) {
                return;  // the host ended: what it refused is checked by its exit
            }
            rest.remove_prefix(static_cast<std::size_t>(count));
        }
    }

    void closeInput() {
        if (input >= 0) {
            close(input);
            input = -1;
        }
    }

    // Bytes the host wrote to the browser within the time.
    std::string read(std::size_t wanted, std::chrono::milliseconds within) const {
        std::string bytes;
        const auto deadline = Clock::now() + within;
        while (bytes.size() < wanted && Clock::now() < deadline) {
            pollfd ready{output, POLLIN, 0};
            if (poll(&ready, 1, 50) == 1) {
                char buffer[4096];
                const ssize_t count = ::read(output, buffer, sizeof buffer);
                if (count <= 0) {
                    break;
                }
                bytes.append(buffer, static_cast<std::size_t>(count));
            }
        }
        return bytes;
    }

    struct End {
        int status = -1;         // exit status; -1 while running or when killed
        long peakKilobytes = 0;  // the host's peak resident memory
    };

    End wait(std::chrono::milliseconds within) {
        const auto deadline = Clock::now() + within;
        while (Clock::now() < deadline) {
            int status = 0;
            rusage usage{};
            if (wait4(pid, &status, WNOHANG, &usage) == pid) {
                pid = -1;
                return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
            }
            std::this_thread::sleep_for(10ms);
        }
        return {};
    }
};

// How long a state may take to come: only a host or link that is stuck uses it up, so
// it is generous for a busy machine.
constexpr std::chrono::seconds kPatience{60};

// The link's events until `done` says enough, or the time is up.
std::vector<BrowserLinkEvent> events(UnixBrowserLink& link, std::chrono::milliseconds within,
                                     const std::function<bool(const std::vector<BrowserLinkEvent>&)>& done) {
    std::vector<BrowserLinkEvent> all;
    const auto deadline = Clock::now() + within;
    while (Clock::now() < deadline && !done(all)) {
        pollfd ready{link.eventDescriptor(), POLLIN, 0};
        poll(&ready, 1, 20);
        for (BrowserLinkEvent& one : link.takeEvents()) {
            all.push_back(std::move(one));
        }
    }
    return all;
}

bool has(const std::vector<BrowserLinkEvent>& all, BrowserLinkEvent::Kind kind) {
    return std::any_of(all.begin(), all.end(), [&](const BrowserLinkEvent& one) { return one.kind == kind; });
}

const std::string hello = R"({"hello":{"family":"chromium","shield":"chrome-extension://a/shield.html"}})";

TEST(BrowserHost, RelaysFramesBothWaysAndEndsWhenTheBrowserClosesStdin) {
    const auto folder = scratch();
    UnixBrowserLink link(folder / "browser.sock");
    ASSERT_TRUE(link.listening());
    Host host(link.path());
    host.write(*TP::frame(hello, TP::maxFromBrowser));
    auto seen = events(link, kPatience, [](const auto& all) { return has(all, BrowserLinkEvent::Kind::message); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, BrowserLinkEvent::Kind::connected);
    ASSERT_FALSE(seen[0].ancestors.empty());
    EXPECT_EQ(seen[0].ancestors[0], getpid());  // the process that started the host
    EXPECT_EQ(seen[1].payload, hello);

    const std::string sync = R"({"sync":{}})";
    EXPECT_TRUE(link.send(seen[0].connection, sync));
    // More than the browser takes is never sent.
    EXPECT_FALSE(link.send(seen[0].connection, std::string(TP::maxToBrowser + 1, 'x')));
    events(link, 200ms, [](const auto&) { return false; });
    EXPECT_EQ(host.read(TP::headerSize + sync.size(), kPatience), *TP::frame(sync, TP::maxToBrowser));

    host.closeInput();
    EXPECT_EQ(host.wait(kPatience).status, 0);
    EXPECT_TRUE(has(events(link, kPatience, [](const auto& all) { return has(all, BrowserLinkEvent::Kind::closed); }),
                    BrowserLinkEvent::Kind::closed));
    std::filesystem::remove_all(folder);
}

// Copies of the application meet at one path: the one that started last serves it, one
// that ends takes only its own socket with it, and a socket removed from under the one
// that serves is made again. Else a copy handing over removed the socket of the copy
// after it, and every host failed to connect from then on.
TEST(BrowserHost, TheHostReachesTheCopyThatServesThePath) {
    struct Case {
        const char* name;
        bool earlierEnds;     // the earlier copy ends after the later one listens
        bool removed;         // the socket file is removed, then the serving copy looks
    };
    const Case cases[] = {
        {"the earlier copy ends", true, false},
        {"both run", false, false},
        {"the socket is removed under the later copy", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = scratch();
        const std::string path = folder / "browser.sock";
        auto earlier = std::make_unique<UnixBrowserLink>(path);
        ASSERT_TRUE(earlier->listening()) << earlier->error();
        UnixBrowserLink later(path);
        ASSERT_TRUE(later.listening()) << later.error();
        if (c.earlierEnds) {
            earlier.reset();
        }
        if (c.removed) {
            ASSERT_EQ(::unlink(path.c_str()), 0);
            EXPECT_TRUE(later.keepServed());
        }
        // The copy that does not serve the path never takes it back.
        if (earlier) {
            EXPECT_FALSE(earlier->keepServed());
        }
        EXPECT_FALSE(later.keepServed());
        Host host(path);
        host.write(*TP::frame(hello, TP::maxFromBrowser));
        const auto seen = events(later, kPatience, [](const auto& all) { return has(all, BrowserLinkEvent::Kind::message); });
        EXPECT_TRUE(has(seen, BrowserLinkEvent::Kind::message));
        host.closeInput();
        EXPECT_EQ(host.wait(kPatience).status, 0);
        earlier.reset();
        EXPECT_TRUE(std::filesystem::exists(path)) << "an ending copy took the socket of the one after it";
        std::filesystem::remove_all(folder);
    }
}

// The user may put the runtime folder under a mount that never answers (a FUSE file system
// they mounted and stopped): the look at the socket's path, every few seconds on the
// window's thread, leaves it free, and once the mount goes the browsers reach the link again.
TEST(BrowserHost, AFolderThatNeverAnswersHoldsOnlyTheLookAtTheSocket) {
    const auto folder = scratch();
    const auto runtime = folder / "runtime";
    std::filesystem::create_directories(runtime);
    const std::string path = runtime / "browser.sock";
    UnixBrowserLink link(path);
    ASSERT_TRUE(link.listening()) << link.error();
    test::StalledMount stalled(runtime);
    if (!stalled.mounted()) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    }
    bool first = true;
    bool second = true;
    stalled.guarding(kPatience, [&] {
        first = link.keepServed();
        second = link.keepServed();
    });
    EXPECT_TRUE(stalled.mounted()) << "the look at the socket's path held its caller";
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    // Once the mount is cut the held look lands; a browser starts its host again when one
    // ends, and one started then reaches the link.
    stalled.cut();
    bool reached = false;
    for (const auto deadline = Clock::now() + kPatience; !reached && Clock::now() < deadline;) {
        link.keepServed();
        Host host(path);
        host.write(*TP::frame(hello, TP::maxFromBrowser));
        reached = has(events(link, 2s, [](const auto& all) { return has(all, BrowserLinkEvent::Kind::message); }),
                      BrowserLinkEvent::Kind::message);
    }
    EXPECT_TRUE(reached);
    std::filesystem::remove_all(folder);
}

TEST(BrowserHost, BrokenFramesEndTheHostBeforeAnythingIsHeld) {
    struct Case {
        const char* name;
        std::string bytes;
        bool closes;
    };
    const Case cases[] = {
        {"a length of 0", header(0), false},
        {"one byte over 1 MiB", header(TP::maxFromBrowser + 1) + std::string(64 * 1024, 'x'), false},
        {"a 4 GB length", header(0xFFFFFFFF) + std::string(64 * 1024, 'x'), false},
        {"a frame cut short by the end of stdin", header(100) + "{\"tabs\"", true},
    };
    const auto folder = scratch();
    UnixBrowserLink link(folder / "browser.sock");
    for (const Case& c : cases) {
        Host host(link.path());
        host.write(*TP::frame(hello, TP::maxFromBrowser));
        host.write(c.bytes);
        if (c.closes) {
            host.closeInput();
        }
        const Host::End end = host.wait(kPatience);
        EXPECT_EQ(end.status, 1) << c.name;
        EXPECT_LT(end.peakKilobytes, 128 * 1024) << c.name;
        // The good frame before it was relayed.
        auto seen = events(link, kPatience, [](const auto& all) { return has(all, BrowserLinkEvent::Kind::closed); });
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& one) { return one.payload == hello; }))
            << c.name;
    }
    std::filesystem::remove_all(folder);
}

TEST(BrowserHost, WaitsForTheApplicationWithoutHoldingWhatTheBrowserSends) {
    const auto folder = scratch();
    const std::string path = folder / "browser.sock";
    Host host(path);
    const std::string big = R"({"tabs":{"windows":[{"tab":1,"url":")" + std::string(900 * 1024, 'a') + "\"}]}}";
    for (int i = 0; i < 40; ++i) {
        host.write(*TP::frame(big, TP::maxFromBrowser));
    }
    // The application starts: the host connects within a second or so and relays again.
    UnixBrowserLink link(path);
    auto seen = events(link, kPatience, [](const auto& all) { return has(all, BrowserLinkEvent::Kind::connected); });
    ASSERT_TRUE(has(seen, BrowserLinkEvent::Kind::connected));
    host.write(*TP::frame(hello, TP::maxFromBrowser));
    seen = events(link, kPatience, [](const auto& all) { return has(all, BrowserLinkEvent::Kind::message); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].payload, hello);
    host.closeInput();
    const Host::End end = host.wait(kPatience);
    EXPECT_EQ(end.status, 0);
    EXPECT_LT(end.peakKilobytes, 128 * 1024);
    std::filesystem::remove_all(folder);
}

TEST(BrowserHost, TheApplicationDropsAPeerThatSendsABrokenFrame) {
    const auto folder = scratch();
    UnixBrowserLink link(folder / "browser.sock");
    const int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, link.path().c_str());
    ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string bytes = *TP::frame(hello, TP::maxFromBrowser) + header(0xFFFFFFFF) + "xxxx";
    ASSERT_EQ(send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    auto seen = events(link, kPatience, [](const auto& all) { return has(all, BrowserLinkEvent::Kind::closed); });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].payload, hello);
    EXPECT_EQ(seen[2].kind, BrowserLinkEvent::Kind::closed);
    char byte = 0;
    EXPECT_EQ(recv(peer, &byte, 1, 0), 0);  // closed by the application
    close(peer);
    std::filesystem::remove_all(folder);
}

// Runs `work` in a child process under another uid; returns its exit status.
int asOtherUser(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(setgid(65534) == 0 && setuid(65534) == 0 ? work() : 99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BrowserHost, PeersOfAnotherUserAreRefusedBothWays) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    const auto folder = scratch();
    std::filesystem::permissions(folder, std::filesystem::perms::all);

    // Another user's process connecting to the application.
    UnixBrowserLink link(folder / "browser.sock");
    std::filesystem::permissions(link.path(), std::filesystem::perms::all);
    const std::string path = link.path();
    const int connected = asOtherUser([&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return 1;
        }
        const std::string bytes = *TP::frame(hello, TP::maxFromBrowser);
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()) ? 0 : 2;
    });
    EXPECT_EQ(connected, 0);
    EXPECT_TRUE(events(link, 500ms, [](const auto&) { return false; }).empty());
    EXPECT_EQ(link.refusedPeers(), 1);

    // The host refuses an "application" of another user listening where it connects.
    const std::string foreign = folder / "foreign.sock";
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t listener = fork();
    if (listener == 0) {
        close(report[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(99);
        }
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, foreign.c_str());
        umask(0);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
            _exit(98);
        }
        [[maybe_unused]] auto ready = write(report[1], "r", 1);
        std::int64_t received = 0;
        const auto deadline = Clock::now() + 2500ms;
        while (Clock::now() < deadline) {
            pollfd wait{fd, POLLIN, 0};
            if (poll(&wait, 1, 50) == 1) {
                const int peer = accept(fd, nullptr, nullptr);
                char buffer[4096];
                for (ssize_t count; (count = read(peer, buffer, sizeof buffer)) > 0;) {
                    received += count;
                }
                close(peer);
            }
        }
        [[maybe_unused]] auto sent = write(report[1], &received, sizeof received);
        _exit(0);
    }
    close(report[1]);
    char ready = 0;
    ASSERT_EQ(read(report[0], &ready, 1), 1);
    Host host(foreign);
    for (int i = 0; i < 10; ++i) {
        host.write(*TP::frame(hello, TP::maxFromBrowser));
        std::this_thread::sleep_for(150ms);
    }
    std::int64_t received = -1;
    ASSERT_EQ(read(report[0], &received, sizeof received), static_cast<ssize_t>(sizeof received));
    EXPECT_EQ(received, 0);
    host.closeInput();
    EXPECT_EQ(host.wait(kPatience).status, 0);
    waitpid(listener, nullptr, 0);
    close(report[0]);
    std::filesystem::remove_all(folder);
}

}  // namespace relaytest
}  // namespace
}  // namespace kestrova

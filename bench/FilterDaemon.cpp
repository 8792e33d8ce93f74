// What the web-filter daemon costs a new connection, and what it holds at rest.
//
// DecideFirstPacket: the daemon's own work on a new flow's first data packet (parse the
// packet and the ClientHello, decide, let it go) and on the server's acknowledgement that
// settles it, in process.
// FirstData (root only): a new TCP connection on loopback, its first bytes and the server's
// first byte back, in a network namespace of this process's own: /0 without any filter, /2
// with the daemon's firewall rules and a trivial program on the queue that accepts every
// packet with the allowed mark, /1 with the real daemon. The second argument is the port:
// 443 sends a ClientHello, 2222 an SSH greeting (neither TLS nor HTTP: what any other port
// costs). /1 - /0 is mostly the queue's round trip through user space, which any program on
// the queue pays; /1 against /2 is what the daemon's own work adds, including reading the
// copies of the server's answers that settle an allowed flow (the answers themselves are
// never held). The daemon and the trivial program run at the
// real-time priority the unit gives the daemon; KESTROVA_BENCH_NORMAL_SCHEDULING=1 runs them
// as ordinary. Counters give the time the packet thread ran per connection (the kernel's
// work on the packets it lets go included), and the daemon's resident memory at rest (after
// start and rules), after the run, with 8000 connections holding half a ClientHello each, and
// with 2000 holding 60 kB of an unended HTTP head.
// FirstDataSideBySide (root only) gives that ratio as it should be read: the daemon and the
// trivial program are up at once, each in a namespace of its own, on the same CPUs, and the
// connections alternate between them. On a virtual machine, separate runs of /1 and /2 move
// by a tenth from one round to the next, more than the daemon's own work.
// FirstDataUnderLinkFlood (root only): FirstData/1 while the link is quiet and while six
// other programs of the configured user connect to it in a loop (the daemon refuses them);
// the flooded round trip should stay within twice the quiet one.
// LinkLandsUnderJam (root only): how long the application's hello and its rules take to be
// answered while 8 other programs of 500 threads each hold blocking connects on the link;
// each should land within 5 s.
#include "filter/FilterDaemon.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "core/filter/FilterConfigurationMessage.h"
#include "core/filter/FilterProtocol.h"
#include "filter/Command.h"
#include "filter/Firewall.h"
#include "filter/PacketQueue.h"
#include "foundation/RetryWait.h"
#include "platform/linux/FilterSocket.h"

extern char** environ;

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes clientHello() {
    std::ifstream file(std::string(KESTROVA_FILTER_FIXTURES) + "/curl-openssl.bin",
                       std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

Bytes ipv4Segment(std::uint16_t sourcePort, const Bytes& payload) {
    Bytes packet(52, 0);
    packet[0] = 0x45;
    const auto total = static_cast<std::uint16_t>(52 + payload.size());
    packet[2] = static_cast<std::uint8_t>(total >> 8);
    packet[3] = static_cast<std::uint8_t>(total);
    packet[9] = IPPROTO_TCP;
    inet_pton(AF_INET, "10.0.0.1", packet.data() + 12);
    inet_pton(AF_INET, "10.0.0.2", packet.data() + 16);
    packet[20] = static_cast<std::uint8_t>(sourcePort >> 8);
    packet[21] = static_cast<std::uint8_t>(sourcePort);
    packet[23] = 443 & 0xFF;
    packet[22] = 443 >> 8;
    packet[32] = 8 << 4;
    packet[33] = 0x18;
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// The server's acknowledgement of the first `acknowledged` bytes of the client's stream.
Bytes ipv4Acknowledgement(std::uint16_t clientPort, std::uint32_t acknowledged) {
    Bytes packet = ipv4Segment(clientPort, {});
    std::swap_ranges(packet.begin() + 12, packet.begin() + 16, packet.begin() + 16);
    std::swap_ranges(packet.begin() + 20, packet.begin() + 22, packet.begin() + 22);
    for (int i = 0; i < 4; ++i) {
        packet[28 + i] = static_cast<std::uint8_t>(acknowledged >> (24 - 8 * i));
    }
    packet[33] = 0x10;
    return packet;
}

void DecideFirstPacket(benchmark::State& state) {
    const Date now = Date::fromSeconds(1'800'000'000);
    std::size_t accepted = 0;
    FilterDaemon daemon(FilterDaemon::Ports{
        [&accepted](std::uint32_t, std::optional<std::uint32_t>) { ++accepted; },
        [now] { return now; }, nullptr, [](const FilterReport&) {}, [](const std::string&) {},
        [](const FlowKey&, std::uint32_t) {}});
    std::vector<std::string> hosts;
    for (int i = 0; i < 200; ++i) {
        hosts.push_back("site" + std::to_string(i) + ".example.org");
    }
    daemon.applyRules({hosts, now.adding(3600), 1});
    std::vector<Bytes> packets;
    std::vector<Bytes> acknowledgements;
    const Bytes hello = clientHello();
    for (int port = 0; port < 4096; ++port) {
        const auto client = static_cast<std::uint16_t>(20000 + port);
        packets.push_back(ipv4Segment(client, hello));
        acknowledgements.push_back(
            ipv4Acknowledgement(client, static_cast<std::uint32_t>(hello.size())));
    }
    auto at = FilterDaemon::Clock::time_point{};
    std::uint32_t id = 0;
    for (auto _ : state) {
        ++id;
        daemon.handle(id, 0, 1000, packets[id % packets.size()], at);
        // The server's answer settles the allowed flow.
        daemon.handleInbound(acknowledgements[id % packets.size()], at);
        if (id % packets.size() == 0) {
            at += std::chrono::hours(1);
            daemon.expire(at);  // forget the decided flows, as the timer does
        }
    }
    benchmark::DoNotOptimize(accepted);
}
BENCHMARK(DecideFirstPacket);

// Connections holding an unended 60 kB HTTP head at once.
constexpr std::size_t heldHeads = 2000;

// A server on `address`:`port` that answers one byte to each connection's first bytes.
void serve(std::uint16_t port, std::string& error, in_addr_t address = INADDR_LOOPBACK) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(port);
    bound.sin_addr.s_addr = htonl(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        listen(listener, 4096) != 0) {
        error = "cannot listen on " + std::to_string(port);
        return;
    }
    // Port 80 takes connections and never reads them, so the heads sent there stay held. A
    // listener that never accepted would fill its backlog with the connections of earlier runs
    // (closed ones stay there until taken), so it keeps only the newest open.
    if (port == 80) {
        std::thread([fd = listener] {
            std::deque<int> kept;
            for (;;) {
                const int client = accept(fd, nullptr, nullptr);
                if (client < 0) {
                    return;
                }
                kept.push_back(client);
                if (kept.size() > heldHeads) {
                    close(kept.front());
                    kept.pop_front();
                }
            }
        }).detach();
        return;
    }
    std::thread([fd = listener] {
        for (;;) {
            const int client = accept(fd, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            char buffer[4096];
            if (recv(client, buffer, sizeof buffer, 0) > 0) {
                send(client, "x", 1, MSG_NOSIGNAL);
            }
            close(client);
        }
    }).detach();
}

// A private network namespace with servers on 127.0.0.1: 443 and 2222 answer one byte, 80
// holds what it is sent.
struct Loopback {
    bool ready = false;
    std::string error;

    Loopback() {
        if (geteuid() != 0) {
            error = "needs root (a network namespace and firewall rules)";
            return;
        }
        if (unshare(CLONE_NEWNET) != 0 ||
            !runCommand({"ip", "link", "set", "lo", "up"}).succeeded()) {
            error = "cannot make a network namespace";
            return;
        }
        for (const std::uint16_t port : {80, 443, 2222}) {
            serve(port, error);
        }
        if (!error.empty()) {
            return;
        }
        ready = true;
    }
};

Loopback& loopback() {
    static Loopback instance;
    return instance;
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Time the process's first thread (the packet thread) has run.
double onCpuMicroseconds(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    schedstat >> nanoseconds;
    return nanoseconds / 1000;
}

// Starts a program with both its output streams in the file `log`; -1 when it cannot.
pid_t spawnLogged(std::vector<std::string> arguments, const fs::path& log) {
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The real daemon, admitting this program as its application.
struct Daemon {
    pid_t pid = -1;
    FirewallBackend backend = FirewallBackend::iptables;
    fs::path folder = fs::temp_directory_path() / ("kestrova-bench-" + std::to_string(getpid()));

    bool start(std::string& error) {
        fs::create_directories(folder);
        const std::string self = fs::read_symlink("/proc/self/exe");
        const std::string log = (folder / "daemon.log").string();
        std::vector<std::string> arguments{KESTROVA_FILTER_PROGRAM,
                                           "--queue",
                                           "7399",
                                           "--socket",
                                           socket().string(),
                                           "--state",
                                           (folder / "state").string(),
                                           "--uid",
                                           "0",
                                           "--backend",
                                           backend == FirewallBackend::nftables ? "nftables"
                                                                                : "iptables",
                                           "--app",
                                           self};
        pid = spawnLogged(std::move(arguments), log);
        if (pid < 0) {
            error = "cannot start " KESTROVA_FILTER_PROGRAM;
            return false;
        }
        // As its service unit runs it (CPUSchedulingPolicy=fifo), unless told otherwise.
        if (getenv("KESTROVA_BENCH_NORMAL_SCHEDULING") == nullptr) {
            const sched_param priority{1};
            sched_setscheduler(pid, SCHED_FIFO, &priority);
        }
        for (int i = 0; i < 200; ++i) {
            std::ifstream text(log);
            const std::string content{std::istreambuf_iterator<char>(text), {}};
            if (content.find("filter started") != std::string::npos) {
                return publish(error);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        error = "the daemon did not start";
        return false;
    }

    fs::path socket() const { return folder / "link.sock"; }

    // Rules that block other hosts, so every ClientHello is read; each publication names a
    // higher `version`, as the daemon takes no older one.
    static std::string rulesFrame(std::int64_t version) {
        std::vector<std::string> hosts;
        for (int i = 0; i < 200; ++i) {
            hosts.push_back("site" + std::to_string(i) + ".example.org");
        }
        const double now = static_cast<double>(time(nullptr));
        const FilterRules rules{hosts, Date::fromSeconds(now + 3600), version};
        return *FilterProtocol::frame(
            FilterConfigurationMessage::payload(FilterConfigurationMessage::SetRules{rules}));
    }

    bool publish(std::string& error) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket().c_str());
        const auto frame = rulesFrame(1);
        char answer[256];
        const bool sent =
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            send(fd, frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size()) &&
            recv(fd, answer, sizeof answer, 0) > 4;
        close(fd);
        if (!sent) {
            error = "the daemon did not take the rules";
        }
        return sent;
    }

    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        fs::remove_all(folder);
    }
};

int connectTo(std::uint16_t port, in_addr_t to = INADDR_LOOPBACK) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const linger reset{1, 0};  // no TIME_WAIT pile-up over thousands of connections
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    // A listener that stops taking connections gives up a count, never hangs the run.
    const timeval patience{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(to);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void connectAndSend(const Bytes& hello, std::uint16_t port, in_addr_t to = INADDR_LOOPBACK) {
    const int fd = connectTo(port, to);
    char answer;
    if (fd < 0 || send(fd, hello.data(), hello.size(), 0) != static_cast<ssize_t>(hello.size()) ||
        recv(fd, &answer, 1, 0) != 1) {
        close(fd);
        throw std::runtime_error("connection failed");
    }
    close(fd);
}

// Accepts every queued packet with the allowed mark, and does nothing else: a process of its
// own, as the daemon is.
struct TrivialProgram {
    pid_t pid = -1;

    bool start(std::string& error) {
        int ready[2];
        if (pipe(ready) != 0) {
            error = "pipe";
            return false;
        }
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            PacketQueue queue;
            std::string failure;
            const char answer = queue.open(7399, failure) ? '1' : '0';
            [[maybe_unused]] const auto written = write(ready[1], &answer, 1);
            pollfd waiting{queue.fd(), POLLIN, 0};
            for (;;) {
                if (poll(&waiting, 1, -1) > 0) {
                    queue.receive([&queue](const QueuedPacket& packet) {
                        queue.accept(packet.id,
                                     VerdictMark::apply(packet.mark, VerdictMark::allowed));
                    });
                }
            }
        }
        close(ready[1]);
        char answer = '0';
        const bool opened = pid > 0 && read(ready[0], &answer, 1) == 1 && answer == '1';
        close(ready[0]);
        if (!opened) {
            error = "the trivial program could not open the queue";
            return false;
        }
        if (getenv("KESTROVA_BENCH_NORMAL_SCHEDULING") == nullptr) {
            const sched_param priority{1};
            sched_setscheduler(pid, SCHED_FIFO, &priority);
        }
        return true;
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
};

// Connections that each sent `bytes` and wait; closed when it goes.
struct Holding {
    std::vector<int> sockets;
    Holding(const Bytes& bytes, std::size_t count, std::uint16_t port) {
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = connectTo(port);
            if (fd < 0) {
                break;
            }
            send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
            sockets.push_back(fd);
        }
    }
    ~Holding() {
        for (const int fd : sockets) {
            close(fd);
        }
    }
};

void FirstData(benchmark::State& state) {
    Loopback& net = loopback();
    if (!net.ready) {
        state.SkipWithError(net.error.c_str());
        return;
    }
    std::string error;
    Firewall rulesAlone(7399);
    // Both on the queue behind the same rules, the ones the daemon would choose.
    Daemon daemon;
    daemon.backend = rulesAlone.detect();
    TrivialProgram trivial;
    if (state.range(0) == 2 &&
        (!rulesAlone.install(daemon.backend, error) || !trivial.start(error))) {
        trivial.stop();
        rulesAlone.remove();
        state.SkipWithError(error.c_str());
        return;
    }
    if (state.range(0) == 1 && !daemon.start(error)) {
        daemon.stop();
        state.SkipWithError(error.c_str());
        return;
    }
    const auto port = static_cast<std::uint16_t>(state.range(1));
    const std::string greeting = "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n";
    const Bytes first = port == 443 ? clientHello() : Bytes(greeting.begin(), greeting.end());
    if (daemon.pid > 0) {
        state.counters["daemon_rss_kB_at_rest"] =
            static_cast<double>(residentKilobytes(daemon.pid));
    }
    const pid_t onQueue = daemon.pid > 0 ? daemon.pid : trivial.pid;
    const double cpuBefore = onCpuMicroseconds(onQueue);
    for (auto _ : state) {
        connectAndSend(first, port);
    }
    if (onQueue > 0) {
        state.counters["queue_thread_cpu_us_per_connection"] =
            (onCpuMicroseconds(onQueue) - cpuBefore) / static_cast<double>(state.iterations());
    }
    if (daemon.pid > 0 && port == 443) {
        state.counters["daemon_rss_kB_after"] = static_cast<double>(residentKilobytes(daemon.pid));
        {
            std::string head = "GET / HTTP/1.1\r\nX-Pad: ";
            head.resize(60 * 1000, 'p');
            const Holding heads(Bytes(head.begin(), head.end()), heldHeads, 80);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            state.counters["held_heads"] = static_cast<double>(heads.sockets.size());
            state.counters["daemon_rss_kB_2000_heads_60kB"] =
                static_cast<double>(residentKilobytes(daemon.pid));
        }
        const Bytes hello = clientHello();
        const Holding crowd(Bytes(hello.begin(), hello.begin() + hello.size() / 2), 8000, 443);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        state.counters["half_open_connections"] = static_cast<double>(crowd.sockets.size());
        state.counters["daemon_rss_kB_8000_undecided"] =
            static_cast<double>(residentKilobytes(daemon.pid));
    }
    daemon.stop();
    trivial.stop();
    rulesAlone.remove();
}
// 0: no filter; 1: the daemon and its rules; 2: its rules with a trivial program on the queue.
BENCHMARK(FirstData)
    ->Args({0, 443})
    ->Args({2, 443})
    ->Args({1, 443})
    ->Args({0, 2222})
    ->Args({2, 2222})
    ->Args({1, 2222})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The calling thread (and what it starts from now on) on the `n`th of the CPUs this process
// was given, counting round when there are fewer.
void pinTo(const cpu_set_t& given, int n) {
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &given)) {
            cpus.push_back(cpu);
        }
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus[static_cast<std::size_t>(n) % cpus.size()], &one);
    sched_setaffinity(0, sizeof one, &one);
}

// Two network namespaces of their own, each with the answering servers on 443 and 2222 of
// every loopback address: one for the daemon, one for the trivial program. Made once; the
// servers live as long as the run.
struct SideBySideNamespaces {
    int trivial = -1;
    int daemon = -1;
    std::string error;

    SideBySideNamespaces() {
        if (geteuid() != 0) {
            error = "needs root (network namespaces and firewall rules)";
            return;
        }
        const int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        daemon = fresh();
        trivial = fresh();
        setns(home, CLONE_NEWNET);
        close(home);
    }

    bool ready() const { return trivial >= 0 && daemon >= 0 && error.empty(); }

private:
    int fresh() {
        if (unshare(CLONE_NEWNET) != 0 ||
            !runCommand({"ip", "link", "set", "lo", "up"}).succeeded()) {
            error = "cannot make a network namespace";
            return -1;
        }
        for (const std::uint16_t port : {443, 2222}) {
            serve(port, error, INADDR_ANY);
        }
        return open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    }
};

SideBySideNamespaces& sideBySideNamespaces() {
    static SideBySideNamespaces instance;
    return instance;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

long pageFaults(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    for (int i = 0; i < 10; ++i) {
        stat >> field;  // minflt is the tenth; the name before it has no spaces here
    }
    return std::stol(field);
}

// The ratio to read, with both programs up at once: each iteration makes one connection through
// the trivial program and one through the daemon, in turn which goes first, so that whatever the
// machine does meanwhile weighs on both alike. The time reported is the daemon's connection; the
// counters give the trivial program's and the ratios (of the means, and of the medians).
// Arguments: the port, and how many loopback addresses the connections go round. Connections
// come first unmeasured until the daemon holds the decided flows of its last two seconds, as a
// daemon at work does. Sixteen addresses keep every four-tuple apart from the ones the daemon
// still remembers, as a client among many servers has it; with one, the run reuses the ports
// of remembered connections. KESTROVA_BENCH_CALIBRATE=1 puts a second trivial program in the
// daemon's place, to show what the bench itself leans (the ratio then reads 1.00).
void FirstDataSideBySide(benchmark::State& state) {
    // Each side's wake-ups cross the same CPUs: the client and the servers share one, the
    // program on the queue has another. Left to the scheduler, where each lands weighs more
    // than the daemon's own work.
    cpu_set_t given;
    sched_getaffinity(0, sizeof given, &given);
    pinTo(given, 0);
    SideBySideNamespaces& spaces = sideBySideNamespaces();
    if (!spaces.ready()) {
        state.SkipWithError(spaces.error.c_str());
        return;
    }
    const int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    std::string error;
    Firewall trivialRules(7399);
    TrivialProgram trivial;
    Firewall calibrationRules(7399);
    TrivialProgram inDaemonsPlace;
    Daemon daemon;
    const bool calibrating = getenv("KESTROVA_BENCH_CALIBRATE") != nullptr;
    pinTo(given, 1);
    setns(spaces.trivial, CLONE_NEWNET);
    daemon.backend = trivialRules.detect();
    bool up = trivialRules.install(daemon.backend, error) && trivial.start(error);
    setns(spaces.daemon, CLONE_NEWNET);
    up = up && (calibrating ? calibrationRules.install(daemon.backend, error) &&
                                  inDaemonsPlace.start(error)
                            : daemon.start(error));
    pinTo(given, 0);
    const auto port = static_cast<std::uint16_t>(state.range(0));
    const auto addresses = static_cast<in_addr_t>(state.range(1));
    const std::string greeting = "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n";
    const Bytes first = port == 443 ? clientHello() : Bytes(greeting.begin(), greeting.end());
    in_addr_t next = 0;
    const auto timed = [&](int space) {
        setns(space, CLONE_NEWNET);
        const in_addr_t to = INADDR_LOOPBACK + next++ / 2 % addresses;
        const auto start = std::chrono::steady_clock::now();
        connectAndSend(first, port, to);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> throughTrivial;
    std::vector<double> throughDaemon;
    long faultsBefore = 0;
    if (up) {
        const auto warm = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        while (std::chrono::steady_clock::now() < warm) {
            timed(spaces.daemon);
            timed(spaces.trivial);
        }
        faultsBefore = daemon.pid > 0 ? pageFaults(daemon.pid) : 0;
        bool trivialFirst = true;
        for (auto _ : state) {
            double trivialSeconds = 0;
            double daemonSeconds = 0;
            if (trivialFirst) {
                trivialSeconds = timed(spaces.trivial);
                daemonSeconds = timed(spaces.daemon);
            } else {
                daemonSeconds = timed(spaces.daemon);
                trivialSeconds = timed(spaces.trivial);
            }
            trivialFirst = !trivialFirst;
            throughTrivial.push_back(trivialSeconds);
            throughDaemon.push_back(daemonSeconds);
            state.SetIterationTime(daemonSeconds);
        }
        if (daemon.pid > 0) {
            state.counters["daemon_page_faults_per_connection"] =
                static_cast<double>(pageFaults(daemon.pid) - faultsBefore) /
                static_cast<double>(state.iterations());
        }
    } else {
        state.SkipWithError(error.c_str());
    }
    daemon.stop();
    inDaemonsPlace.stop();
    calibrationRules.remove();
    trivial.stop();
    setns(spaces.trivial, CLONE_NEWNET);
    trivialRules.remove();
    setns(home, CLONE_NEWNET);
    close(home);
    sched_setaffinity(0, sizeof given, &given);
    if (!throughDaemon.empty()) {
        const auto mean = [](const std::vector<double>& values) {
            double sum = 0;
            for (const double value : values) {
                sum += value;
            }
            return sum / static_cast<double>(values.size());
        };
        state.counters["trivial_us"] = mean(throughTrivial) * 1e6;
        state.counters["ratio_of_means"] = mean(throughDaemon) / mean(throughTrivial);
        state.counters["ratio_of_medians"] = median(throughDaemon) / median(throughTrivial);
    }
}
BENCHMARK(FirstDataSideBySide)
    ->Args({443, 16})
    ->Args({2222, 16})
    ->Args({443, 1})
    ->Iterations(6000)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Other programs of the configured user, which the daemon refuses as peers: Python (not the
// application's executable) running one of the filter test's tricks on the link, until the
// stop file exists.
struct OtherPrograms {
    const Daemon& daemon;
    fs::path stop = daemon.folder / "stop-others";
    pid_t pid = -1;

    bool start(const std::vector<std::string>& trick, std::string& error) {
        fs::remove(stop);
        std::vector<std::string> arguments{"/usr/bin/python3",
                                           KESTROVA_SOURCE_DIR "/tests/filter/tricks.py"};
        arguments.insert(arguments.end(), trick.begin(), trick.end());
        pid = spawnLogged(std::move(arguments), daemon.folder / "others.log");
        if (pid < 0) {
            error = "cannot start /usr/bin/python3";
            return false;
        }
        return true;
    }

    // Waits until `workers` of its processes run, each with at least `threads` threads.
    bool running(std::size_t workers, long threads, std::string& error) const {
        const auto threadsOf = [](const std::string& child) {
            std::ifstream status("/proc/" + child + "/status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.starts_with("Threads:")) {
                    return std::stol(line.substr(8));
                }
            }
            return 0L;
        };
        const auto given = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < given) {
            std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                                   "/children");
            std::size_t ready = 0;
            for (std::string child; children >> child;) {
                ready += threadsOf(child) >= threads ? 1 : 0;
            }
            if (ready >= workers) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        error = "the other programs did not start";
        return false;
    }

    void end() {
        if (pid > 0) {
            std::ofstream{stop};
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~OtherPrograms() { end(); }
};

bool logged(const Daemon& daemon, const std::string& text) {
    std::ifstream log(daemon.folder / "daemon.log");
    const std::string content{std::istreambuf_iterator<char>(log), {}};
    return content.find(text) != std::string::npos;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The daemon up in FirstData's network namespace, or the run skipped saying why not.
bool startedInLoopback(Daemon& daemon, benchmark::State& state) {
    const Loopback& net = loopback();
    std::string error = net.error;
    daemon.backend = Firewall(7399).detect();
    if (net.ready && daemon.start(error)) {
        return true;
    }
    daemon.stop();
    state.SkipWithError(error.c_str());
    return false;
}

// FirstData/1 with the link quiet and with six other programs of the configured user
// connecting to it in a loop, in turns: each iteration is a quiet block, then a flooded one.
// The time reported is the flooded block's median round trip; the counters give the medians
// over all blocks and their ratio.
void FirstDataUnderLinkFlood(benchmark::State& state) {
    Daemon daemon;
    if (!startedInLoopback(daemon, state)) {
        return;
    }
    std::string error;
    const Bytes hello = clientHello();
    const auto timed = [&hello] {
        const auto start = std::chrono::steady_clock::now();
        connectAndSend(hello, 443);
        return seconds(start);
    };
    for (int i = 0; i < 200; ++i) {
        timed();
    }
    constexpr int block = 400;
    std::vector<double> quiet;
    std::vector<double> flooded;
    for (auto _ : state) {
        for (int i = 0; i < block; ++i) {
            quiet.push_back(timed());
        }
        OtherPrograms flood{daemon};
        if (!flood.start({"link-flood", daemon.socket().string(), "600", flood.stop.string()},
                         error) ||
            !flood.running(6, 1, error)) {
            break;
        }
        std::vector<double> times;
        for (int i = 0; i < block; ++i) {
            times.push_back(timed());
        }
        flood.end();
        state.SetIterationTime(median(times));
        flooded.insert(flooded.end(), times.begin(), times.end());
    }
    // Only a flood the daemon turned away is the case measured.
    if (error.empty() && !logged(daemon, "refused a peer")) {
        error = "the daemon refused no peer";
    }
    daemon.stop();
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["quiet_median_us"] = median(quiet) * 1e6;
    state.counters["flooded_median_us"] = median(flooded) * 1e6;
    state.counters["ratio_of_medians"] = median(flooded) / median(quiet);
}
BENCHMARK(FirstDataUnderLinkFlood)
    ->Iterations(6)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Seconds until the daemon answers `frame` as the application sends it, by the application's
// own connect (each waits up to 0.5 s for room in the link's backlog) and its waits before
// trying a busy link again; negative when it never landed within `patience`. `retries`
// counts the tries that found no room or no answer.
double land(const Daemon& daemon, const std::string& frame,
            const std::function<bool(const std::string&)>& answered, std::chrono::seconds patience,
            int& retries) {
    const FilterSocket::DaemonPeer peer{0, KESTROVA_FILTER_PROGRAM};
    const auto start = std::chrono::steady_clock::now();
    RetryWait<std::chrono::milliseconds> retry(std::chrono::milliseconds(100),
                                               std::chrono::seconds(5));
    while (std::chrono::steady_clock::now() - start < patience) {
        std::string error;
        bool gone = false;
        const int fd = FilterSocket::open(daemon.socket(), peer, false, error, gone,
                                          std::chrono::milliseconds(500));
        if (fd < 0) {
            ++retries;
            std::this_thread::sleep_for(retry.failed());
            continue;
        }
        const timeval answerWait{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &answerWait, sizeof answerWait);
        bool landed = false;
        if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(frame.size())) {
            FilterProtocol::FrameDecoder decoder;
            char chunk[4096];
            ssize_t n = 0;
            while (!landed && (n = recv(fd, chunk, sizeof chunk, 0)) > 0) {
                for (const auto& payload :
                     decoder.feed(std::string_view(chunk, static_cast<std::size_t>(n)))) {
                    landed = landed || answered(payload);
                }
            }
        }
        close(fd);
        if (landed) {
            return seconds(start);
        }
        ++retries;
        std::this_thread::sleep_for(retry.failed());
    }
    return -1;
}

// The application's hello and its rules, in turns, while 8 other programs of the configured
// user hold 500 threads each in blocking connects on the link. The time of each iteration is
// how long one took to be answered.
void LinkLandsUnderJam(benchmark::State& state) {
    Daemon daemon;
    if (!startedInLoopback(daemon, state)) {
        return;
    }
    std::string error;
    OtherPrograms jam{daemon};
    if (!jam.start({"link-jam", "8", "500", daemon.socket().string(), jam.stop.string()}, error) ||
        !jam.running(8, 501, error)) {
        jam.end();
        daemon.stop();
        state.SkipWithError(error.c_str());
        return;
    }
    const auto hello = *FilterProtocol::encode(FilterProtocol::Hello{});
    const auto greeted = [](const std::string& payload) {
        const auto message = FilterProtocol::decode(payload);
        return message && *message == FilterProtocol::Message{FilterProtocol::HelloReply{true}};
    };
    const auto stored = [](const std::string& payload) {
        namespace Configuration = FilterConfigurationMessage;
        const auto message = Configuration::decode(payload);
        return message && *message == Configuration::Message{Configuration::RulesReply{true}};
    };
    constexpr auto patience = std::chrono::seconds(30);
    std::vector<double> hellos;
    std::vector<double> rules;
    std::int64_t version = 1;
    int starved = 0;
    int retries = 0;
    for (auto _ : state) {
        const bool greeting = hellos.size() <= rules.size();
        const double took =
            greeting ? land(daemon, hello, greeted, patience, retries)
                     : land(daemon, Daemon::rulesFrame(++version), stored, patience, retries);
        const double counted = took < 0 ? static_cast<double>(patience.count()) : took;
        (greeting ? hellos : rules).push_back(counted);
        starved += took < 0 ? 1 : 0;
        state.SetIterationTime(counted);
    }
    const bool refused = logged(daemon, "refused a peer");
    jam.end();
    daemon.stop();
    if (!refused) {
        state.SkipWithError("the daemon refused no peer");
        return;
    }
    std::vector<double> all = hellos;
    all.insert(all.end(), rules.begin(), rules.end());
    state.counters["min_s"] = *std::min_element(all.begin(), all.end());
    state.counters["median_s"] = median(all);
    state.counters["max_s"] = *std::max_element(all.begin(), all.end());
    state.counters["hello_median_s"] = median(hellos);
    state.counters["rules_median_s"] = median(rules);
    state.counters["not_landed"] = starved;
    state.counters["retries"] = retries;
}
BENCHMARK(LinkLandsUnderJam)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova

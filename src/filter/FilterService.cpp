#include "filter/FilterService.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "core/filter/FilterConfigurationMessage.h"
#include "filter/ConnectionMarks.h"
#include "filter/FilterDaemon.h"
#include "filter/Firewall.h"
#include "filter/IdentityWorker.h"
#include "filter/LinkServer.h"
#include "filter/Mailbox.h"
#include "filter/PacketLog.h"
#include "filter/PacketQueue.h"
#include "filter/ProcessIdentity.h"
#include "filter/RulesStore.h"

namespace kestrova {

namespace {

void log(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

Date wallClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Date::fromSeconds(static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The kernel lets go of a killed predecessor's queue or log group shortly after it died.
template <typename Source>
bool openQueue(Source& source, std::uint16_t number, std::string& error) {
    for (int attempt = 0;; ++attempt) {
        if (source.open(number, error)) {
            return true;
        }
        if (attempt == 30) {
            return false;
        }
        source.close();
        timespec pause{0, 100'000'000};
        nanosleep(&pause, nullptr);
    }
}

// The message link's own thread: however many peers connect, refuse, stall or flood, the
// packet verdicts never wait on them. Ends when `stop` turns readable.
void serveLink(LinkServer& link, Mailbox<FilterProtocol::Blocked>& reports, int stop) {
    // The service may run at a real-time priority for its verdicts; peers must never get
    // the packet thread's share through this thread.
    const sched_param ordinary{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    FileDescriptor poller(epoll_create1(EPOLL_CLOEXEC));
    for (const int fd : {link.fd(), reports.fd(), stop}) {
        epoll_event event{EPOLLIN, {.fd = fd}};
        epoll_ctl(poller.get(), EPOLL_CTL_ADD, fd, &event);
    }
    std::array<epoll_event, 4> events{};
    for (;;) {
        const int count = epoll_wait(poller.get(), events.data(), events.size(), link.timeout());
        for (int i = 0; i < count; ++i) {
            if (events[static_cast<std::size_t>(i)].data.fd == stop) {
                return;
            }
        }
        link.process();
        for (const auto& report : reports.take()) {
            link.broadcast(report);
        }
    }
}

}  // namespace

// The packet path (queue, daemon) runs on the service's thread and the message link on its
// own; rules cross from the link to the daemon and reports back through a mailbox each.
struct FilterService::Parts {
    explicit Parts(const Options& options)
        : firewall(options.queue),
          store(options.state),
          daemon(FilterDaemon::Ports{
              [this](std::uint32_t id, std::optional<std::uint32_t> mark) {
                  // Ids are the queue's own: the daemon answers each packet as it is handled.
                  (handling == &datagrams ? datagrams : queue).accept(id, mark);
              },
              wallClock,
              [this](const FilterDaemon::Identification& question) { identity.ask(question); },
              [this](const FilterReport& report) {
                  reports.post(FilterProtocol::Blocked{report.host, report.app});
              },
              log,
              // Written together once the packets at hand are answered (see run()), so no
              // verdict waits on the kernel's conntrack work.
              [this](const FlowKey& key, std::uint32_t verdict) { marks.add(key, verdict); },
              [this](const FlowKey& key) -> std::optional<std::uint32_t> {
                  if (!queue.namesConnections()) {
                      return marks.markOf(key);
                  }
                  return std::nullopt;
              }}),
          link(
              PeerPolicy{options.uid, options.application},
              [this](const std::string& payload) { return answer(payload); }, log) {}

    // On the link's thread: once the service runs, the store is the link's alone.
    std::optional<std::string> answer(const std::string& payload) {
        namespace Configuration = FilterConfigurationMessage;
        const auto message = Configuration::decode(payload);
        if (!message) {
            return std::nullopt;
        }
        if (const auto* set = std::get_if<Configuration::SetRules>(&*message)) {
            // Each publication counts up from the stored one: an older one never comes back.
            if (!set->rules) {
                log("rules refused: not a rules document");
                return Configuration::payload(Configuration::RulesReply{false});
            }
            if (const auto refusal = set->rules->refusal()) {
                log("rules v" + std::to_string(set->rules->version) + " refused: " + *refusal);
                return Configuration::payload(Configuration::RulesReply{false});
            }
            if (const auto refusal = set->rules->refusalAfter(store.load())) {
                log("rules v" + std::to_string(set->rules->version) + " refused: " + *refusal);
                return Configuration::payload(Configuration::RulesReply{false});
            }
            std::string error;
            const bool stored = store.save(*set->rules, error);
            if (!error.empty()) {
                log("storing the rules failed: " + error);
            }
            if (stored) {
                rules.post(*set->rules);
            }
            return Configuration::payload(Configuration::RulesReply{stored});
        }
        if (std::holds_alternative<Configuration::ReadRules>(*message)) {
            return Configuration::payload(Configuration::StoredRules{store.load()});
        }
        return std::nullopt;
    }

    PacketQueue queue;
    PacketQueue datagrams;           // UDP 443, so that a flood of it never costs a TCP verdict
    PacketQueue* handling = &queue;  // the queue whose packet the daemon has at hand
    PacketLog acknowledgements;      // copies of the server's packets of flows to be confirmed
    Firewall firewall;
    RulesStore store;
    IdentityWorker identity;
    ConnectionMarks marks;
    // Only the newest rules matter; reports beyond the backlog are let go, never waited for.
    Mailbox<FilterRules> rules{1};
    Mailbox<FilterProtocol::Blocked> reports{1024};
    FilterDaemon daemon;
    LinkServer link;
};

FilterService::FilterService(Options options)
    : options_(std::move(options)), parts_(std::make_unique<Parts>(options_)) {}

FilterService::~FilterService() = default;

int FilterService::run(std::string& error) {
    Parts& parts = *parts_;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    FileDescriptor signalFd(signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC));
    FileDescriptor timer(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    const itimerspec interval{{0, 250'000'000}, {0, 250'000'000}};
    timerfd_settime(timer.get(), 0, &interval, nullptr);

    parts.daemon.applyRules(parts.store.load().value_or(FilterRules::empty()));
    // The conntrack link first: the queues and the log group name each packet's entry
    // through it.
    if (!parts.marks.open(error) || !openQueue(parts.queue, options_.queue, error) ||
        !openQueue(parts.datagrams,
                   static_cast<std::uint16_t>(FirewallRules::datagramQueue(options_.queue)),
                   error) ||
        !openQueue(parts.acknowledgements,
                   static_cast<std::uint16_t>(FirewallRules::acknowledgementGroup(options_.queue)),
                   error) ||
        // Nobody but root may reach a socket no user is configured for.
        !parts.link.listen(options_.socket, options_.uid.value_or(0), error)) {
        return 1;
    }
    const FirewallBackend backend =
        options_.backend ? (*options_.backend == "nftables" ? FirewallBackend::nftables
                                                            : FirewallBackend::iptables)
                         : parts.firewall.detect();
    if (!parts.firewall.install(backend, error)) {
        return 1;
    }
    log("filter started");
    log(std::string("firewall: ") +
        (backend == FirewallBackend::nftables ? "nftables" : "iptables") + ", queue " +
        std::to_string(options_.queue));

    FileDescriptor stopLink(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    std::thread linkThread(serveLink, std::ref(parts.link), std::ref(parts.reports),
                           stopLink.get());
    FileDescriptor poller(epoll_create1(EPOLL_CLOEXEC));
    for (const int fd : {parts.queue.fd(), parts.datagrams.fd(), parts.acknowledgements.fd(),
                         parts.rules.fd(), signalFd.get(), timer.get(), parts.identity.fd()}) {
        epoll_event event{EPOLLIN, {.fd = fd}};
        epoll_ctl(poller.get(), EPOLL_CTL_ADD, fd, &event);
    }
    int stopSignal = 0;
    std::array<epoll_event, 8> events{};
    while (stopSignal == 0) {
        const int count = epoll_wait(poller.get(), events.data(), events.size(), -1);
        for (int i = 0; i < count; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == parts.queue.fd() || fd == parts.datagrams.fd()) {
                PacketQueue& queue = fd == parts.queue.fd() ? parts.queue : parts.datagrams;
                parts.handling = &queue;
                queue.receive([&parts](const QueuedPacket& packet) {
                    parts.daemon.handle(packet.id, packet.mark, packet.uid, packet.bytes,
                                        FilterDaemon::Clock::now(), packet.connection);
                });
                parts.handling = &parts.queue;
            } else if (fd == parts.acknowledgements.fd()) {
                parts.acknowledgements.receive(
                    [&parts](std::span<const std::uint8_t> bytes, const ConnectionEntry& entry) {
                        parts.daemon.handleInbound(bytes, FilterDaemon::Clock::now(), entry);
                    });
            } else if (fd == parts.rules.fd()) {
                for (const auto& rules : parts.rules.take()) {
                    parts.daemon.applyRules(rules);
                }
            } else if (fd == parts.identity.fd()) {
                parts.identity.take([&parts](std::uint64_t flow, const std::string& app) {
                    parts.daemon.identified(flow, app);
                });
            } else if (fd == timer.get()) {
                std::uint64_t expirations = 0;
                [[maybe_unused]] auto ignored = read(timer.get(), &expirations, sizeof expirations);
                parts.daemon.expire(FilterDaemon::Clock::now());
                parts.marks.discardAnswers();
            } else if (fd == signalFd.get()) {
                signalfd_siginfo info{};
                if (read(signalFd.get(), &info, sizeof info) == sizeof info) {
                    stopSignal = static_cast<int>(info.ssi_signo);
                }
            }
        }
        parts.marks.flush();
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(stopLink.get(), &one, sizeof one);
    linkThread.join();
    // Rules first, so nothing new is queued while the held packets go.
    parts.firewall.remove();
    parts.daemon.stop();
    log("filter stopped: " + std::to_string(stopSignal));
    return 0;
}

}  // namespace kestrova

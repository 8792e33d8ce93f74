/*
 * Runs the listening Unix socket and its connections from one epoll instance, which the owner
 * polls through fd() and timeout(). process() takes connections while there is accept credit,
 * checks who is behind each, and feeds the bytes of admitted peers to their frame decoders; whole
 * payloads are answered through send(), which queues bytes in the peer's pending buffer and
 * flushes what the socket takes. drop() erases a peer from the shared map, and send(), flush() and
 * read() can all end in it, so callers look the peer up again before touching it. listen() has to
 * succeed before process() is of use.
 */
#include "filter/LinkServer.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "core/filter/FilterConfigurationMessage.h"

namespace kestrova {

namespace {

constexpr std::size_t readChunk = 16 * 1024;
// Bytes read from one peer per turn, so one busy peer cannot starve the others.
constexpr std::size_t readBudget = 256 * 1024;

// Rounds up, so 1500 ms reads "2 s" and a time above zero never reads "0 s".
std::string inSeconds(LinkServer::Clock::duration duration) {
    return std::to_string(std::chrono::ceil<std::chrono::seconds>(duration).count()) + " s";
}

bool socketAddress(const std::filesystem::path& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, because strcpy also writes the closing zero byte.
    if (path.native().size() >= sizeof address.sun_path) {
        return false;
    }
    std::strcpy(address.sun_path, path.c_str());
    return true;
}

// Binds and listens at `path`, the file `owner`'s with mode 0600 from the moment it is
// there: it is made in a fresh folder only its maker can enter and then moved into place,
// which also replaces a previous run's socket in one step.
bool bindOwned(int socket, const std::filesystem::path& path, uid_t owner, std::string& error) {
    // The folder sits beside `path` so that rename() stays within one file system, where it is
    // atomic.
    std::string folder = (path.parent_path() / ".linkXXXXXX").string();
    const auto inside = [&folder] { return std::filesystem::path(folder) / "s"; };
    sockaddr_un address{};
    // Both lengths are checked before anything is created. The template serves for the second
    // check because mkdtemp swaps its six X for as many characters.
    if (!socketAddress(path, address) || !socketAddress(inside(), address)) {
        error = path.string() + ": path too long for a socket";
        return false;
    }
    if (mkdtemp(folder.data()) == nullptr) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    socketAddress(inside(), address);  // the folder's name is known now
    // The order matters: mode, owner and listening are settled before rename() makes the socket
    // visible, so a client that finds `path` can connect at once. A gid of -1 leaves the group as
    // it is.
    const bool bound = bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       chmod(inside().c_str(), 0600) == 0 &&
                       chown(inside().c_str(), owner, static_cast<gid_t>(-1)) == 0 &&
                       ::listen(socket, LinkServer::backlog) == 0 && rename(inside().c_str(), path.c_str()) == 0;
    if (!bound) {
        // The text is built before the clean-up calls, which may overwrite errno.
        error = path.string() + ": " + std::strerror(errno);
        unlink(inside().c_str());
    }
    rmdir(folder.c_str());
    return bound;
}

}  // namespace

LinkServer::Settings LinkServer::defaults() {
    return {std::chrono::seconds(5), std::chrono::seconds(10), Clock::now};
}

// The throttles read settings_, not the moved-from parameter, so settings_ must stay declared
// before them in the class.
LinkServer::LinkServer(PeerPolicy policy, Handler handler, Log log, Settings settings)
    : policy_(std::move(policy)),
      handler_(std::move(handler)),
      log_(std::move(log)),
      settings_(std::move(settings)),
      refusals_("refused a peer", settings_.logInterval),
      drops_("dropped a peer", settings_.logInterval) {}

// Closes the peers directly instead of through drop(), which would log and would erase from the
// map under this loop.
LinkServer::~LinkServer() {
    for (const auto& [fd, peer] : peers_) {
        close(fd);
    }
    if (listener_ >= 0) {
        close(listener_);
        unlink(path_.c_str());
    }
    if (epoll_ >= 0) {
        close(epoll_);
    }
}

bool LinkServer::listen(const std::filesystem::path& path, uid_t owner, std::string& error) {
    path_ = path;
    std::error_code ignored;
    // A failure here needs no report of its own: without the folder, mkdtemp in bindOwned() fails
    // and its error is passed on.
    std::filesystem::create_directories(path.parent_path(), ignored);
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (epoll_ < 0 || listener_ < 0 || !bindOwned(listener_, path, owner, error)) {
        // bindOwned() fills in its own error, so an empty one means epoll_create1 or socket failed
        // and errno tells why. `error` must therefore come in empty.
        if (error.empty()) {
            error = path.string() + ": " + std::strerror(errno);
        }
        return false;
    }
    epoll_event event{EPOLLIN, {.fd = listener_}};
    epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event);
    return true;
}

void LinkServer::process() {
    refill();
    // A resting listener is watched again once one accept is paid for; doing it before epoll_wait
    // lets this same turn take the waiting connections.
    if (!listening_ && acceptCredit_ >= acceptInterval()) {
        listenFor(true);
    }
    std::array<epoll_event, 32> events{};
    const int count = epoll_wait(epoll_, events.data(), events.size(), 0);
    for (int i = 0; i < count; ++i) {
        const int fd = events[static_cast<std::size_t>(i)].data.fd;
        const auto flags = events[static_cast<std::size_t>(i)].events;
        if (fd == listener_) {
            acceptAll();
            continue;
        }
        // An earlier event of this batch may have dropped the peer, for instance to make room for
        // a newer one.
        if (!peers_.contains(fd)) {
            continue;
        }
        if (flags & EPOLLOUT) {
            flush(fd);
        }
        // flush() may just have dropped the peer, hence the second look. Hang-ups and errors go to
        // read() as well, where recv() reports them and the peer is dropped.
        if (peers_.contains(fd) && (flags & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
            read(fd);
        }
    }
    expire();
}

int LinkServer::timeout() const {
    std::optional<Clock::time_point> next;
    const auto consider = [&next](std::optional<Clock::time_point> due) {
        if (due && (!next || *due < *next)) {
            next = due;
        }
    };
    for (const auto& [fd, peer] : peers_) {
        consider(deadline(peer));
    }
    consider(refusals_.due());
    consider(drops_.due());
    // Wakes the owner when the missing credit has grown back: with 0.4 ms of the 1 ms an accept
    // costs, that is 0.6 ms after the last refill.
    if (!listening_ && creditSince_) {
        consider(*creditSince_ + (acceptInterval() - acceptCredit_));
    }
    if (!next) {
        return -1;
    }
    // Rounded up, since waking a fraction early would find nothing due and make the owner spin. An
    // overdue time is clamped to 0, as a negative value would read as "nothing due".
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - settings_.now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX));
}

// Credit is kept as time: each elapsed millisecond buys one accept, and the cap of 32 ms keeps a
// long quiet spell from buying more than 32 at once. The first call only starts the clock.
void LinkServer::refill() {
    const auto now = settings_.now();
    if (creditSince_) {
        acceptCredit_ = std::min(acceptCredit_ + (now - *creditSince_), fullCredit());
    }
    creditSince_ = now;
}

void LinkServer::acceptAll() {
    for (std::size_t turn = 0; turn < acceptsPerTurn; ++turn) {
        refill();
        // Checked before accept4, so that without credit the connection stays in the kernel's
        // queue rather than being taken and closed.
        if (acceptCredit_ < acceptInterval()) {
            listenFor(false);
            return;
        }
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        const auto pid = peerPid(fd);
        // A remembered pid is turned away before the credit is charged and before the full check,
        // which keeps repeated attempts cheap.
        if (const auto why = pid ? refused_.refused(*pid, settings_.now()) : std::nullopt) {
            note(refusals_, "refused a peer (pid " + std::to_string(*pid) + "): " + *why);
            close(fd);
            continue;
        }
        acceptCredit_ -= acceptInterval();
        check(fd);
    }
}

void LinkServer::check(int fd) {
    const auto peer = peerIdentity(fd);
    // Stands when peerIdentity() yields nothing; otherwise admits() gets the string to put its own
    // reason in.
    std::string reason = "its identity cannot be read";
    if (peer && admits(policy_, *peer, reason)) {
        admit(fd);
        return;
    }
    note(refusals_, "refused a peer" + (peer ? " (pid " + std::to_string(peer->pid) + ")" : "") +
                        ": " + reason);
    // Must come before close(fd), because the pidfd is obtained through the connection. Without a
    // pidfd the refusal is not remembered and the next attempt gets the full check.
    if (peer) {
        if (const int pidfd = peerPidfd(fd); pidfd >= 0) {
            refused_.remember(peer->pid, pidfd, reason, settings_.now());
        }
    }
    close(fd);
}

void LinkServer::listenFor(bool connections) {
    // With no events asked for, waiting connections stop making the epoll descriptor readable;
    // otherwise the owner would wake again and again while the listener rests.
    epoll_event event{connections ? static_cast<std::uint32_t>(EPOLLIN) : 0u, {.fd = listener_}};
    epoll_ctl(epoll_, EPOLL_CTL_MOD, listener_, &event);
    listening_ = connections;
}

void LinkServer::admit(int fd) {
    if (peers_.size() >= maxPeers) {
        // The application's newest connection is the one it waits on; its oldest is most
        // likely one it has left behind.
        const auto oldest = std::min_element(
            peers_.begin(), peers_.end(),
            [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        drop(oldest->first, "replaced by a newer connection");
    }
    Peer peer;
    peer.order = ++admitted_;
    peer.quietSince = settings_.now();
    peers_.emplace(fd, std::move(peer));
    epoll_event event{EPOLLIN | EPOLLRDHUP, {.fd = fd}};
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
}

void LinkServer::read(int fd) {
    std::array<std::uint8_t, readChunk> chunk{};
    std::size_t total = 0;
    // Whatever is left after the budget is reported again by the next epoll_wait, as the
    // descriptors are level-triggered.
    while (total < readBudget) {
        const ssize_t n = recv(fd, chunk.data(), chunk.size(), 0);
        if (n == 0) {
            drop(fd, "");
            return;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                return;
            }
            drop(fd, std::strerror(errno));
            return;
        }
        total += static_cast<std::size_t>(n);
        auto& decoder = peers_.at(fd).decoder;
        const auto payloads = decoder.feed(std::span(chunk.data(), static_cast<std::size_t>(n)));
        // Both flags are read before the payloads are handled, because receive() may drop the peer
        // and destroy its decoder. Whole payloads that came ahead of a broken frame are still
        // handled.
        const bool broken = decoder.failed();
        const bool tooLarge = decoder.tooLarge();
        for (const auto& payload : payloads) {
            receive(fd, payload);
            if (!peers_.contains(fd)) {
                return;
            }
        }
        if (broken) {
            if (tooLarge) {
                refuseRules(fd);
            }
            if (peers_.contains(fd)) {
                drop(fd, tooLarge ? "frame too large" : "broken frame");
            }
            return;
        }
        auto& peer = peers_.at(fd);
        // The clock restarts only when a frame was completed or nothing is left over. With a 5 s
        // timeout, a frame begun at 0 s that gets more bytes at 4 s is still due at 5 s, so
        // trickling bytes buys no time; if it completes at 4 s with the next one begun, that one
        // is due at 9 s.
        if (!payloads.empty() || peer.decoder.buffered() == 0) {
            peer.frameSince.reset();
        }
        if (peer.decoder.buffered() > 0 && !peer.frameSince) {
            peer.frameSince = settings_.now();
        }
    }
}

void LinkServer::receive(int fd, const std::string& payload) {
    auto& peer = peers_.at(fd);
    peer.quietSince = settings_.now();
    std::optional<std::string> reply;
    // Payloads that FilterProtocol can decode stay here, and only a Hello among them gets a reply;
    // those it cannot decode go to the handler.
    if (const auto message = FilterProtocol::decode(payload)) {
        if (std::holds_alternative<FilterProtocol::Hello>(*message)) {
            peer.greeted = true;
            reply = FilterProtocol::payload(FilterProtocol::HelloReply{true});
        }
    } else {
        reply = handler_(payload);
    }
    if (!reply) {
        return;
    }
    if (auto frame = FilterProtocol::frame(*reply)) {
        send(fd, *frame);
    } else {
        log_("an answer of " + std::to_string(reply->size()) + " bytes is too large to send");
    }
}

void LinkServer::refuseRules(int fd) {
    // Only rules grow this large: the application learns they were refused, not lost.
    namespace Configuration = FilterConfigurationMessage;
    send(fd, *FilterProtocol::frame(Configuration::payload(Configuration::RulesReply{false})));
}

void LinkServer::broadcast(const FilterProtocol::Message& message) {
    const auto frame = FilterProtocol::encode(message);
    if (!frame) {
        return;
    }
    // The descriptors are copied first because send() may drop a peer, which would invalidate the
    // iterator of a loop over the map.
    std::vector<int> fds;
    for (const auto& [fd, peer] : peers_) {
        fds.push_back(fd);
    }
    for (const int fd : fds) {
        send(fd, *frame);
    }
}

void LinkServer::send(int fd, const std::string& frame) {
    auto& peer = peers_.at(fd);
    // The limit counts what is already queued plus the new frame, and a peer over it is dropped
    // rather than sent a stream with a gap.
    if (peer.pending.size() + frame.size() > maxPending) {
        drop(fd, "too slow");
        return;
    }
    peer.pending += frame;
    flush(fd);
}

void LinkServer::flush(int fd) {
    auto& peer = peers_.at(fd);
    while (!peer.pending.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error here instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(fd, peer.pending.data(), peer.pending.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            break;
        }
        if (n < 0) {
            drop(fd, std::strerror(errno));
            return;
        }
        peer.pending.erase(0, static_cast<std::size_t>(n));
    }
    // Asks for EPOLLOUT only while bytes are left over: a socket with room is always writable and
    // would keep waking the owner.
    watch(fd, !peer.pending.empty());
}

void LinkServer::watch(int fd, bool writing) {
    auto& peer = peers_.at(fd);
    if (peer.writing == writing) {
        return;
    }
    peer.writing = writing;
    epoll_event event{EPOLLIN | EPOLLRDHUP | (writing ? EPOLLOUT : 0u), {.fd = fd}};
    epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
}

// An unfinished frame counts first, greeted or not. A peer that has greeted and has no frame open
// may stay silent without limit.
std::optional<LinkServer::Clock::time_point> LinkServer::deadline(const Peer& peer) const {
    if (peer.frameSince) {
        return *peer.frameSince + settings_.frameTimeout;
    }
    if (!peer.greeted) {
        return peer.quietSince + settings_.frameTimeout;
    }
    return std::nullopt;
}

void LinkServer::expire() {
    const auto now = settings_.now();
    // Collected first and dropped afterwards, since drop() erases from the map being walked.
    std::vector<std::pair<int, std::string>> late;
    for (const auto& [fd, peer] : peers_) {
        const auto due = deadline(peer);
        if (!due || now < *due) {
            continue;
        }
        late.emplace_back(fd,
                          (peer.frameSince ? "a frame unfinished after " : "no greeting after ") +
                              inSeconds(settings_.frameTimeout));
    }
    for (const auto& [fd, why] : late) {
        drop(fd, why);
    }
    // Writes the counts still held back once their interval is over, even if no further peer is
    // refused or dropped.
    for (LogThrottle* throttle : {&refusals_, &drops_}) {
        if (auto line = throttle->flush(now)) {
            log_(*line);
        }
    }
}

void LinkServer::note(LogThrottle& throttle, const std::string& line) {
    if (auto passed = throttle.pass(line, settings_.now())) {
        log_(*passed);
    }
}

// An empty `why` marks an ordinary hang-up, which is not logged. References to the Peer are dead
// after this call.
void LinkServer::drop(int fd, const std::string& why) {
    if (!why.empty()) {
        note(drops_, "dropped a peer: " + why);
    }
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    peers_.erase(fd);
}

}  // namespace kestrova

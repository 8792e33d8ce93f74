#include "platform/linux/UnixBrowserLink.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "core/browser/TabProtocol.h"

namespace kestrova {

namespace {

constexpr std::uint64_t listenerKey = 0;
constexpr std::size_t ancestorDepth = 4;
// Bytes read from one connection per call, so one busy peer cannot hold the others up.
constexpr std::size_t readBudget = 4 * TabProtocol::maxFromBrowser;

std::optional<ProcessId> parentOf(ProcessId pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) {
        return std::nullopt;
    }
    // The command name may hold spaces and parentheses: the fields follow the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    ProcessId parent = 0;
    if (!(fields >> state >> parent) || parent <= 0) {
        return std::nullopt;
    }
    return parent;
}

std::vector<ProcessId> ancestorsOf(ProcessId pid) {
    std::vector<ProcessId> chain;
    for (std::optional<ProcessId> at = parentOf(pid); at && *at > 1 && chain.size() < ancestorDepth;
         at = parentOf(*at)) {
        chain.push_back(*at);
    }
    return chain;
}

}  // namespace

struct UnixBrowserLink::Peer {
    BrowserConnection id = 0;
    int fd = -1;
    TabProtocol::FrameDecoder decoder{TabProtocol::maxFromBrowser};
    std::string out;
    bool watchingOut = false;
};

UnixBrowserLink::UnixBrowserLink(std::string path) : path_(std::move(path)), look_(std::make_shared<Look>()) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ >= 0) {
        listen();
    }
}

UnixBrowserLink::~UnixBrowserLink() {
    for (auto& [id, peer] : peers_) {
        ::close(peer->fd);
    }
    if (listener_ >= 0) {
        // The socket at the path may be a later copy's by now: only this one's own goes.
        if (placedHere()) {
            ::unlink(path_.c_str());
        }
        ::close(listener_);
    }
    if (epoll_ >= 0) {
        ::close(epoll_);
    }
}

// A socket bound and put in place at `path`, or why not.
// The look at the path, on a thread of its own: the path lies in a folder its user may put
// under a mount that never answers, and a look held there holds only that thread.
struct UnixBrowserLink::Look {
    std::mutex mutex;
    std::condition_variable done;
    bool underWay = false;
    bool landed = false;          // what it found waits to be taken
    std::optional<PlacedSocket> found;  // none: the path was still there

    ~Look() {
        if (found && found->fd >= 0) {
            ::close(found->fd);
        }
    }
};

bool UnixBrowserLink::listen() {
    return take(PlacedSocket::at(path_));
}

bool UnixBrowserLink::take(PlacedSocket placed) {
    if (placed.fd < 0) {
        error_ = std::move(placed.error);
        return false;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = listenerKey;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, placed.fd, &event) != 0) {
        error_ = "cannot listen at " + path_ + ": " + std::strerror(errno);
        ::close(placed.fd);
        return false;
    }
    if (listener_ >= 0) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
        ::close(listener_);
    }
    listener_ = placed.fd;
    placed_ = placed.node;
    error_.clear();
    return true;
}

bool UnixBrowserLink::placedHere() const {
    struct stat there {};
    return ::lstat(path_.c_str(), &there) == 0 && std::pair{there.st_dev, there.st_ino} == placed_;
}

bool UnixBrowserLink::keepServed() {
    if (epoll_ < 0 || path_.empty()) {
        return false;
    }
    std::unique_lock lock(look_->mutex);
    if (!look_->underWay && !look_->landed) {
        look_->underWay = true;
        try {
            std::thread([look = look_, path = path_, serving = listener_ >= 0] {
                std::optional<PlacedSocket> found;
                struct stat there {};
                // Still ours, or a later copy's, which serves the browsers from now on.
                if (!serving || ::lstat(path.c_str(), &there) != 0) {
                    found = PlacedSocket::at(path);
                }
                std::lock_guard landing(look->mutex);
                look->found = std::move(found);
                look->underWay = false;
                look->landed = true;
                look->done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            look_->underWay = false;
            return false;
        }
        // A look that lands at once is taken now; one held is taken when it lands.
        look_->done.wait_for(lock, kLookBound, [&] { return look_->landed; });
    }
    if (!look_->landed) {
        return false;
    }
    look_->landed = false;
    auto found = std::exchange(look_->found, std::nullopt);
    lock.unlock();
    return found && take(std::move(*found));
}

std::vector<BrowserLinkEvent> UnixBrowserLink::takeEvents() {
    std::vector<BrowserLinkEvent> events = std::exchange(pending_, {});
    // Only what the kernel says is waiting: an accept or a read that would find nothing
    // is not tried. Whatever does not fit in one batch stays ready for the next call.
    std::array<epoll_event, 64> batch{};
    const int count = epoll_ >= 0 ? ::epoll_wait(epoll_, batch.data(), batch.size(), 0) : 0;
    std::set<BrowserConnection> ready;
    bool incoming = false;
    for (int i = 0; i < count; ++i) {
        if (batch[i].data.u64 == listenerKey) {
            incoming = true;
        } else {
            ready.insert(batch[i].data.u64);
        }
    }
    if (incoming && listener_ >= 0) {
        // A new peer's first frames are read at once, as they came with it.
        for (BrowserConnection id : accept(events)) {
            ready.insert(id);
        }
    }
    std::vector<BrowserConnection> ended;
    for (auto& [id, peer] : peers_) {
        if ((ready.contains(id) && !read(id, *peer, events)) || !flush(*peer)) {
            ended.push_back(id);
        }
    }
    for (BrowserConnection id : ended) {
        drop(id, &events);
    }
    return events;
}

std::vector<BrowserConnection> UnixBrowserLink::accept(std::vector<BrowserLinkEvent>& events) {
    std::vector<BrowserConnection> accepted;
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return accepted;
        }
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
            credentials.uid != ::geteuid()) {
            ++refused_;
            ::close(fd);
            continue;
        }
        const BrowserConnection id = next_++;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->id = id;
        peer->fd = fd;
        peers_.emplace(id, std::move(peer));
        accepted.push_back(id);
        events.push_back({BrowserLinkEvent::Kind::connected, id, ancestorsOf(credentials.pid), {}});
    }
}

bool UnixBrowserLink::read(BrowserConnection id, Peer& peer, std::vector<BrowserLinkEvent>& events) {
    char buffer[16 * 1024];
    for (std::size_t total = 0; total < readBudget;) {
        const ssize_t count = ::recv(peer.fd, buffer, sizeof buffer, 0);
        if (count == 0) {
            return false;
        }
        if (count < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        total += static_cast<std::size_t>(count);
        for (std::string& payload : peer.decoder.feed(std::string_view(buffer, static_cast<std::size_t>(count)))) {
            events.push_back({BrowserLinkEvent::Kind::message, id, {}, std::move(payload)});
        }
        if (peer.decoder.failed()) {
            return false;
        }
    }
    return true;
}

bool UnixBrowserLink::flush(Peer& peer) {
    while (!peer.out.empty()) {
        const ssize_t count = ::send(peer.fd, peer.out.data(), peer.out.size(), MSG_NOSIGNAL);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                return false;
            }
            break;
        }
        peer.out.erase(0, static_cast<std::size_t>(count));
    }
    const bool watch = !peer.out.empty();
    if (watch != peer.watchingOut) {
        epoll_event event{};
        event.events = EPOLLIN | (watch ? EPOLLOUT : 0u);
        event.data.u64 = peer.id;
        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, peer.fd, &event);
        peer.watchingOut = watch;
    }
    return true;
}

bool UnixBrowserLink::send(BrowserConnection connection, std::string_view payload) {
    auto found = peers_.find(connection);
    if (found == peers_.end()) {
        return false;
    }
    auto bytes = TabProtocol::frame(payload, TabProtocol::maxToBrowser);
    if (!bytes) {
        return false;
    }
    Peer& peer = *found->second;
    if (peer.out.size() + bytes->size() > maxQueued) {
        // A host that stops reading is dropped; the extension connects again.
        drop(connection, &pending_);
        return false;
    }
    peer.out += *bytes;
    if (!flush(peer)) {
        drop(connection, &pending_);
        return false;
    }
    return true;
}

void UnixBrowserLink::drop(BrowserConnection id, std::vector<BrowserLinkEvent>* events) {
    auto found = peers_.find(id);
    if (found == peers_.end()) {
        return;
    }
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, found->second->fd, nullptr);
    ::close(found->second->fd);
    peers_.erase(found);
    if (events != nullptr) {
        events->push_back({BrowserLinkEvent::Kind::closed, id, {}, {}});
    }
}

}  // namespace kestrova

#include "filter/LinkServer.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace kestrova {

namespace {

constexpr std::size_t readChunk = 16 * 1024;
// Bytes read from one peer per turn, so one busy peer cannot starve the packet queue.
constexpr std::size_t readBudget = 256 * 1024;

}  // namespace

LinkServer::LinkServer(PeerPolicy policy, Handler handler, Log log)
    : policy_(std::move(policy)), handler_(std::move(handler)), log_(std::move(log)) {}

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

bool LinkServer::listen(const std::filesystem::path& path, std::string& error) {
    path_ = path;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) {
        error = path.string() + ": path too long for a socket";
        return false;
    }
    std::strcpy(address.sun_path, path.c_str());
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    unlink(path.c_str());  // a previous run's socket
    if (epoll_ < 0 || listener_ < 0 ||
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0666) != 0 || ::listen(listener_, 16) != 0) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    epoll_event event{EPOLLIN, {.fd = listener_}};
    epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event);
    return true;
}

void LinkServer::process() {
    std::array<epoll_event, 32> events{};
    const int count = epoll_wait(epoll_, events.data(), events.size(), 0);
    for (int i = 0; i < count; ++i) {
        const int fd = events[static_cast<std::size_t>(i)].data.fd;
        const auto flags = events[static_cast<std::size_t>(i)].events;
        if (fd == listener_) {
            acceptAll();
            continue;
        }
        if (!peers_.contains(fd)) {
            continue;
        }
        if (flags & EPOLLOUT) {
            flush(fd);
        }
        if (peers_.contains(fd) && (flags & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
            read(fd);
        }
    }
}

void LinkServer::acceptAll() {
    for (;;) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        const auto peer = peerIdentity(fd);
        std::string reason = "its identity cannot be read";
        if (!peer || !admits(policy_, *peer, reason)) {
            log_("refused a peer" + (peer ? " (pid " + std::to_string(peer->pid) + ")" : "") +
                 ": " + reason);
            close(fd);
            continue;
        }
        if (peers_.size() >= maxPeers) {
            log_("refused a peer: too many connections");
            close(fd);
            continue;
        }
        peers_.emplace(fd, Peer{});
        epoll_event event{EPOLLIN | EPOLLRDHUP, {.fd = fd}};
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }
}

void LinkServer::read(int fd) {
    std::array<std::uint8_t, readChunk> chunk{};
    std::size_t total = 0;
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
        auto& peer = peers_.at(fd);
        for (const auto& payload :
             peer.decoder.feed(std::span(chunk.data(), static_cast<std::size_t>(n)))) {
            std::optional<std::string> reply;
            if (const auto message = FilterProtocol::decode(payload)) {
                if (std::holds_alternative<FilterProtocol::Hello>(*message)) {
                    reply = FilterProtocol::payload(FilterProtocol::HelloReply{true});
                }
            } else {
                reply = handler_(payload);
            }
            if (reply) {
                if (auto frame = FilterProtocol::frame(*reply)) {
                    send(fd, *frame);
                }
                if (!peers_.contains(fd)) {
                    return;
                }
            }
        }
        if (peers_.at(fd).decoder.failed()) {
            drop(fd, "broken frame");
            return;
        }
    }
}

void LinkServer::broadcast(const FilterProtocol::Message& message) {
    const auto frame = FilterProtocol::encode(message);
    if (!frame) {
        return;
    }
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

void LinkServer::drop(int fd, const std::string& why) {
    if (!why.empty()) {
        log_("dropped a peer: " + why);
    }
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    peers_.erase(fd);
}

}  // namespace kestrova

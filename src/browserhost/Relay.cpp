/*
 * Passes framed messages between a browser, on two file descriptors, and the application, on a
 * Unix socket. One thread does it all in run(): it connects when needed, waits in poll, reads both
 * sides and flushes. Frames for the application wait in a bounded queue and are sent without
 * blocking, while frames for the browser are written out at once. Losing the application closes
 * the socket and empties the queue, and the loop tries again; the end of the browser's input ends
 * the relay.
 */
#include "browserhost/Relay.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrova::browserhost {

namespace {

constexpr double retryInterval = 1.0;

// Seconds on a clock that changes to the system time do not move, so retries and deadlines keep
// their length.
double monotonic() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The application must run as this user: anything else listening at the path is refused.
bool sameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A failed query counts as a refusal, just like a different user.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::geteuid();
}

}  // namespace

Relay::Relay(int input, int output, std::string socketPath)
    : input_(input), output_(output), socketPath_(std::move(socketPath)) {}

Relay::~Relay() {
    dropApplication();
}

// Returns 0 when the input ends between frames, and 1 when it ends inside one, cannot be read or
// decoded, or poll fails.
int Relay::run() {
    for (;;) {
        if (socket_ < 0 && monotonic() >= nextAttempt_) {
            connectApplication();
        }
        pollfd fds[2] = {{input_, POLLIN, 0}, {socket_, POLLIN, 0}};
        // Asked for only while something is queued. An idle socket is nearly always writable, and
        // poll would return at once each time.
        if (socket_ >= 0 && !toApplication_.empty()) {
            fds[1].events |= POLLOUT;
        }
        // Without a connection poll wakes after 1000 ms for the next attempt. With one it waits
        // until a descriptor is ready.
        const int waitMs = socket_ < 0 ? static_cast<int>(retryInterval * 1000) : -1;
        if (::poll(fds, socket_ >= 0 ? 2 : 1, waitMs) < 0 && errno != EINTR) {
            return 1;
        }
        if (fds[0].revents != 0) {
            bool ended = false;
            const bool sound = readBrowser(ended);
            if (!sound || ended) {
                finish();
                return sound ? 0 : 1;
            }
        }
        // Tested again because readBrowser() may have dropped the connection in this same turn.
        if (socket_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            readApplication();
        }
        if (socket_ >= 0) {
            flushApplication();
        }
    }
}

bool Relay::readBrowser(bool& ended) {
    char buffer[64 * 1024];
    const ssize_t count = ::read(input_, buffer, sizeof buffer);
    if (count < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    if (count == 0) {
        ended = true;
        return !fromBrowser_.partial();
    }
    for (const std::string& payload : fromBrowser_.feed(std::string_view(buffer, static_cast<std::size_t>(count)))) {
        // Input is still decoded without an application, which keeps the frame boundaries in step.
        // The payloads themselves are discarded.
        if (socket_ < 0) {
            continue;
        }
        // A full queue drops the connection and everything queued. The remaining payloads of this
        // read then meet the closed socket above and are discarded too.
        if (toApplication_.size() + TabProtocol::headerSize + payload.size() > maxQueued) {
            dropApplication();
            continue;
        }
        toApplication_ += *TabProtocol::frame(payload, TabProtocol::maxFromBrowser);
    }
    return !fromBrowser_.failed();
}

void Relay::readApplication() {
    char buffer[16 * 1024];
    const ssize_t count = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    if (count <= 0) {
        dropApplication();
        return;
    }
    for (const std::string& payload :
         fromApplication_.feed(std::string_view(buffer, static_cast<std::size_t>(count)))) {
        if (!writeBrowser(*TabProtocol::frame(payload, TabProtocol::maxToBrowser))) {
            return;
        }
    }
    // Checked after the loop, so frames completed ahead of the bad data still reach the browser.
    if (fromApplication_.failed()) {
        dropApplication();
    }
}

// Sends what the socket takes now and keeps the rest for the next POLLOUT. MSG_NOSIGNAL turns a
// closed peer into an error instead of a signal that would end the process.
void Relay::flushApplication() {
    while (!toApplication_.empty()) {
        const ssize_t count =
            ::send(socket_, toApplication_.data(), toApplication_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                dropApplication();
            }
            return;
        }
        // A send may be partial: of 100 bytes with 60 taken, 40 stay at the front.
        toApplication_.erase(0, static_cast<std::size_t>(count));
    }
}

// The frames completed before the browser left still reach the application, given a moment.
void Relay::finish() {
    const double deadline = monotonic() + 0.5;
    // Stops when the queue is empty, the connection is lost or half a second has passed, so an
    // application that does not read cannot hold up the exit for long.
    while (socket_ >= 0 && !toApplication_.empty() && monotonic() < deadline) {
        pollfd ready{socket_, POLLOUT, 0};
        if (::poll(&ready, 1, 50) > 0) {
            flushApplication();
        }
    }
}

void Relay::connectApplication() {
    // Set before anything can fail, so every failed attempt is also followed by the full interval.
    nextAttempt_ = monotonic() + retryInterval;
    sockaddr_un address{};
    // A path must be shorter than the field, which leaves a zero byte after it from the cleared
    // structure.
    if (socketPath_.empty() || socketPath_.size() >= sizeof address.sun_path) {
        return;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !sameUser(fd)) {
        ::close(fd);
        return;
    }
    socket_ = fd;
    // A new decoder, since half a frame from the previous connection would shift every boundary in
    // this one.
    fromApplication_ = TabProtocol::FrameDecoder(TabProtocol::maxToBrowser);
    toApplication_.clear();
}

void Relay::dropApplication() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    // The queue may begin in the middle of a frame after a partial send, and a new connection
    // could not make sense of that.
    toApplication_.clear();
}

// Repeats until all bytes are out, because one write may take only some of them. Returns false on
// an error other than an interruption.
bool Relay::writeBrowser(const std::string& bytes) {
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t count = ::write(output_, rest.data(), rest.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

}  // namespace kestrova::browserhost

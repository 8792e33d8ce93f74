/*
 * Makes one request over a Unix stream socket and takes its answer, after checking which process
 * listens at the other end. exchange() turns its timeout into a single deadline, frames the
 * payload, and has open() connect and put the peer through admits() before a byte is sent. It then
 * sends and receives on the non-blocking socket, and waitFor() sleeps in poll for what is left of
 * that deadline. The caller of open() owns the descriptor it returns; exchange() closes its own on
 * every way out.
 */
#include "platform/linux/FilterSocket.h"

#include <fcntl.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "core/filter/FilterProtocol.h"

namespace kestrova::FilterSocket {

namespace {

using Clock = std::chrono::steady_clock;

FilterError failed(std::string message) {
    return {FilterError::Kind::failed, std::move(message)};
}

// Rounded up, so 0.4 ms left becomes 1 and poll does not return early; a deadline already past
// gives 0, since poll would take a negative timeout as no limit.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// True also when poll reports an error or a hang-up: the send or recv that follows then learns
// which. After a signal the time left is computed again, so interruptions do not extend the wait.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = poll(&entry, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0;
    }
}

}  // namespace

std::filesystem::path defaultPath() {
    return "/run/" + FilterProtocol::serviceName() + ".sock";
}

bool admits(int socket, const DaemonPeer& expected, std::string& why) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // On Linux a connecting socket gets the credentials recorded when the peer called listen. The
    // pid is 0 when that process is not visible from this pid namespace.
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.pid <= 0) {
        why = "the listener cannot be identified";
        return false;
    }
    if (credentials.uid != expected.uid) {
        why = "the listener runs as uid " + std::to_string(credentials.uid) + ", not " +
              std::to_string(expected.uid);
        return false;
    }
    std::error_code error;
    const auto executable =
        std::filesystem::read_symlink("/proc/" + std::to_string(credentials.pid) + "/exe", error);
    if (error) {
        return true;  // another user's process: the uid has spoken
    }
    // The /proc link gives a path with its links already resolved, so the expected path is
    // resolved too before they are compared.
    const auto wanted = std::filesystem::weakly_canonical(expected.executable, error);
    if (error || executable != wanted) {
        why = "the listener runs " + executable.string() + ", not " + expected.executable.string();
        return false;
    }
    return true;
}

int open(const std::filesystem::path& path, const DaemonPeer& expected, bool nonBlocking,
         std::string& error, bool& gone, std::chrono::milliseconds wait) {
    gone = false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating null must fit as well: with Linux's 108 bytes, the longest path taken has
    // 107.
    if (path.native().size() >= sizeof address.sun_path) {
        error = path.string() + ": path too long for a socket";
        return -1;
    }
    std::strcpy(address.sun_path, path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    // A connect that finds the service's backlog full waits its turn for room, up to `wait`,
    // rather than fail: other processes connecting in a loop must not keep the application
    // out. The kernel wakes those waiting one at a time, in order.
    const auto waitUs = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    // A zero timeval would mean no limit, so the microseconds are at least 1: a wait of 2000 ms
    // becomes 2 s and 1 µs.
    const timeval limit{static_cast<time_t>(waitUs / 1'000'000),
                        static_cast<suseconds_t>(std::max<long long>(waitUs % 1'000'000, 1))};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EINTR) {
        connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Kept because the calls below may overwrite errno before the failure is reported.
    const int connectError = errno;
    const timeval none{};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    // Only after the connect: a non-blocking one would fail at once on a full backlog instead of
    // waiting.
    if (nonBlocking) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    if (connected != 0) {
        errno = connectError;
        // No socket file, or one nobody listens on; a wait that ran out on a full backlog is a
        // plain failure.
        gone = errno == ENOENT || errno == ECONNREFUSED;
        error = path.string() + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    std::string why;
    if (!admits(fd, expected, why)) {
        error = "refused " + path.string() + ": " + why;
        close(fd);
        return -1;
    }
    return fd;
}

FilterResult<std::string> exchange(const std::filesystem::path& path, const DaemonPeer& expected,
                                   const std::string& payload, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const auto frame = FilterProtocol::frame(payload);
    if (!frame) {
        return failed("the message is too large to send");
    }
    std::string error;
    bool gone = false;
    const int fd = open(path, expected, true, error, gone,
                        std::chrono::milliseconds(std::max(remainingMs(deadline), 1)));
    if (fd < 0) {
        return FilterError{gone ? FilterError::Kind::gone : FilterError::Kind::failed, error};
    }
    std::size_t sent = 0;
    while (sent < frame->size()) {
        // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE, which ends the process
        // by default.
        const ssize_t n = send(fd, frame->data() + sent, frame->size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLOUT, deadline)) {
                close(fd);
                return FilterError{FilterError::Kind::gone, "the filter service did not answer"};
            }
            continue;
        }
        if (n <= 0) {
            // A refusal may still wait to be read: the service answers rules it will not take.
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    FilterProtocol::FrameDecoder decoder;
    std::array<char, 16 * 1024> chunk{};
    for (;;) {
        if (!waitFor(fd, POLLIN, deadline)) {
            close(fd);
            return FilterError{FilterError::Kind::gone, "the filter service did not answer"};
        }
        const ssize_t n = recv(fd, chunk.data(), chunk.size(), 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            close(fd);
            return FilterError{FilterError::Kind::gone, "the filter service closed the link"};
        }
        // One read may complete several frames or none, so the decoder lives across reads; the
        // first payload that decode() does not recognise is returned.
        for (auto& answer :
             decoder.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)))) {
            // Reports go to every connected peer: they are not the answer.
            if (!FilterProtocol::decode(answer)) {
                close(fd);
                return std::move(answer);
            }
        }
        if (decoder.failed()) {
            close(fd);
            return failed("the filter service sent a broken frame");
        }
    }
}

}  // namespace kestrova::FilterSocket

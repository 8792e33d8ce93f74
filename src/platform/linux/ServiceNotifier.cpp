/*
 * Keeps the socket name and watchdog interval taken from the environment; each send opens a
 * datagram socket of its own and closes it again, so no descriptor is held between calls.
 */
#include "platform/linux/ServiceNotifier.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kestrova {

ServiceNotifier ServiceNotifier::fromEnvironment() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    std::optional<double> watchdog;
    const char* usec = std::getenv("WATCHDOG_USEC");
    const char* pid = std::getenv("WATCHDOG_PID");
    // The manager names the process it watches: a child that inherited the variables
    // is not it.
    const bool ours = !pid || std::strtol(pid, nullptr, 10) == ::getpid();
    if (usec && ours) {
        // Microseconds to seconds: "30000000" gives 30. Text that is no number gives 0 and leaves
        // the watchdog unset.
        const double seconds = std::strtod(usec, nullptr) / 1e6;
        if (seconds > 0)
            watchdog = seconds;
    }
    return ServiceNotifier(socket && ours ? socket : "", watchdog);
}

ServiceNotifier::ServiceNotifier(std::string socket, std::optional<double> watchdogSeconds)
    : socket_(std::move(socket)), watchdogSeconds_(watchdogSeconds) {}

bool ServiceNotifier::send(std::string_view message) const {
    if (socket_.empty() || (socket_[0] != '/' && socket_[0] != '@'))
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A name filling the whole array is refused too, so a path keeps a terminating zero from the
    // cleared address.
    if (socket_.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, socket_.data(), socket_.size());
    // The kernel marks an abstract name by a leading zero byte, for which "@" stands in text.
    if (socket_[0] == '@')
        address.sun_path[0] = '\0';
    // Only the name's own bytes count, as trailing zeros would become part of an abstract name:
    // "@abc" adds 4.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool sent = ::sendto(fd, message.data(), message.size(), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&address), length) ==
                      static_cast<ssize_t>(message.size());
    ::close(fd);
    return sent;
}

}  // namespace kestrova

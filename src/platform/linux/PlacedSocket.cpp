/*
 * Makes a Unix socket listen under a temporary name and then renames it over the wanted path, so
 * that a client meets either the former file or a socket already listening. Each failure returns
 * fd -1 with a reason.
 */
#include "platform/linux/PlacedSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrova {

PlacedSocket PlacedSocket::at(const std::string& path) {
    sockaddr_un address{};
    const std::string made = path + "." + std::to_string(::getpid());
    // The longer temporary name has to fit, with room for its closing zero.
    if (path.empty() || made.size() >= sizeof address.sun_path) {
        return {-1, {}, "the socket path " + path + " is longer than a socket path may be"};
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, made.data(), made.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {-1, {}, std::strerror(errno)};
    }
    ::unlink(made.c_str());
    // The umask belongs to the whole process, so it is narrowed only around bind(), which creates
    // the file.
    const mode_t previous = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(previous);
    struct stat placed {};
    if (!bound || ::listen(fd, 16) != 0 || ::rename(made.c_str(), path.c_str()) != 0 ||
        ::lstat(path.c_str(), &placed) != 0) {
        // The text is made before unlink() and close(), which may change errno.
        std::string error = "cannot listen at " + path + ": " + std::strerror(errno);
        if (bound) {
            ::unlink(made.c_str());
        }
        ::close(fd);
        return {-1, {}, std::move(error)};
    }
    return {fd, {placed.st_dev, placed.st_ino}, {}};
}

}  // namespace kestrova

/*
 * Opens first and judges afterwards by fstat on the descriptor, so the file checked is the file
 * used even if the path is replaced meanwhile; the bounded reader goes through the same opener.
 */
#include "platform/linux/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrova {

int openRegularFile(const std::filesystem::path& path, int flags, mode_t mode) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = ENXIO;
        return -1;
    }
    return fd;
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t atMost) {
    const int fd = openRegularFile(path, O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char buffer[65536];
    bool failed = false;
    while (data.size() < atMost) {
        // The last request shrinks to what is left: with atMost 65537, a full buffer and then one
        // byte.
        const auto got = ::read(fd, buffer, std::min(sizeof buffer, atMost - data.size()));
        if (got < 0 && errno == EINTR)
            continue;
        failed = got < 0;
        if (got <= 0)
            break;
        data.append(buffer, std::size_t(got));
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    return data;
}

}  // namespace kestrova

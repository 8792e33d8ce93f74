/*
 * Reads a whole regular file into memory, up to a byte limit, and answers with its bytes, its size
 * when it is too long, or the system's error text. The size from fstat turns long files away
 * early, but the count of bytes really read decides in the end.
 */
#include "platform/linux/LinuxFileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/RegularFile.h"

namespace kestrova {

namespace {

// Closes the file on each return path; copying is deleted because two owners would close the same
// number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

FileContents failed(int error) {
    return {FileContents::Failed{std::strerror(error)}};
}

}  // namespace

FileContents LinuxFileSource::read(const std::string& path, std::int64_t limit) const {
    const Descriptor file(openRegularFile(path, O_RDONLY));
    if (file.get() < 0) {
        if (errno == ENXIO) {
            return {FileContents::Failed{"It is not a regular file."}};
        }
        return failed(errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return failed(errno);
    }
    if (info.st_size > limit) {
        return {FileContents::TooLong{std::int64_t(info.st_size)}};
    }
    // One byte past the limit tells a file that grew since fstat.
    std::string data(std::size_t(limit) + 1, '\0');
    std::size_t filled = 0;
    // One read may return fewer bytes than asked. With a limit of 10, a 10-byte file ends at
    // filled 10, while an 11th byte makes it too long.
    while (filled < data.size()) {
        const auto got = ::read(file.get(), data.data() + filled, data.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failed(errno);
        }
        if (got == 0) {
            break;
        }
        filled += std::size_t(got);
    }
    if (std::int64_t(filled) > limit) {
        struct stat grown {};
        // If fstat fails or the file shrank again, the bytes read still give a size above the
        // limit.
        const auto size = ::fstat(file.get(), &grown) == 0 ? std::int64_t(grown.st_size) : 0;
        return {FileContents::TooLong{std::max(size, std::int64_t(filled))}};
    }
    data.resize(filled);
    return {FileContents::Bytes{std::move(data)}};
}

}  // namespace kestrova

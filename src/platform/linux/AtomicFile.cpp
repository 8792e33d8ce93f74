#include "platform/linux/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "platform/linux/RegularFile.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

std::string failure(const fs::path& path, int error) {
    return "Could not write " + path.string() + ": " + std::strerror(error);
}

}  // namespace

bool writeAll(int fd, const std::string& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        ssize_t written = ::write(fd, contents.data() + done, contents.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<std::string> writeFileAtomically(const fs::path& path, const std::string& contents) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        return "Could not create " + path.parent_path().string() + ": " + error.message();
    // Built by appending: GCC 12 at -O3 misreads `"." + name` as an overlapping copy.
    std::string hidden(".");
    hidden.append(path.filename().string()).append(".XXXXXX");
    std::string temporary = (path.parent_path() / hidden).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(path, errno);
    // Readable by the user's service manager and desktop like any file they write.
    ::fchmod(fd, 0644);
    bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
    int writeError = errno;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        if (written)
            writeError = errno;
        ::unlink(temporary.c_str());
        return failure(path, writeError);
    }
    return std::nullopt;
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    // Read at paths the user can write: a FIFO put there must not hold the reader.
    return readRegularFile(path, std::numeric_limits<std::size_t>::max());
}

}  // namespace kestrova

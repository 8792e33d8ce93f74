#pragma once

#include <sys/types.h>

#include <array>
#include <compare>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kestrova {

// Content fingerprints of executables, so that a copy of a program is known under
// any name and in any place. An ELF program's fingerprint covers what the loader maps,
// headers and notes left out, so one byte appended, a build id removed or symbols
// stripped leave it as it was; any other file's covers every byte. Each distinct file
// (device, inode, size, modification time) is read once, on a worker thread: a lookup
// that finds nothing yet queues the file and the caller looks again at a later scan.
class ExecutableFingerprints {
public:
    struct File {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modified = 0;  // nanoseconds since the epoch

        friend auto operator<=>(const File&, const File&) = default;
    };
    using Fingerprint = std::array<std::uint64_t, 2>;

    ExecutableFingerprints();
    ~ExecutableFingerprints();
    ExecutableFingerprints(const ExecutableFingerprints&) = delete;
    ExecutableFingerprints& operator=(const ExecutableFingerprints&) = delete;

    // The file a path names now, links followed ("/proc/<pid>/exe" names a process's
    // executable even after it was moved or deleted).
    static std::optional<File> file(const std::string& path);
    // Reads the file at once; none when it cannot be read or changed meanwhile.
    static std::optional<Fingerprint> compute(const std::string& path, const File& expected);

    // What is known of the file: none while it waits its turn (queued here, to be read
    // from `path`); then its fingerprint, or none inside when it could not be read.
    std::optional<std::optional<Fingerprint>> lookup(const File& file, const std::string& path);
    // Waits until the queue is empty; for tests.
    void settle();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::map<File, std::optional<Fingerprint>> known_;
    std::deque<std::pair<File, std::string>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace kestrova

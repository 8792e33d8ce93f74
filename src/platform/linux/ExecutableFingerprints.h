#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <compare>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrova {

// Content fingerprints of executables, so that a copy of a program is known under
// any name and in any place. An ELF program's fingerprint covers what the loader maps
// and nothing writes (its code and read-only data), headers and notes left out, so one
// byte appended, a build id removed or symbols stripped leave it as it was, and the same
// bytes read from a process's memory give the same fingerprint; any other file's covers
// every byte. Each distinct file (device, inode, size, modification time) is read once, on
// a worker thread, at most what a program can be: a lookup that finds nothing yet queues
// the file and the caller looks again at a later scan. The newest request is read first,
// and a long read yields to it between chunks; a few workers share the queue, so one
// read the kernel holds leaves the rest going. A read has a budget of time: past it, the
// file is refused, and a worker held in its read is left to it, counted as held. A file
// refused for its time is read again when asked for after a wait that grows with each
// such refusal, and never while a read of it is still held: a slow moment passes.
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

    // Where a file's bytes are read from.
    struct Source {
        Source(std::string at, std::optional<std::uint64_t> from = std::nullopt, bool beside = false)
            : path(std::move(at)), base(from), mapped(beside) {}

        std::string path;
        // Set when `path` is a process's memory (/proc/PID/mem): the address where the
        // mapped file's first byte lies.
        std::optional<std::uint64_t> base;
        // Mapped beside a process's program (a library, or the program a loader mapped):
        // worth reading only when it is a program itself.
        bool mapped = false;
    };

    // The most of an ELF file's loadable segments read, and of any other file: more is
    // no program anybody runs, and a sparse file must not hold the worker for hours.
    static constexpr std::uint64_t maxProgramBytes = std::uint64_t(2) << 30;
    static constexpr std::uint64_t maxScriptBytes = std::uint64_t(16) << 20;
    // The time a file's read may take, counting its own reads only, not its waits behind
    // others: the largest program at 20 MB/s (a USB 2 stick, a busy spinning disk). A file
    // slower than that lies on a device or mount that misbehaves.
    static constexpr std::chrono::steady_clock::duration readBudget = std::chrono::seconds(120);

    // The wait after a file's first refusal for its time, doubled at each one after, up to
    // the longest.
    static constexpr std::chrono::steady_clock::duration firstRetryWait = std::chrono::seconds(10);
    static constexpr std::chrono::steady_clock::duration longestRetryWait = std::chrono::hours(1);

    explicit ExecutableFingerprints(std::chrono::steady_clock::duration budget = readBudget,
                                    std::chrono::steady_clock::duration retryWait = firstRetryWait);
    ~ExecutableFingerprints();
    ExecutableFingerprints(const ExecutableFingerprints&) = delete;
    ExecutableFingerprints& operator=(const ExecutableFingerprints&) = delete;

    // The file a path names now, links followed ("/proc/<pid>/exe" names a process's
    // executable even after it was moved or deleted); only a regular file.
    static std::optional<File> file(const std::string& path);
    // Reads the file at once, with no budget; none when it cannot be read, is refused or
    // changed meanwhile.
    static std::optional<Fingerprint> compute(const std::string& path, const File& expected);
    // The same, with why a file was refused ("" when it was not).
    static std::pair<std::optional<Fingerprint>, std::string> compute(const Source& source, const File& expected);

    // What is known of the file: none while it waits its turn (queued here, to be read
    // from `source`); then its fingerprint, or none inside when it could not be read or
    // is no program.
    std::optional<std::optional<Fingerprint>> lookup(const File& file, const std::string& path);
    std::optional<std::optional<Fingerprint>> lookup(const File& file, const Source& source);
    // The file `path` names, looked up on a worker as a file is read: a path a desktop
    // entry names may lie on a mount that never answers. None while it waits its turn
    // (queued here); then the file, or none inside when it names no regular file. A file
    // found is read next, as lookup() reads it.
    std::optional<std::optional<File>> find(const std::string& path);
    // Forgets every path found, and drops those waiting their turn, so that each is looked
    // up anew when asked again; what one being looked up finds is dropped.
    void forgetPaths();
    // Drops queued work, and the reads under way, for every file not in `wanted`.
    void withdraw(const std::set<File>& wanted);
    // Forgets what is known of every file not in `kept`: their processes and files went. A
    // file refused for its time stays refused until its wait is over.
    void forget(const std::set<File>& kept);
    // How many files' outcomes are known; for tests.
    std::size_t remembered();
    // The files refused since the last call, each once, with why.
    std::vector<std::pair<std::string, std::string>> takeRefusals();
    // Waits until the queue and the paths to look up are empty; for tests.
    void settle();

    struct Job;
    struct State;

private:
    // Workers free of held reads: a file whose reads never return holds up only its own
    // worker, and another is taken on while it is held.
    static constexpr int kWorkers = 3;
    std::shared_ptr<State> state_;
};

}  // namespace kestrova

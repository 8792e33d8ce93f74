/*
 * Publishes the moment of the last completed pass through a locked file that another process can
 * read. completed() only stores an atomic, and a detached thread writes that value out about once
 * a second, so slow file work does not hold the caller. The thread and the PassBeat share one
 * State, which lives until both have let go of it. read() judges by the lock first and uses the
 * number only when somebody holds it.
 */
#include "platform/linux/PassBeat.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace kestrova {

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC: the same in every process

std::int64_t monotonicNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

constexpr std::size_t kLineLength = 21;  // twenty digits and a newline

// Ours, never another kind of file put in its place (a fifo, a link, a device).
int openRegular(const std::string& path, int flags) {
    // O_NONBLOCK keeps the open of a fifo from waiting for its other end. The mode 0600 counts
    // only when O_CREAT makes the file.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat info {};
    // The check is on the open descriptor, not the path, so the file judged is the one used.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct PassBeat::State {
    explicit State(std::string at) : path(std::move(at)), last(monotonicNow()) {}

    const std::string path;
    std::atomic<std::int64_t> last;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;  // guarded by mutex

    void run() {
        int fd = -1;
        for (;;) {
            // Tried again each round, so this process takes over about a second after another lets
            // the file go.
            if (fd < 0)
                fd = take();
            if (fd >= 0) {
                char line[kLineLength + 1];
                // The width is fixed, so each write at offset 0 covers the one before in full and
                // no truncation is needed. Five seconds, 5000000000 ns, becomes ten zeros and
                // those ten digits.
                std::snprintf(line, sizeof line, "%020lld\n", static_cast<long long>(last.load()));
                // A failed or short write gives up the descriptor and its lock; the next round
                // opens the path afresh.
                if (::pwrite(fd, line, kLineLength, 0) != static_cast<ssize_t>(kLineLength)) {
                    ::close(fd);
                    fd = -1;
                }
            }
            // Taken only after the file work, so the destructor, which needs this mutex, does not
            // wait for a slow write. The condition is tested before sleeping, so a stop set
            // meanwhile is seen at once.
            std::unique_lock lock(mutex);
            if (wake.wait_for(lock, std::chrono::seconds(1), [this] { return stopping; }))
                break;
        }
        if (fd >= 0)
            ::close(fd);  // lets the lock go: no Kestrova writes here any more
    }

    // The file, locked for as long as it stays open; -1 while another Kestrova holds it.
    int take() const {
        std::error_code ignored;
        const auto folder = std::filesystem::path(path).parent_path();
        // Only a folder made here has its permissions set; one already there keeps its own.
        if (!std::filesystem::exists(folder, ignored)) {
            std::filesystem::create_directories(folder, ignored);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
        }
        const int fd = openRegular(path, O_RDWR | O_CREAT);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
};

PassBeat::PassBeat(std::string path) : state_(std::make_shared<State>(std::move(path))) {
    try {
        // The lambda's own shared_ptr keeps State alive after the PassBeat is gone, which is what
        // allows detaching.
        std::thread([state = state_] { state->run(); }).detach();
    } catch (const std::system_error&) {
        // Without its thread, status only says nothing of the pass.
    }
}

PassBeat::~PassBeat() {
    {
        // Set under the mutex, so the change cannot fall between the thread's test and its sleep
        // and be missed.
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
}

void PassBeat::completed() {
    state_->last.store(monotonicNow());
}

std::chrono::milliseconds PassBeat::sinceCompleted() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::nanoseconds(monotonicNow() - state_->last.load()));
}

std::optional<std::chrono::milliseconds> PassBeat::read(const std::string& path) {
    // The lock tried next is a shared one, so two readers do not take each other for a running
    // Kestrova.
    const int fd = openRegular(path, O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    // Free to take: no Kestrova runs, whatever the file says.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        ::close(fd);
        return std::nullopt;
    }
    char line[kLineLength] = {};
    const auto length = ::pread(fd, line, kLineLength, 0);
    ::close(fd);
    long long at = 0;
    if (length <= 0 || std::from_chars(line, line + length, at).ec != std::errc())
        return std::nullopt;
    const auto since = std::chrono::nanoseconds(monotonicNow() - at);
    // A moment ahead of our clock gives zero, not a negative age.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(since, std::chrono::nanoseconds(0)));
}

std::string PassBeat::besideSocket(const std::string& socketPath) {
    const std::string suffix = ".sock";
    if (socketPath.ends_with(suffix))
        return socketPath.substr(0, socketPath.size() - suffix.size()) + ".pass";
    return socketPath + ".pass";
}

}  // namespace kestrova

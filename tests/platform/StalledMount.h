#pragma once

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrova::test {

// A FUSE file system that takes requests and answers none after its start, as one whose
// daemon stopped: whatever looks a path up under it waits until the connection is cut.
// Mounting it takes the right to mount.
class StalledMount {
public:
    explicit StalledMount(std::filesystem::path at) : at_(std::move(at)) {
        std::filesystem::create_directories(at_);
        fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd_ < 0)
            return;
        const auto options = "fd=" + std::to_string(fd_) +
                             ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                             ",group_id=" + std::to_string(::getgid());
        const auto flags = MS_NOSUID | MS_NODEV;
        if (::mount("kestrova-test", at_.c_str(), "fuse", flags, options.c_str()) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        if (!answerStart())
            cut();
    }
    ~StalledMount() { cut(); }
    StalledMount(const StalledMount&) = delete;
    StalledMount& operator=(const StalledMount&) = delete;

    bool mounted() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return at_; }

    // Whether a name was looked up within a moment: someone waits under the mount.
    bool lookedUp() {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 50) != 1 ||
            ::read(fd_, buffer_.data(), buffer_.size()) < ssize_t(sizeof(fuse_in_header)))
            return false;
        fuse_in_header in{};
        std::memcpy(&in, buffer_.data(), sizeof in);
        return in.opcode == FUSE_LOOKUP;
    }

    // From now on it answers every name looked up with "no such file", at once, and nothing
    // else: whatever looks finds the folder empty, and what makes a file there waits.
    void findNothing() {
        answering_ = std::thread([this] {
            while (!stopping_) {
                pollfd ready{fd_, POLLIN, 0};
                if (::poll(&ready, 1, 50) != 1)
                    continue;
                if (::read(fd_, buffer_.data(), buffer_.size()) < ssize_t(sizeof(fuse_in_header)))
                    continue;
                fuse_in_header in{};
                std::memcpy(&in, buffer_.data(), sizeof in);
                if (in.opcode != FUSE_LOOKUP) {
                    heldOther_ = true;
                    continue;
                }
                const fuse_out_header out{sizeof(fuse_out_header), -ENOENT, in.unique};
                (void)::write(fd_, &out, sizeof out);
            }
        });
    }
    // Whether, finding nothing, it was asked for more than a name and held that.
    bool heldOther() const { return heldOther_; }

    // Runs `work` here, and cuts the mount should it not return within `patience`, so that a
    // caller the mount holds lets the test end; whether the mount is still there after says
    // whether `work` was held.
    template <typename Work>
    void guarding(std::chrono::milliseconds patience, Work&& work) {
        std::mutex mutex;
        std::condition_variable returned;
        bool done = false;
        std::thread guard([&] {
            std::unique_lock lock(mutex);
            if (!returned.wait_for(lock, patience, [&] { return done; }))
                cut();
        });
        work();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        returned.notify_all();
        guard.join();
    }

    // Every request waiting fails.
    void cut() {
        stopping_ = true;
        if (answering_.joinable())
            answering_.join();
        if (fd_ < 0)
            return;
        ::close(fd_);
        fd_ = -1;
        ::umount2(at_.c_str(), MNT_DETACH);
    }

private:
    // The one answer: the start, after which requests come through.
    bool answerStart() {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 10000) != 1 || ::read(fd_, buffer_.data(), buffer_.size()) < 0)
            return false;
        fuse_in_header in{};
        std::memcpy(&in, buffer_.data(), sizeof in);
        if (in.opcode != FUSE_INIT)
            return false;
        struct {
            fuse_out_header header;
            fuse_init_out init;
        } out{};
        out.header = {sizeof out, 0, in.unique};
        out.init.major = FUSE_KERNEL_VERSION;
        out.init.minor = FUSE_KERNEL_MINOR_VERSION;
        out.init.max_write = 4096;
        // Lookups in one folder go through together, not one at a time behind a lock.
        out.init.flags = FUSE_PARALLEL_DIROPS;
        return ::write(fd_, &out, sizeof out) == static_cast<ssize_t>(sizeof out);
    }

    std::filesystem::path at_;
    std::atomic<int> fd_ = -1;
    std::atomic<bool> heldOther_ = false;
    std::atomic<bool> stopping_ = false;
    std::thread answering_;
    std::vector<char> buffer_ = std::vector<char>(std::size_t(1) << 17);
};

}  // namespace kestrova::test

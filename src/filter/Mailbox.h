#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace kestrova {

// Hands values from one thread to another that waits in epoll. Posting never waits on the
// reader: the lock is held only to move a value in or out, and a full mailbox lets go of
// its oldest value instead of growing.
template <typename T>
class Mailbox {
public:
    explicit Mailbox(std::size_t capacity)
        : capacity_(capacity), fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Mailbox() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // Readable while values wait (and at times just after they were taken).
    int fd() const { return fd_; }

    void post(T value) {
        {
            std::lock_guard lock(mutex_);
            if (values_.size() >= capacity_) {
                values_.pop_front();
                ++dropped_;
            }
            values_.push_back(std::move(value));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(fd_, &one, sizeof one);
    }

    // Every waiting value, oldest first.
    std::vector<T> take() {
        // Cleared before taking: a value posted meanwhile is taken now or wakes the reader.
        std::uint64_t count = 0;
        [[maybe_unused]] const auto cleared = read(fd_, &count, sizeof count);
        std::deque<T> values;
        {
            std::lock_guard lock(mutex_);
            values.swap(values_);
        }
        return {std::make_move_iterator(values.begin()), std::make_move_iterator(values.end())};
    }

    // Values let go because the mailbox was full.
    std::size_t dropped() const {
        std::lock_guard lock(mutex_);
        return dropped_;
    }

private:
    std::size_t capacity_;
    int fd_;
    mutable std::mutex mutex_;
    std::deque<T> values_;
    std::size_t dropped_ = 0;
};

}  // namespace kestrova

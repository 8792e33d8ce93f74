/*
 * Queues system events for an owner that waits on an eventfd, which queue() makes readable and
 * takeEvents() resets while handing over the list.
 */
#include "platform/memory/MemorySystemEvents.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kestrova {

MemorySystemEvents::MemorySystemEvents() : eventFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

MemorySystemEvents::~MemorySystemEvents() {
    if (eventFd_ >= 0)
        ::close(eventFd_);
}

std::vector<SystemEvent> MemorySystemEvents::takeEvents() {
    if (eventFd_ >= 0) {
        // One read sets the whole counter back to zero, however many writes came before. The
        // descriptor is non-blocking, so taking with nothing queued returns at once instead of
        // waiting.
        std::uint64_t count = 0;
        [[maybe_unused]] auto ignored = ::read(eventFd_, &count, sizeof count);
    }
    return std::exchange(events_, {});
}

// Like the real source, a kind seen twice before the owner looked is one event.
void MemorySystemEvents::queue(SystemEvent event) {
    if (std::find(events_.begin(), events_.end(), event) == events_.end())
        events_.push_back(event);
    if (eventFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(eventFd_, &one, sizeof one);
    }
}

}  // namespace kestrova

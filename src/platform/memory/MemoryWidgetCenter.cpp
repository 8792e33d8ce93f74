/*
 * Counts reload requests and signals them through an eventfd, so that takeReload() can tell
 * whether new ones came since it was last called.
 */
#include "platform/memory/MemoryWidgetCenter.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace kestrova {

MemoryWidgetCenter::MemoryWidgetCenter() : eventFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

MemoryWidgetCenter::~MemoryWidgetCenter() {
    if (eventFd_ >= 0)
        ::close(eventFd_);
}

void MemoryWidgetCenter::reloadAllTimelines() {
    ++reloads_;
    if (eventFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(eventFd_, &one, sizeof one);
    }
}

bool MemoryWidgetCenter::takeReload() {
    if (eventFd_ >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto ignored = ::read(eventFd_, &count, sizeof count);
    }
    // Several requests merge into one answer: after three reloads the counters are 3 and 0, so
    // this call gives true and the next, at 3 and 3, false.
    const bool came = taken_ != reloads_;
    taken_ = reloads_;
    return came;
}

}  // namespace kestrova

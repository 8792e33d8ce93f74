/*
 * Turns kernel notices into clock and time-zone events for a caller that waits on one descriptor.
 * An epoll set holds a timer and an inotify queue; once it turns readable, takeEvents drains both,
 * arms a cancelled timer again and moves the zone watch when the link changed. A descriptor that
 * could not be made stays negative and its source is skipped.
 */
#include "platform/linux/LinuxSystemEvents.h"

#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace kestrova {
namespace fs = std::filesystem;

namespace {

// IN_MOVED_TO catches a file renamed over the old one; IN_CLOSE_WRITE comes once a writer is done,
// not at each write.
constexpr std::uint32_t kEntryChanges =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB;

}  // namespace

LinuxSystemEvents::LinuxSystemEvents(fs::path root) : etc_(std::move(root) / "etc") {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    timer_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    armClock();
    if (inotify_ >= 0) {
        // The folder is watched, not the link: a watch on the file itself would stay with the old
        // one after a replacement.
        etcWatch_ = ::inotify_add_watch(inotify_, etc_.c_str(), kEntryChanges);
        watchZoneTarget();
    }
    for (int fd : {timer_, inotify_}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (epoll_ >= 0 && fd >= 0)
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }
}

LinuxSystemEvents::~LinuxSystemEvents() {
    for (int fd : {epoll_, timer_, inotify_}) {
        if (fd >= 0)
            ::close(fd);
    }
}

// An absolute expiry far ahead: the timer never fires, it is only ever cancelled.
void LinuxSystemEvents::armClock() {
    if (timer_ < 0)
        return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    itimerspec far{};
    far.it_value.tv_sec = now.tv_sec + 365L * 24 * 3600;
    ::timerfd_settime(timer_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr);
}

// The zone file itself can change (a tzdata update) while the link stays.
void LinuxSystemEvents::watchZoneTarget() {
    // inotify gives one descriptor per watched folder, so a target watch equal to etcWatch_ is the
    // /etc watch itself, and removing it would end both.
    if (targetWatch_ >= 0 && targetWatch_ != etcWatch_)
        ::inotify_rm_watch(inotify_, targetWatch_);
    targetWatch_ = -1;
    targetName_.clear();
    std::error_code error;
    const auto target = fs::canonical(etc_ / "localtime", error);
    // A missing or dangling link leaves no target watch; the next change to localtime in /etc
    // tries again.
    if (error || target.parent_path() == fs::canonical(etc_, error))
        return;
    targetWatch_ = ::inotify_add_watch(inotify_, target.parent_path().c_str(), kEntryChanges);
    targetName_ = target.filename().string();
}

std::vector<SystemEvent> LinuxSystemEvents::takeEvents() {
    std::vector<SystemEvent> events;
    if (timer_ >= 0) {
        std::uint64_t expirations = 0;
        // After the clock was set the read fails with ECANCELED; otherwise the nonblocking timer
        // gives EAGAIN, which is no event.
        if (::read(timer_, &expirations, sizeof expirations) < 0 && errno == ECANCELED) {
            events.push_back(SystemEvent::clockChanged);
            armClock();
        }
    }
    bool zone = false;
    // Moving the watch to a new zone file queues a notice for the old watch; a second
    // round reads it (and anything that came meanwhile), so nothing stays readable.
    for (int round = 0; round < 3 && inotify_ >= 0; ++round) {
        bool relink = false;
        alignas(inotify_event) std::array<char, 4096> buffer{};
        for (;;) {
            const auto length = ::read(inotify_, buffer.data(), buffer.size());
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // The length counts padding zeros too; the copy stops at the first one.
                const std::string name = event->len ? event->name : "";
                if (event->wd == etcWatch_ && (name == "localtime" || name == "timezone")) {
                    zone = true;
                    relink = relink || name == "localtime";
                } else if (event->wd == targetWatch_ && name == targetName_) {
                    zone = true;
                }
            }
        }
        if (!relink)
            break;
        watchZoneTarget();
    }
    // However many notices were read, the caller gets one zone event.
    if (zone)
        events.push_back(SystemEvent::timeZoneChanged);
    return events;
}

}  // namespace kestrova

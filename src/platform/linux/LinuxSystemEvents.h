#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ports/SystemEvents.h"

namespace kestrova {

// Clock changes through a realtime timerfd armed with TFD_TIMER_CANCEL_ON_SET
// (the kernel cancels it whenever the clock is set); time-zone changes through
// inotify on /etc/localtime, /etc/timezone and the zone file /etc/localtime names.
class LinuxSystemEvents final : public SystemEvents {
public:
    // `root` stands for "/" (a test's folder with its own etc/).
    explicit LinuxSystemEvents(std::filesystem::path root = "/");
    ~LinuxSystemEvents() override;
    LinuxSystemEvents(const LinuxSystemEvents&) = delete;
    LinuxSystemEvents& operator=(const LinuxSystemEvents&) = delete;

    int eventDescriptor() const override { return epoll_; }
    std::vector<SystemEvent> takeEvents() override;

private:
    void armClock();
    void watchZoneTarget();

    std::filesystem::path etc_;
    int epoll_ = -1;
    int timer_ = -1;
    int inotify_ = -1;
    int etcWatch_ = -1;
    int targetWatch_ = -1;
    std::string targetName_;  // the zone file's name inside its watched folder
};

}  // namespace kestrova

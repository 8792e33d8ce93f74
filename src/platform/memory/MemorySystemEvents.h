#pragma once

#include <vector>

#include "ports/SystemEvents.h"

namespace kestrova {

// Events the test queues, readable through an eventfd like the real ones.
class MemorySystemEvents final : public SystemEvents {
public:
    MemorySystemEvents();
    ~MemorySystemEvents() override;
    MemorySystemEvents(const MemorySystemEvents&) = delete;
    MemorySystemEvents& operator=(const MemorySystemEvents&) = delete;

    int eventDescriptor() const override { return eventFd_; }
    std::vector<SystemEvent> takeEvents() override;
    void queue(SystemEvent event);

private:
    std::vector<SystemEvent> events_;
    int eventFd_ = -1;
};

}  // namespace kestrova

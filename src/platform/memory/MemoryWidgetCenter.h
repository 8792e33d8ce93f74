#pragma once

#include <cstdint>

#include "ports/WidgetCenter.h"

namespace kestrova {

// Counts the requests; the widget's side sees them through an eventfd like the real one.
class MemoryWidgetCenter final : public WidgetCenter {
public:
    MemoryWidgetCenter();
    ~MemoryWidgetCenter() override;
    MemoryWidgetCenter(const MemoryWidgetCenter&) = delete;
    MemoryWidgetCenter& operator=(const MemoryWidgetCenter&) = delete;

    void reloadAllTimelines() override;
    int reloadDescriptor() const override { return eventFd_; }
    bool takeReload() override;

    // Requests made so far.
    std::int64_t reloads() const { return reloads_; }

private:
    std::int64_t reloads_ = 0;
    std::int64_t taken_ = 0;
    int eventFd_ = -1;
};

}  // namespace kestrova

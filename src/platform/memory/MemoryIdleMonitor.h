#pragma once

#include <optional>

#include "ports/IdleMonitor.h"

namespace kestrova {

// Idle seconds the test sets; unknown until it does.
class MemoryIdleMonitor final : public IdleMonitor {
public:
    std::optional<double> idleSeconds() override { return seconds_; }
    void setIdleSeconds(std::optional<double> seconds) { seconds_ = seconds; }

private:
    std::optional<double> seconds_;
};

}  // namespace kestrova

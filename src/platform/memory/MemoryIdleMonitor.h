#pragma once

#include <optional>

#include "ports/IdleMonitor.h"

namespace kestrova {

// Idle seconds the test sets; unknown until it does.
class MemoryIdleMonitor final : public IdleMonitor {
public:
    std::optional<double> idleSeconds() override {
        ++questions_;
        return seconds_;
    }
    void setIdleSeconds(std::optional<double> seconds) { seconds_ = seconds; }
    // How often idleSeconds was asked.
    int questions() const { return questions_; }

private:
    std::optional<double> seconds_;
    int questions_ = 0;
};

}  // namespace kestrova

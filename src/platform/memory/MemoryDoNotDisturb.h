#pragma once

#include <optional>

#include "ports/DoNotDisturb.h"

namespace kestrova {

// A switch the test turns; unavailable until it does.
class MemoryDoNotDisturb final : public DoNotDisturb {
public:
    std::optional<bool> isOn() const override { return on_; }
    void setOnChange(ChangeHandler handler) override { handler_ = std::move(handler); }

    // Tells the handler only when the reading changes, as a desktop does.
    void set(std::optional<bool> on) {
        if (on == on_) {
            return;
        }
        on_ = on;
        if (handler_) {
            handler_(on_);
        }
    }

private:
    std::optional<bool> on_;
    ChangeHandler handler_;
};

}  // namespace kestrova

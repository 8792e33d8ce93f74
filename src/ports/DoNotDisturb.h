#pragma once

#include <functional>
#include <optional>

namespace kestrova {

// The desktop's do-not-disturb switch, where the desktop tells it.
class DoNotDisturb {
public:
    // Called on the owner's thread with the new reading; none when the desktop stopped
    // telling.
    using ChangeHandler = std::function<void(std::optional<bool> on)>;

    virtual ~DoNotDisturb() = default;

    // Whether do-not-disturb is on; none while unknown or where the desktop has no such switch.
    virtual std::optional<bool> isOn() const = 0;
    // One handler; a later call replaces it.
    virtual void setOnChange(ChangeHandler handler) = 0;
};

}  // namespace kestrova

#pragma once

#include <optional>

namespace kestrova {

// How long the user has left keyboard and pointer alone.
class IdleMonitor {
public:
    virtual ~IdleMonitor() = default;

    // Seconds since the last input of any kind; none when the desktop does not tell.
    virtual std::optional<double> idleSeconds() = 0;
};

}  // namespace kestrova

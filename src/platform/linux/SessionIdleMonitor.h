#pragma once

#include <memory>
#include <optional>

#include "platform/IdleMonitor.h"

namespace kestrova {

// The session's idle time from whichever source the desktop offers: the X server
// in an X11 session, the compositor or screen saver over D-Bus otherwise (under
// Wayland the X server sees only the input of X11 windows). Unknown when neither answers.
class SessionIdleMonitor final : public IdleMonitor {
public:
    SessionIdleMonitor();
    std::optional<double> idleSeconds() override;

private:
    std::unique_ptr<IdleMonitor> source_;
};

}  // namespace kestrova

#pragma once

#include <memory>
#include <optional>

#include "ports/IdleMonitor.h"

namespace kestrova {

class SystemLog;
struct DesktopSession;

// The session's idle time from whichever source the desktop offers: the X server
// in an X11 session; under Wayland, where the X server sees only the input of X11
// windows, Mutter over D-Bus (GNOME) or KWin through the idle-notify protocol (KDE Plasma).
// Unknown on other desktops; `log` hears that once.
class SessionIdleMonitor final : public IdleMonitor {
public:
    explicit SessionIdleMonitor(SystemLog* log = nullptr);
    explicit SessionIdleMonitor(const DesktopSession& session);
    std::optional<double> idleSeconds() override;

private:
    std::unique_ptr<IdleMonitor> source_;
};

}  // namespace kestrova

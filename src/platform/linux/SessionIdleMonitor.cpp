#include "platform/linux/SessionIdleMonitor.h"

#include "platform/linux/DbusIdleMonitor.h"
#include "platform/linux/DesktopSession.h"
#include "platform/linux/WaylandIdleMonitor.h"
#include "platform/linux/X11IdleMonitor.h"

namespace kestrova {

SessionIdleMonitor::SessionIdleMonitor(SystemLog* log) : SessionIdleMonitor(DesktopSession::current()) {
    if (log)
        logUnsupportedDesktopOnce(*log);
}

SessionIdleMonitor::SessionIdleMonitor(const DesktopSession& session) {
    switch (session.backend) {
    case DesktopBackend::x11:
        // A session that names no type may still have only a bus.
        source_ = X11IdleMonitor::connect();
        if (!source_)
            source_ = DbusIdleMonitor::connect();
        break;
    case DesktopBackend::gnomeWayland:
        source_ = DbusIdleMonitor::connect();
        break;
    case DesktopBackend::kdeWayland:
        // KWin under Wayland tells the idle time only to Wayland clients.
        source_ = WaylandIdleMonitor::connect();
        if (!source_)
            source_ = DbusIdleMonitor::connect();
        break;
    case DesktopBackend::unknown:
        break;
    }
}

std::optional<double> SessionIdleMonitor::idleSeconds() {
    return source_ ? source_->idleSeconds() : std::nullopt;
}

}  // namespace kestrova

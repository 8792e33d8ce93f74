#include "platform/linux/SessionIdleMonitor.h"

#include <cstdlib>
#include <cstring>

#include "platform/linux/DbusIdleMonitor.h"
#include "platform/linux/X11IdleMonitor.h"

namespace kestrova {

SessionIdleMonitor::SessionIdleMonitor() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (!type || std::strcmp(type, "wayland") != 0)
        source_ = X11IdleMonitor::connect();
    if (!source_)
        source_ = DbusIdleMonitor::connect();
}

std::optional<double> SessionIdleMonitor::idleSeconds() {
    return source_ ? source_->idleSeconds() : std::nullopt;
}

}  // namespace kestrova

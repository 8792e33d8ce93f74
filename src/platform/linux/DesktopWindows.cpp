/*
 * Picks the window source from the session's backend alone, and leaves it to that source's
 * connect() to make the object the caller then owns.
 */
#include "platform/linux/DesktopWindows.h"

#include "platform/linux/DesktopSession.h"
#include "platform/linux/GnomeShellWindows.h"
#include "platform/linux/KWinWindows.h"
#include "platform/linux/X11Windows.h"

namespace kestrova {

std::unique_ptr<DesktopWindows> DesktopWindows::forSession(const DesktopSession& session) {
    switch (session.backend) {
    case DesktopBackend::x11:
        return X11Windows::connect();
    case DesktopBackend::gnomeWayland:
        return GnomeShellWindows::connect();
    case DesktopBackend::kdeWayland:
        return KWinWindows::connect();
    case DesktopBackend::unknown:
        break;
    }
    // Reached for an unknown backend, so callers must check for null.
    return nullptr;
}

}  // namespace kestrova

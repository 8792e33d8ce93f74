/*
 * Maps the session's environment variables to the backend that can tell windows and idle time.
 * current() reads the environment and passes it to choose(), which works on its arguments alone;
 * unsupportedNotice() then words the case where no backend fits. The log function detects the
 * session afresh on each call.
 */
#include "platform/linux/DesktopSession.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>

#include "foundation/AsciiText.h"
#include "ports/SystemLog.h"

namespace kestrova {

namespace {

// Compares whole list items, and `wanted` must be lower case: "ubuntu:GNOME" fails on "ubuntu",
// then matches "gnome".
bool listsDesktop(std::string_view desktops, std::string_view wanted) {
    while (!desktops.empty()) {
        const auto colon = desktops.find(':');
        if (AsciiText::lowercased(desktops.substr(0, colon)) == wanted)
            return true;
        if (colon == std::string_view::npos)
            break;
        desktops.remove_prefix(colon + 1);
    }
    return false;
}

// An unset variable reads as empty, since a std::string cannot be built from null.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

DesktopSession DesktopSession::choose(std::string_view sessionType, std::string_view desktop,
                                      std::string_view display, std::string_view waylandDisplay) {
    DesktopSession session{DesktopBackend::unknown, std::string(sessionType), std::string(desktop)};
    std::string type = AsciiText::lowercased(sessionType);
    // A type of x11 or wayland outranks the displays; "tty" with neither display set stays "tty"
    // and ends as unknown.
    if (type != "x11" && type != "wayland")
        type = !waylandDisplay.empty() ? "wayland" : !display.empty() ? "x11" : type;
    if (type == "x11")
        session.backend = DesktopBackend::x11;
    else if (type == "wayland" && listsDesktop(desktop, "gnome"))
        session.backend = DesktopBackend::gnomeWayland;
    else if (type == "wayland" && listsDesktop(desktop, "kde"))
        session.backend = DesktopBackend::kdeWayland;
    return session;
}

DesktopSession DesktopSession::current() {
    return choose(environment("XDG_SESSION_TYPE"), environment("XDG_CURRENT_DESKTOP"),
                  environment("DISPLAY"), environment("WAYLAND_DISPLAY"));
}

std::optional<std::string> DesktopSession::unsupportedNotice() const {
    if (backend != DesktopBackend::unknown)
        return std::nullopt;
    const std::string name = desktop.empty() ? "an unnamed desktop" : desktop;
    return "The front application and idle time are unknown in this session (" +
           (sessionType.empty() ? std::string("no session type") : sessionType) + ", " + name +
           "): usage is not counted. Kestrova reads them on X11, and on Wayland under GNOME "
           "and KDE Plasma.";
}

void logUnsupportedDesktopOnce(SystemLog& log) {
    static std::atomic<bool> logged{false};
    const auto notice = DesktopSession::current().unsupportedNotice();
    // The notice is tested first, so a supported session leaves the flag unset; exchange() lets a
    // single thread see false and write.
    if (notice && !logged.exchange(true))
        log.error(*notice);
}

}  // namespace kestrova

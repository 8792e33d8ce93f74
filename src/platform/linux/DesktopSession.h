#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

class SystemLog;

// Which window and idle sources a desktop session offers.
enum class DesktopBackend {
    x11,           // the X server: _NET_ACTIVE_WINDOW and the screensaver extension
    gnomeWayland,  // GNOME Shell's extension of ours, and Mutter's idle monitor
    kdeWayland,    // a KWin script of ours, and the session's screen saver
    unknown,       // nothing tells the front application or the idle time
};

struct DesktopSession {
    DesktopBackend backend = DesktopBackend::unknown;
    std::string sessionType;  // as $XDG_SESSION_TYPE gave it
    std::string desktop;      // as $XDG_CURRENT_DESKTOP gave it

    // From $XDG_SESSION_TYPE and $XDG_CURRENT_DESKTOP (a colon-separated list,
    // "ubuntu:GNOME"). A session that names neither x11 nor wayland (startx from a
    // console is "tty"; a test's X server sets none) is told by its displays:
    // $WAYLAND_DISPLAY first (XWayland sets $DISPLAY too), then $DISPLAY.
    static DesktopSession choose(std::string_view sessionType, std::string_view desktop,
                                 std::string_view display = "", std::string_view waylandDisplay = "");
    static DesktopSession current();

    // Why the front application and idle time are unknown here; none where they are not.
    std::optional<std::string> unsupportedNotice() const;
};

// Writes the current session's unsupported notice to the log, once per process.
void logUnsupportedDesktopOnce(SystemLog& log);

}  // namespace kestrova

#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrova {

struct DesktopSession;

// Our GNOME Shell extension in the user's own extensions folder, and turning it on.
class GnomeShellExtension {
public:
    enum class Installed { unchanged, written, failed };
    enum class Enabled {
        enabled,
        // The shell has not seen the extension yet: it reads new extensions at login.
        atNextLogin,
        noShell,  // GNOME Shell is not on the session bus
        failed,
    };

    // `$XDG_DATA_HOME/gnome-shell/extensions/<uuid>`, as $XDG_DATA_HOME (else ~/.local/share) says.
    static std::optional<std::filesystem::path> userFolder();
    // Writes the extension this program carries into `folder`, replacing any other
    // version there; files already the same are left alone.
    static Installed install(const std::filesystem::path& folder);
    // Asks GNOME Shell to enable it for this user (it keeps it enabled at later
    // logins). Waits for the shell at most `timeoutMs`: call it off the main thread.
    static Enabled enable(int timeoutMs = 2000);

    // For the diagnostics; none when enabled.
    static std::optional<std::string> notice(Installed installed, Enabled enabled);

    // What a program does at start in a GNOME Wayland session: installs this
    // version in the user's folder and enables it. The diagnostics' notice, none when
    // all is well or when the session is not GNOME's. Waits on the shell like enable().
    static std::optional<std::string> prepare(const DesktopSession& session);
};

}  // namespace kestrova

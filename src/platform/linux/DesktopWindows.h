#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "ports/Workspace.h"

namespace kestrova {

class AppIdentifier;
struct DesktopSession;

// What the window system tells about the user's windows: which one has the focus,
// which processes own windows, and polite close requests. One shape for the X11
// window manager and for the Wayland shells, which only the shell itself can ask.
class DesktopWindows {
public:
    struct Focus {
        // The desktop-entry id the shell itself names for the window, when it does.
        std::optional<std::string> applicationId;
        // The window's class (X11 WM_CLASS), matched against desktop entries; "" without one.
        std::string windowClass;
        std::optional<ProcessId> pid;

        friend bool operator==(const Focus&, const Focus&) = default;
    };

    virtual ~DesktopWindows() = default;

    // Readable when the focus may have changed; -1 when there is nothing to wait on.
    virtual int eventDescriptor() const = 0;
    // Drains what is queued; whether the focus may have changed since the last call.
    virtual bool takeFocusChange() = 0;
    // The focused window; none when no window has the focus or the shell does not tell.
    virtual std::optional<Focus> focus() = 0;
    virtual std::set<ProcessId> windowOwners() = 0;
    // The classes of each owner's windows; empty where the source does not tell.
    virtual std::map<ProcessId, std::set<std::string>> windowClasses() { return {}; }
    // Asks every window of the process to close; false when it has none to ask.
    virtual bool requestClose(ProcessId pid) = 0;
    // Processes that make up the desktop itself (panels, the window manager).
    virtual std::set<ProcessId> desktopProcesses() = 0;
    // Why the focus is unknown, for the diagnostics; none while the source answers.
    virtual std::optional<std::string> unavailableReason() { return std::nullopt; }

    // The source this session offers; none for a session no source serves (or an
    // X11 session without a reachable server).
    static std::unique_ptr<DesktopWindows> forSession(const DesktopSession& session);
};

}  // namespace kestrova

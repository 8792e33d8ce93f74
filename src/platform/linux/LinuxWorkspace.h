#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Workspace.h"
#include "platform/linux/AppIdentifier.h"
#include "platform/linux/DesktopWindows.h"
#include "platform/linux/ProcFs.h"

namespace kestrova {

class SystemLog;

// The user's applications from /proc, grouped by desktop-entry identity; the front
// application, activations and close requests from the session's window source
// (the X11 window manager, GNOME Shell's extension or a KWin script); launches from
// a /proc scan at every takeEvents(). A scan lists /proc only when a pid was handed
// out since the last one, and reads only new processes; every known one's stat is
// read again every `recheckInterval`, which notices an exec (kernel threads never
// exec), and after a longer gap between scans, which could hide a reused pid; a pid
// a quit request found reused is read at the next scan. A quit request is a close
// request to the process's windows; signals go through pidfds after the start time
// read at listing is checked again, so a reused pid is never hit. Processes of the
// session and the desktop, other users' and our own are never signalled.
class LinuxWorkspace final : public Workspace {
public:
    // The window source of the current session. Without one (no display, or a
    // Wayland desktop no source serves: X11 sees only some windows there) the front
    // is unknown and no activations are reported; `log` hears why, once.
    explicit LinuxWorkspace(AppIdentifier identifier, SystemLog* log = nullptr);
    LinuxWorkspace(AppIdentifier identifier, std::unique_ptr<DesktopWindows> windows,
                   SystemLog* log = nullptr, ProcFs proc = ProcFs());
    ~LinuxWorkspace() override;
    LinuxWorkspace(const LinuxWorkspace&) = delete;
    LinuxWorkspace& operator=(const LinuxWorkspace&) = delete;

    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontApplication() override;
    QuitResult requestQuit(ProcessId pid) override;
    QuitResult terminate(ProcessId pid) override;
    QuitResult forceQuit(ProcessId pid) override;
    bool isProtected(ProcessId pid) override;
    int eventDescriptor() const override;
    std::vector<WorkspaceEvent> takeEvents() override;

    // Why the front application is unknown, for the diagnostics; none while it is known.
    std::optional<std::string> frontUnknownReason();

    // Executable names never signalled: display servers, window managers,
    // compositors, shells and panels, screen lockers, polkit agents, buses, systemd
    // and this product's own programs.
    static const std::set<std::string>& protectedNames();
    // Whether a process of this name is one of them; `comm` may be cut to 15 bytes.
    static bool isProtectedName(const std::string& executableName, const std::string& comm);

    static constexpr std::chrono::seconds recheckInterval{3};

private:
    struct Process {
        std::uint64_t startTicks = 0;
        std::optional<AppIdentity> identity;
        std::string comm;
        bool kernelThread = false;
        // This user's processes only: a launcher script that execs its program keeps
        // its comm when named after it, so the executable tells the exec.
        std::optional<std::string> executable;
    };
    // Brings `processes_` up to date: identities of this user's processes, kept from
    // scan to scan.
    void scan();
    std::vector<ProcessId> knownPids() const;
    std::optional<RunningApplication> describe(ProcessId pid, const Process& process,
                                               const std::set<ProcessId>& windowOwners) const;
    std::set<ProcessId> windowOwners();
    bool isProtected(ProcessId pid, const ProcessStat& stat);
    enum class Request { close, terminate, kill };
    QuitResult send(ProcessId pid, Request request);
    // Listed processes of the same application whose parent chain reaches `pid`.
    std::vector<ProcessId> descendants(ProcessId pid) const;
    std::optional<std::pair<std::optional<std::string>, ProcessId>> front();

    AppIdentifier identifier_;
    ProcFs proc_;
    uid_t uid_;
    std::map<ProcessId, Process> processes_;
    std::chrono::steady_clock::time_point checked_;  // every known stat last read
    std::chrono::steady_clock::time_point scanned_;
    std::optional<ProcessId> lastPid_;  // as read at the last scan
    std::set<ProcessId> stale_;  // listed pids whose start time no longer matched
    std::map<ProcessId, std::uint64_t> listed_;  // start ticks as last listed
    std::set<std::string> runningIds_;
    std::optional<std::pair<std::optional<std::string>, ProcessId>> lastFront_;
    void noteReason();

    std::unique_ptr<DesktopWindows> windows_;
    SystemLog* log_;
    std::optional<std::string> loggedReason_;
    bool windowSourceAnswers_ = false;
};

}  // namespace kestrova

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

#include "ports/Workspace.h"
#include "platform/linux/AppIdentifier.h"
#include "platform/linux/DesktopWindows.h"
#include "platform/linux/ExecutableFingerprints.h"
#include "platform/linux/ProcFs.h"
#include "platform/linux/ProcessGlances.h"
#include "platform/linux/ProcessIdentities.h"
#include "platform/linux/ProcessPrograms.h"

namespace kestrova {

class SystemLog;

// The user's applications from /proc, grouped by desktop-entry identity; the front
// application, activations and close requests from the session's window source
// (the X11 window manager, GNOME Shell's extension or a KWin script); launches from
// a /proc scan at every takeEvents(). A pass (beginPass() to endPass()) asks all its
// questions of one scan. A scan lists /proc only when a pid was handed out since the
// last one, and reads only new processes. Every `recheckInterval` each known process of
// the user's is looked at again for an exec (kernel threads never exec): its executable
// link and comm where the link can be read, its stat where not. A known pid is read whole again
// when it may have been reused: when it lies among the pids handed out since the last
// scan, at the recheck where those are unknown, after a longer gap between scans, and
// when a quit request found it reused. A process read anew, after an exec too, has its
// windows looked at, and a new window's process is read again when it exec'd since.
// Another user's process is known by its /proc entry's owner alone, nothing read of it.
// A window's process is the X server's word (or the shell's), never a property any
// client may write. A quit request is a close
// request to the process's windows; signals go through pidfds after the start time
// read at listing is checked again, so a reused pid is never hit. Processes of the
// session and the desktop, other users' and our own are never signalled; which they
// are is read from the executable itself, never from the name a process gives.
// A process running a copy of a ruled application's executable is that application,
// whatever its name, place or launch variables say (ExecutableFingerprints). A process whose
// identity only other files than its /proc entries tell is known as nothing until workers
// tell it (ProcessIdentities): any file may lie on a mount that never answers. Nothing
// under another process's /proc entry is read on the caller's thread (ProcessGlances): a
// scan waits a moment for its reads, and a process whose read has not landed is what is
// known of it (nothing, for one never read); one held for kHeldAfter is noted once.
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
    void setRuledApplications(const std::set<std::string>& ids) override;
    std::vector<Recognition> takeRecognitions() override;
    std::vector<UnseenProcess> takeUnseen() override;
    std::vector<std::string> takeNotes() override;
    int eventDescriptor() const override;
    std::vector<WorkspaceEvent> takeEvents() override;
    void beginPass() override;
    void endPass() override;

    // Why the front application is unknown, for the diagnostics; none while it is known.
    std::optional<std::string> frontUnknownReason();

    // Executable names never signalled: display servers, window managers,
    // compositors, shells and panels, screen lockers, polkit agents, buses, systemd
    // and this product's own programs.
    static const std::set<std::string>& protectedNames();
    // Whether a process is one of them, by its executable's file name; by its command
    // name (`comm`, perhaps cut to 15 bytes) only when the executable cannot be read.
    static bool isProtectedName(const std::string& executable, const std::string& comm);

    // Waits until every identity, program file and fingerprint asked for is read; for tests.
    void settleFingerprints();

    static constexpr std::chrono::seconds recheckInterval{3};
    // A process whose read has not landed for this long is noted.
    static constexpr std::chrono::seconds kHeldAfter{3};

private:
    using Program = ProcessPrograms::Program;
    struct Process {
        std::uint64_t startTicks = 0;
        std::optional<AppIdentity> identity;
        std::string comm;
        bool kernelThread = false;
        // This user's processes only: a launcher script that execs its program keeps
        // its comm when named after it, so the executable tells the exec.
        std::optional<std::string> executable;
        // This user's process whose executable we may not read (not dumpable).
        bool hidden = false;
        // Read once per process and exec; again while a young one maps only its
        // executable, as a loader does before it maps the program it runs.
        std::vector<Program> programs;
        bool programsRead = false;
        bool programsSettled = true;
        ProcessPrograms::Ticket ticket = 0;  // its programs being read
        // Another user's, by its /proc entry's owner: nothing more of it was read.
        bool foreign = false;
        // Its identity being told off this thread: until then it is known as nothing.
        ProcessIdentities::Ticket identifying = 0;
        // Running when we started: not launched while we watched.
        bool atStart = false;
        ProcessId parent = 0;  // as read with it
        // The file behind `executable`: another file exec'd at the same path leaves its text
        // as it was.
        std::optional<FileNode> executableFile = std::nullopt;
    };
    // A scan, unless this pass has one already.
    void look();
    // Brings `processes_` up to date: identities of this user's processes, kept from
    // scan to scan.
    void scan();
    // A whole read of a process, which stops early while it still runs `known`'s program.
    static ProcessGlances::Ask wholeAsk(const Process* known);
    // A process met for the first time or after an exec, from its whole read; its identity
    // is asked of the identifying workers when its /proc entries do not tell it. None when
    // it ended, or changed under every read (the next scan lists /proc again).
    std::optional<Process> read(ProcessId pid, const ProcessGlances::Glance& glance);
    // Notes once each process whose read has been held for kHeldAfter.
    void noteHeld();
    // Takes the identities told since the last scan.
    void takeIdentities();
    // Reads a known process again when it exec'd since; false when it ended.
    bool current(ProcessId pid, Process& process);
    std::vector<RunningApplication> list();
    std::vector<ProcessId> knownPids() const;
    std::optional<RunningApplication> describe(ProcessId pid, const Process& process,
                                               const std::set<ProcessId>& windowOwners) const;
    std::set<ProcessId> windowOwners();
    bool isProtected(ProcessId pid, const ProcessGlances::Glance& glance);
    // Whether the process is an application shown in the menus or one with a rule.
    bool isApplication(ProcessId pid, const ProcessGlances::Glance& glance) const;
    // Whether a protected name belongs to an installed program, not a user's copy.
    static bool installed(const ProcessGlances::Glance& glance);
    enum class Request { close, terminate, kill };
    QuitResult send(ProcessId pid, Request request);
    // Listed processes of the same application whose parent chain reaches `pid`.
    std::vector<ProcessId> descendants(ProcessId pid) const;
    std::optional<std::pair<std::optional<std::string>, ProcessId>> front();
    // Takes the process for a ruled application when its program is a copy of one of
    // that application's, or, when its executable cannot be read, when its window's
    // class or its name is the application's; true while a fingerprint it needs is
    // being read.
    bool recognise(ProcessId pid, Process& process);
    // Keeps the fingerprint worker to the files still wanted, and hears what it refused.
    void tendFingerprints(bool withdraw);
    // Lets the readers and the notes forget processes and files that went.
    void prune();
    // Said once while `file` is one a process runs or a rule names.
    void note(const std::string& line, std::optional<ExecutableFingerprints::File> file = std::nullopt);
    std::optional<std::string> ruledByWindow(ProcessId pid);
    // Takes this user's processes whose window's class is a ruled application's for it,
    // whatever their program: all whenever the windows change, and those in `fresh`.
    void recogniseByWindows(const std::set<ProcessId>& fresh);
    std::optional<std::string> ruledByName(const Process& process) const;
    void told(const std::string& id, ProcessId pid, const std::string& executable, RecognitionBasis basis,
              const std::string& key);
    void recheckPending();

    // Shared with the identifying workers, which may outlive us held on a mount.
    std::shared_ptr<const AppIdentifier> identifier_;
    ProcFs proc_;
    uid_t uid_;
    std::map<ProcessId, Process> processes_;
    std::chrono::steady_clock::time_point checked_;  // every known stat last read
    std::chrono::steady_clock::time_point scanned_;
    std::optional<ProcessId> lastPid_;  // as read at the last scan
    std::set<ProcessId> stale_;  // listed pids whose start time no longer matched
    std::map<ProcessId, std::uint64_t> listed_;  // start ticks as last listed
    int passes_ = 0;  // open passes
    bool looked_ = false;  // scanned in the open pass
    bool relist_ = false;  // a process was left unread
    std::optional<std::vector<RunningApplication>> listing_;  // of the latest scan
    std::set<std::string> runningIds_;
    std::optional<std::pair<std::optional<std::string>, ProcessId>> lastFront_;
    void noteReason();

    struct Ruled {
        std::string id;
        std::string path;
        ExecutableFingerprints::File file;
    };
    std::vector<Ruled> ruled_;
    // Programs ruled applications' entries name, whose files a worker still looks up: the
    // path is anyone's to name, and may lie on a mount that never answers.
    std::vector<std::pair<std::string, std::string>> unfound_;  // (id, path)
    // Takes the ruled programs' files found since the last call into `ruled_`.
    void takeFoundRuled();
    std::set<std::string> ruledIds_;
    // Per ruled id, the names its windows and programs go by, lower-cased.
    std::map<std::string, std::set<std::string>> ruledNames_;
    std::set<ProcessId> pending_;  // waiting for a fingerprint
    std::vector<Recognition> recognitions_;
    std::set<std::pair<std::string, std::string>> recognised_;  // (id, what told it), said once
    std::vector<UnseenProcess> unseen_;
    std::vector<std::string> notes_;
    std::map<std::string, std::optional<ExecutableFingerprints::File>> noted_;
    std::optional<std::map<ProcessId, std::set<std::string>>> windowClasses_;  // read once a scan
    std::map<ProcessId, std::set<std::string>> windowClassesSeen_;
    std::set<std::pair<ProcessId, std::uint64_t>> toldUnseen_;  // (pid, start ticks)
    ExecutableFingerprints fingerprints_;
    // The files that may hold each process's program (its executable, what it maps, what
    // its first argument names), read off the pass: they may be large or never answer.
    ProcessPrograms programs_;
    ProcessIdentities identities_;
    ProcessGlances glances_;
    std::set<ProcessId> unread_;  // listed, and never read yet
    std::set<ProcessId> unreadAtStart_;  // listed at the start, and never read yet
    std::set<ProcessId> toldHeld_;  // noted as held, while they are

    std::unique_ptr<DesktopWindows> windows_;
    SystemLog* log_;
    std::optional<std::string> loggedReason_;
    bool windowSourceAnswers_ = false;
};

}  // namespace kestrova

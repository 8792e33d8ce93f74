#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrova {

using ProcessId = std::int32_t;

// One running application process. Processes of one application share its identifier.
struct RunningApplication {
    // The application's identity: its desktop-entry id ("org.mozilla.firefox").
    std::optional<std::string> bundleIdentifier;
    ProcessId processIdentifier = 0;
    std::optional<std::string> localizedName;
    // Seconds since boot (CLOCK_BOOTTIME) when the process started; none when the
    // system does not say. An age is SystemClock::uptime() minus this, which no
    // move of the wall clock disturbs.
    std::optional<double> launchUptime;
    // A user-facing application (shown in application menus and owning a window),
    // as opposed to a helper or background service.
    bool regular = false;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

enum class WorkspaceEventKind { launched, activated };

struct WorkspaceEvent {
    WorkspaceEventKind kind = WorkspaceEventKind::launched;
    std::optional<std::string> bundleIdentifier;
    ProcessId processIdentifier = 0;

    friend bool operator==(const WorkspaceEvent&, const WorkspaceEvent&) = default;
};

// What tied a process to an application other than its own name and place.
enum class RecognitionBasis {
    content,  // its program has the same code as one of the application's own
    window,   // its program cannot be read; its window's class is the application's
    name,     // its program cannot be read; it runs under the name of the application's
};

// A process taken for an application because its executable has the same content
// as one of the application's own, wherever it lies and whatever it is called, or,
// where its executable cannot be read, by what can be.
struct Recognition {
    std::string bundleIdentifier;
    ProcessId processIdentifier = 0;
    std::string executable;  // its program's path, or the name it runs under
    RecognitionBasis basis = RecognitionBasis::content;

    friend bool operator==(const Recognition&, const Recognition&) = default;
};

// A process of the user that nothing ties to any application, since its program
// cannot be read.
struct UnseenProcess {
    ProcessId processIdentifier = 0;
    std::string name;

    friend bool operator==(const UnseenProcess&, const UnseenProcess&) = default;
};

// What became of a request to quit or to force.
enum class QuitResult {
    sent,              // the request went out
    noWindow,          // nothing the desktop can ask to close (no window, or not one it sees)
    protectedProcess,  // a process nothing may signal (session, desktop, ours): nothing sent
    gone,              // not a listed process any more: it ended, or its pid now names another
    failed,            // the system refused
};

// The user's running applications, the one in front, and requests to quit.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Every application process of this user, processes of one application next to
    // each other. Quit requests are checked against the latest listing.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    // The application in front; none when nothing is, or when the desktop does not tell.
    virtual std::optional<RunningApplication> frontApplication() = 0;
    // Asks a listed process to quit as a user would: a close request to its windows,
    // which lets it ask to save. Nothing else is sent.
    virtual QuitResult requestQuit(ProcessId pid) = 0;
    // Tells a listed process to end (SIGTERM): most end at once, without asking.
    virtual QuitResult terminate(ProcessId pid) = 0;
    // Ends a listed process at once, with the processes of its application it started,
    // so none is left to start it again.
    virtual QuitResult forceQuit(ProcessId pid) = 0;
    // A process nothing may signal (the session, the desktop, ours, another user's).
    virtual bool isProtected(ProcessId pid) = 0;

    // The applications that have rules: a copy of one of their executables is known
    // as that application from then on, under any name and in any place.
    virtual void setRuledApplications(const std::set<std::string>& ids) = 0;
    // Processes recognised by content since the last call, oldest first.
    virtual std::vector<Recognition> takeRecognitions() = 0;
    // Processes found since the last call that nothing ties to an application, each
    // once, oldest first; only while some application has rules.
    virtual std::vector<UnseenProcess> takeUnseen() { return {}; }
    // Lines for the activity log on files read or refused to tell processes apart, each
    // said once, oldest first.
    virtual std::vector<std::string> takeNotes() { return {}; }

    // Readable when events may be waiting; -1 when only the owner's timer reads them.
    virtual int eventDescriptor() const = 0;
    // Launches and activations seen since the last call, oldest first. A launch may be
    // found only by this call: the owner calls it at least once a second as well.
    virtual std::vector<WorkspaceEvent> takeEvents() = 0;

    // Between these, everything asked is answered from one look at the processes, taken
    // at the first question; outside, each question looks afresh. They nest.
    virtual void beginPass() {}
    virtual void endPass() {}
};

// One pass's questions to the workspace, answered from one look.
class WorkspacePass {
public:
    explicit WorkspacePass(Workspace& workspace) : workspace_(workspace) { workspace_.beginPass(); }
    ~WorkspacePass() { workspace_.endPass(); }
    WorkspacePass(const WorkspacePass&) = delete;
    WorkspacePass& operator=(const WorkspacePass&) = delete;

private:
    Workspace& workspace_;
};

}  // namespace kestrova

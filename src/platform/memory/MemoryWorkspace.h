#pragma once

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "ports/Workspace.h"

namespace kestrova {

// A scripted desktop: the test sets the running applications and the front,
// queues events, and reads back every request. A request to a process that is not
// running answers `gone`; to a protected one, `protectedProcess`. A forced process
// ends at once; an asked or terminated one only when the test says so.
class MemoryWorkspace final : public Workspace {
public:
    struct Request {
        enum class Kind { quit, terminate, force } kind;
        ProcessId pid;
        friend bool operator==(const Request&, const Request&) = default;
    };

    MemoryWorkspace();
    ~MemoryWorkspace() override;
    MemoryWorkspace(const MemoryWorkspace&) = delete;
    MemoryWorkspace& operator=(const MemoryWorkspace&) = delete;

    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontApplication() override;
    QuitResult requestQuit(ProcessId pid) override;
    QuitResult terminate(ProcessId pid) override;
    QuitResult forceQuit(ProcessId pid) override;
    bool isProtected(ProcessId pid) override { return protected_.contains(pid); }
    void setRuledApplications(const std::set<std::string>& ids) override { ruled_ = ids; }
    std::vector<Recognition> takeRecognitions() override { return std::exchange(recognitions_, {}); }
    // An eventfd, readable while queued events wait.
    int eventDescriptor() const override { return eventFd_; }
    std::vector<WorkspaceEvent> takeEvents() override;

    void setRunning(std::vector<RunningApplication> apps);
    void setFront(std::optional<RunningApplication> front);
    void queue(WorkspaceEvent event);
    void setProtected(std::set<ProcessId> pids);
    void recognise(Recognition recognition) { recognitions_.push_back(std::move(recognition)); }
    // What the last setRuledApplications() said.
    const std::set<std::string>& ruled() const { return ruled_; }
    // While set, processes that are asked to quit end at once (leave the running list).
    void setQuitsWhenAsked(bool quits);
    // While set, processes that are terminated end at once.
    void setEndsWhenTerminated(bool ends);
    // A failing system: every request answers `failed` and changes nothing.
    void setFailing(bool failing);

    // Every request made, in order, those refused included.
    const std::vector<Request>& requests() const { return requests_; }

private:
    QuitResult handle(Request request);

    std::vector<RunningApplication> running_;
    std::optional<RunningApplication> front_;
    std::vector<WorkspaceEvent> events_;
    std::set<ProcessId> protected_;
    std::set<std::string> ruled_;
    std::vector<Recognition> recognitions_;
    std::vector<Request> requests_;
    bool quitsWhenAsked_ = false;
    bool endsWhenTerminated_ = false;
    bool failing_ = false;
    int eventFd_ = -1;
};

}  // namespace kestrova

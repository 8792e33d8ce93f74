#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ports/Workspace.h"

namespace kestrova {

// A workspace made on a worker, so that its first look at every process keeps nothing
// else waiting. Until it is made, it answers as a desktop where nothing runs: nothing is
// listed, nothing is in front, no request is sent and every pid is protected. Once made,
// its descriptor turns readable, and the first takeEvents() reports a launch of every
// application running then, so the pass that answered blind is followed at once by one
// that sees. Main thread only, as the workspace it holds.
class StartingWorkspace final : public Workspace {
public:
    using Make = std::function<std::unique_ptr<Workspace>()>;

    // Starts `make` on a worker at once.
    explicit StartingWorkspace(Make make);
    // Waits for the worker: the workspace it makes is ended here, not left to it.
    ~StartingWorkspace() override;
    StartingWorkspace(const StartingWorkspace&) = delete;
    StartingWorkspace& operator=(const StartingWorkspace&) = delete;

    // Whether the workspace is made and taken in; takes it in when it is.
    bool ready();
    // Waits until it is made and takes it in.
    void settle();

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
    int eventDescriptor() const override { return events_; }
    std::vector<WorkspaceEvent> takeEvents() override;
    void beginPass() override;
    void endPass() override;

private:
    // The made workspace, or none yet; a question answered without it is remembered.
    Workspace* made();
    void takeIn();

    std::future<std::unique_ptr<Workspace>> making_;
    std::thread worker_;
    std::unique_ptr<Workspace> workspace_;
    int events_ = -1;  // epoll: the made signal, then the made workspace's descriptor
    int madeSignal_ = -1;  // eventfd written once the workspace is made
    std::optional<std::set<std::string>> ruled_;
    int passes_ = 0;
    bool answeredBlind_ = false;
    std::vector<WorkspaceEvent> appeared_;
};

}  // namespace kestrova

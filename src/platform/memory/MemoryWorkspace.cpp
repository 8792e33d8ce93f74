/*
 * Simulates a desktop whose running applications, front application and events are set by hand.
 * The three ways to end a process share handle(), which logs the request, decides the answer and
 * may drop the process from the running list. Events take a separate path: queue() stores one and
 * makes the eventfd readable, and takeEvents() resets it and empties the list.
 */
#include "platform/memory/MemoryWorkspace.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kestrova {

MemoryWorkspace::MemoryWorkspace() : eventFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

MemoryWorkspace::~MemoryWorkspace() {
    if (eventFd_ >= 0)
        ::close(eventFd_);
}

std::vector<RunningApplication> MemoryWorkspace::runningApplications() {
    return running_;
}

std::optional<RunningApplication> MemoryWorkspace::frontApplication() {
    return front_;
}

QuitResult MemoryWorkspace::handle(Request request) {
    // Logged before any check, so refused requests appear too.
    requests_.push_back(request);
    if (failing_)
        return QuitResult::failed;
    // Tested before the running list, so a protected process answers protectedProcess even when it
    // is not running.
    if (protected_.contains(request.pid))
        return QuitResult::protectedProcess;
    auto it = std::find_if(running_.begin(), running_.end(), [&](const RunningApplication& app) {
        return app.processIdentifier == request.pid;
    });
    if (it == running_.end())
        return QuitResult::gone;
    // A forced request needs no switch; the other two kinds each depend on their own. With just
    // quitsWhenAsked_ set, a terminate request leaves the process running.
    const bool ends = request.kind == Request::Kind::force ||
                      (request.kind == Request::Kind::quit && quitsWhenAsked_) ||
                      (request.kind == Request::Kind::terminate && endsWhenTerminated_);
    // Only the running list changes: front_ keeps its value and no event is queued, so a test that
    // needs those sets them itself.
    if (ends)
        running_.erase(it);
    // The answer is the same whether or not the process ended.
    return QuitResult::sent;
}

QuitResult MemoryWorkspace::requestQuit(ProcessId pid) {
    return handle({Request::Kind::quit, pid});
}

QuitResult MemoryWorkspace::terminate(ProcessId pid) {
    return handle({Request::Kind::terminate, pid});
}

QuitResult MemoryWorkspace::forceQuit(ProcessId pid) {
    return handle({Request::Kind::force, pid});
}

std::vector<WorkspaceEvent> MemoryWorkspace::takeEvents() {
    if (eventFd_ >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto ignored = ::read(eventFd_, &count, sizeof count);
    }
    return std::exchange(events_, {});
}

void MemoryWorkspace::setRunning(std::vector<RunningApplication> apps) {
    running_ = std::move(apps);
}

void MemoryWorkspace::setFront(std::optional<RunningApplication> front) {
    front_ = std::move(front);
}

void MemoryWorkspace::queue(WorkspaceEvent event) {
    events_.push_back(std::move(event));
    if (eventFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(eventFd_, &one, sizeof one);
    }
}

void MemoryWorkspace::setProtected(std::set<ProcessId> pids) {
    protected_ = std::move(pids);
}

void MemoryWorkspace::setQuitsWhenAsked(bool quits) {
    quitsWhenAsked_ = quits;
}

void MemoryWorkspace::setEndsWhenTerminated(bool ends) {
    endsWhenTerminated_ = ends;
}

void MemoryWorkspace::setFailing(bool failing) {
    failing_ = failing;
}

}  // namespace kestrova

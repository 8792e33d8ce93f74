#include "platform/linux/StartingWorkspace.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <utility>

namespace kestrova {

namespace {

void watch(int epoll, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
}

}  // namespace

StartingWorkspace::StartingWorkspace(Make make)
    : events_(::epoll_create1(EPOLL_CLOEXEC)), madeSignal_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    watch(events_, madeSignal_);
    std::promise<std::unique_ptr<Workspace>> promise;
    making_ = promise.get_future();
    // Signalled only after the value is set, so a readable descriptor finds it ready.
    worker_ = std::thread([make = std::move(make), promise = std::move(promise), signal = madeSignal_]() mutable {
        try {
            promise.set_value(make());
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(signal, &one, sizeof one);
    });
}

StartingWorkspace::~StartingWorkspace() {
    worker_.join();
    workspace_.reset();
    ::close(madeSignal_);
    ::close(events_);
}

bool StartingWorkspace::ready() {
    return made() != nullptr;
}

void StartingWorkspace::settle() {
    if (!workspace_) {
        making_.wait();
        takeIn();
    }
}

Workspace* StartingWorkspace::made() {
    if (!workspace_ && making_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        takeIn();
    return workspace_.get();
}

void StartingWorkspace::takeIn() {
    workspace_ = making_.get();
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(madeSignal_, &count, sizeof count);
    ::epoll_ctl(events_, EPOLL_CTL_DEL, madeSignal_, nullptr);
    if (const int fd = workspace_->eventDescriptor(); fd >= 0)
        watch(events_, fd);
    if (ruled_)
        workspace_->setRuledApplications(*ruled_);
    for (int pass = 0; pass < passes_; ++pass)
        workspace_->beginPass();
    if (!answeredBlind_)
        return;
    // What ran before it was made is news to whoever asked meanwhile.
    std::map<std::string, ProcessId> first;
    for (const RunningApplication& app : workspace_->runningApplications()) {
        if (app.bundleIdentifier)
            first.emplace(*app.bundleIdentifier, app.processIdentifier);
    }
    for (const auto& [id, pid] : first)
        appeared_.push_back({WorkspaceEventKind::launched, id, pid});
}

std::vector<RunningApplication> StartingWorkspace::runningApplications() {
    if (Workspace* workspace = made())
        return workspace->runningApplications();
    answeredBlind_ = true;
    return {};
}

std::optional<RunningApplication> StartingWorkspace::frontApplication() {
    if (Workspace* workspace = made())
        return workspace->frontApplication();
    answeredBlind_ = true;
    return std::nullopt;
}

QuitResult StartingWorkspace::requestQuit(ProcessId pid) {
    Workspace* workspace = made();
    return workspace ? workspace->requestQuit(pid) : QuitResult::gone;
}

QuitResult StartingWorkspace::terminate(ProcessId pid) {
    Workspace* workspace = made();
    return workspace ? workspace->terminate(pid) : QuitResult::gone;
}

QuitResult StartingWorkspace::forceQuit(ProcessId pid) {
    Workspace* workspace = made();
    return workspace ? workspace->forceQuit(pid) : QuitResult::gone;
}

bool StartingWorkspace::isProtected(ProcessId pid) {
    Workspace* workspace = made();
    return !workspace || workspace->isProtected(pid);
}

void StartingWorkspace::setRuledApplications(const std::set<std::string>& ids) {
    if (Workspace* workspace = made())
        workspace->setRuledApplications(ids);
    else
        ruled_ = ids;
}

std::vector<Recognition> StartingWorkspace::takeRecognitions() {
    Workspace* workspace = made();
    return workspace ? workspace->takeRecognitions() : std::vector<Recognition>{};
}

std::vector<UnseenProcess> StartingWorkspace::takeUnseen() {
    Workspace* workspace = made();
    return workspace ? workspace->takeUnseen() : std::vector<UnseenProcess>{};
}

std::vector<std::string> StartingWorkspace::takeNotes() {
    Workspace* workspace = made();
    return workspace ? workspace->takeNotes() : std::vector<std::string>{};
}

std::vector<WorkspaceEvent> StartingWorkspace::takeEvents() {
    Workspace* workspace = made();
    if (!workspace) {
        answeredBlind_ = true;
        return {};
    }
    auto events = std::exchange(appeared_, {});
    for (WorkspaceEvent& event : workspace->takeEvents())
        events.push_back(std::move(event));
    return events;
}

void StartingWorkspace::beginPass() {
    ++passes_;
    if (workspace_)
        workspace_->beginPass();
}

void StartingWorkspace::endPass() {
    if (passes_ == 0)
        return;
    --passes_;
    if (workspace_)
        workspace_->endPass();
}

}  // namespace kestrova

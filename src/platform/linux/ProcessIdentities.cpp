#include "platform/linux/ProcessIdentities.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/linux/GrowingWorkerPool.h"

namespace kestrova {

// Shared with the workers, so that one held in a read on a mount that never answers is
// left behind at destruction.
struct ProcessIdentities::State : std::enable_shared_from_this<State> {
    ProcFs proc;
    std::shared_ptr<const AppIdentifier> identifier;
    GrowingWorkerPool<Ticket, Request> pool{kWorkers};
    // Guarded by the pool's mutex.
    std::map<Ticket, Found> found;
    Ticket last = 0;

    State(ProcFs from, std::shared_ptr<const AppIdentifier> by) : proc(std::move(from)), identifier(std::move(by)) {}

    void hire(const std::lock_guard<std::mutex>& held) {
        pool.hire(held, [state = shared_from_this()] { state->work(); });
    }

    Found identify(const Request& request) const {
        Found result{identifier->identify(proc, request.pid)};
        // Told of a pid another process took meanwhile, or of the program it exec'd since,
        // it says nothing of the process asked about.
        const auto after = proc.stat(request.pid);
        if (!after || after->startTicks != request.startTicks || proc.executable(request.pid) != request.executable)
            result.identity.reset();
        return result;
    }

    void work() {
        pool.work([this](const Request& request) { return identify(request); },
                  [this](Ticket ticket, Request, Found result) { found.insert_or_assign(ticket, std::move(result)); });
    }
};

ProcessIdentities::ProcessIdentities(ProcFs proc, std::shared_ptr<const AppIdentifier> identifier)
    : state_(std::make_shared<State>(std::move(proc), std::move(identifier))) {}

ProcessIdentities::~ProcessIdentities() {
    state_->pool.stop();
}

ProcessIdentities::Ticket ProcessIdentities::ask(Request request) {
    std::lock_guard lock(state_->pool.mutex);
    const Ticket ticket = ++state_->last;
    state_->pool.push(ticket, std::move(request));
    state_->hire(lock);
    return ticket;
}

std::optional<ProcessIdentities::Found> ProcessIdentities::take(Ticket ticket) {
    std::lock_guard lock(state_->pool.mutex);
    auto it = state_->found.find(ticket);
    if (it == state_->found.end()) {
        state_->hire(lock);
        return std::nullopt;
    }
    auto found = std::move(it->second);
    state_->found.erase(it);
    return found;
}

void ProcessIdentities::keep(const std::set<Ticket>& wanted) {
    std::lock_guard lock(state_->pool.mutex);
    std::erase_if(state_->found, [&](const auto& item) { return !wanted.contains(item.first); });
    state_->pool.keep(wanted);
}

void ProcessIdentities::settle() {
    state_->pool.settle();
}

}  // namespace kestrova

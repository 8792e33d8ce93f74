#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "platform/linux/GrowingWorkerPool.h"

namespace kestrova {

// Reads of a process asked once per process and exec and taken at later scans, done on a
// GrowingWorkerPool so that one held in a read that never ends holds up only itself. The
// read and what it found live in state shared with the workers: one held at destruction is
// left behind with all it uses.
template <typename Request, typename Found>
class TicketedReads {
public:
    using Ticket = std::uint64_t;
    using Read = std::function<Found(const Request&)>;

    TicketedReads(int workers, Read read) : state_(std::make_shared<State>(workers, std::move(read))) {}
    ~TicketedReads() { state_->pool.stop(); }
    TicketedReads(const TicketedReads&) = delete;
    TicketedReads& operator=(const TicketedReads&) = delete;

    // Queues the read, newest first; the ticket takes what was found.
    Ticket ask(Request request) {
        std::lock_guard lock(state_->pool.mutex);
        const Ticket ticket = ++state_->last;
        state_->pool.push(ticket, std::move(request));
        state_->hire(lock);
        return ticket;
    }

    // None while the read waits or runs; given once.
    std::optional<Found> take(Ticket ticket) {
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

    // Drops queued reads and results of every ticket not in `wanted`: their processes went.
    void keep(const std::set<Ticket>& wanted) {
        std::lock_guard lock(state_->pool.mutex);
        std::erase_if(state_->found, [&](const auto& item) { return !wanted.contains(item.first); });
        state_->pool.keep(wanted);
    }

    // Waits until nothing is queued or read; for tests.
    void settle() { state_->pool.settle(); }

private:
    struct State : std::enable_shared_from_this<State> {
        GrowingWorkerPool<Ticket, Request> pool;
        Read read;
        // Guarded by the pool's mutex.
        std::map<Ticket, Found> found;
        Ticket last = 0;

        State(int workers, Read by) : pool(workers), read(std::move(by)) {}

        void hire(const std::lock_guard<std::mutex>& held) {
            pool.hire(held, [state = this->shared_from_this()] { state->work(); });
        }

        void work() {
            pool.work([this](const Request& request) { return read(request); },
                      [this](Ticket ticket, Request, Found result) {
                          found.insert_or_assign(ticket, std::move(result));
                      });
        }
    };

    std::shared_ptr<State> state_;
};

}  // namespace kestrova

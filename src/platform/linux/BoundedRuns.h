#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/linux/GrowingWorkerPool.h"

namespace kestrova {

// The outcome of `run` for each of `items`, and of each item a run found: `run(item)` gives
// its outcome and the items it met (a folder's entries), each of which runs in turn, once.
// Each runs on a worker: any may be held in a read the kernel never ends (a stopped FUSE
// daemon, a network share gone), one held alone holds up only itself, and once none has
// come back for `giveUp` the rest are left out. `run` is kept by the workers, so it owns
// what it reads.
template <typename Item, typename Outcome, typename Run>
std::map<Item, Outcome, std::less<>> runBoundedWalk(const std::set<Item>& items, Run run,
                                       std::chrono::steady_clock::duration giveUp = std::chrono::seconds(3)) {
    constexpr auto kLookAgain = std::chrono::milliseconds(200);
    struct Shared {
        explicit Shared(Run given) : run(std::move(given)) {}
        Run run;
        GrowingWorkerPool<Item, Item> pool{4};
        // Guarded by the pool's mutex.
        std::map<Item, Outcome, std::less<>> found;
        std::set<Item> met;
        std::condition_variable landed;
    };
    auto shared = std::make_shared<Shared>(std::move(run));
    const auto body = [shared] {
        shared->pool.work([&shared = *shared](const Item& item) { return shared.run(item); },
                          [&shared = *shared](const Item& item, const Item&, auto outcome) {
                              for (auto& further : outcome.second) {
                                  if (shared.met.insert(further).second)
                                      shared.pool.pushBack(further, further);
                              }
                              shared.found.emplace(item, std::move(outcome.first));
                              shared.landed.notify_all();
                          });
    };
    {
        std::lock_guard held(shared->pool.mutex);
        for (const auto& item : items) {
            shared->met.insert(item);
            shared->pool.push(item, item);
        }
    }
    std::size_t count = 0;
    auto lastLanded = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::lock_guard held(shared->pool.mutex);
            const auto now = std::chrono::steady_clock::now();
            if (shared->found.size() == shared->met.size())
                break;
            if (shared->found.size() != count) {
                count = shared->found.size();
                lastLanded = now;
            } else if (now - lastLanded >= giveUp) {
                break;
            }
            // Looked at again and again, so that workers held long are replaced.
            shared->pool.hire(held, body);
        }
        std::unique_lock lock(shared->pool.mutex);
        shared->landed.wait_for(lock, kLookAgain, [&] { return shared->found.size() != count; });
    }
    std::map<Item, Outcome, std::less<>> found;
    {
        std::lock_guard held(shared->pool.mutex);
        found = shared->found;
    }
    shared->pool.stop();
    return found;
}

// runBoundedWalk() of items that find no more.
template <typename Item, typename Outcome, typename Run>
std::map<Item, Outcome, std::less<>> runBounded(const std::set<Item>& items, Run run,
                                   std::chrono::steady_clock::duration giveUp = std::chrono::seconds(3)) {
    return runBoundedWalk<Item, Outcome>(
        items,
        [run = std::move(run)](const Item& item) { return std::pair(Outcome(run(item)), std::vector<Item>{}); },
        giveUp);
}

}  // namespace kestrova

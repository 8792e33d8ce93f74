#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace kestrova {

// A queue, newest first, worked by a few workers, and by more while the running ones are
// held in reads the kernel never ends (a mount that never answers): one held alone holds up
// only its own item. Those taken on so go once the queue is empty. The owner keeps the pool
// in state shared with the workers, so that one held is left behind at destruction.
template <typename Key, typename Item>
class GrowingWorkerPool {
public:
    // `most`: the bound on workers, held ones included.
    explicit GrowingWorkerPool(int steady, int most = kMostWorkers) : steady_(steady), most_(most) {}

    // Held for every call below but work(), settle() and stop(), which take it themselves;
    // the owner guards with it what its workers write.
    std::mutex mutex;

    // Queued or running.
    bool has(const Key& key) const {
        return running_.contains(key) ||
               std::ranges::any_of(queue_, [&](const auto& queued) { return queued.first == key; });
    }

    // Newest first: a process that just started is judged before older work.
    void push(Key key, Item item) {
        queue_.emplace_front(std::move(key), std::move(item));
        wake_.notify_one();
    }

    // Behind whatever came meanwhile: an item taken up again later.
    void pushBack(Key key, Item item) {
        queue_.emplace_back(std::move(key), std::move(item));
        wake_.notify_one();
    }

    // Drops queued items, and the outcomes of the running ones, of every key not in `wanted`.
    void keep(const std::set<Key>& wanted) {
        std::erase_if(queue_, [&](const auto& queued) { return !wanted.contains(queued.first); });
        for (const auto& [key, since] : running_) {
            if (!wanted.contains(key))
                dropped_.insert(key);
        }
        if (settled())
            idle_.notify_all();
    }

    // Since when the key's item has been running; none when it is not.
    std::optional<std::chrono::steady_clock::time_point> runningSince(const Key& key) const {
        const auto run = running_.find(key);
        if (run == running_.end())
            return std::nullopt;
        return run->second;
    }

    // The keys whose items have been running for at least `at`.
    std::set<Key> runningFor(std::chrono::steady_clock::duration at) const {
        const auto now = std::chrono::steady_clock::now();
        std::set<Key> found;
        for (const auto& [key, since] : running_) {
            if (now - since >= at)
                found.insert(key);
        }
        return found;
    }

    // Drops the outcome of the key's running item, which stays counted as running (and as
    // held, past a moment) until its run returns.
    void drop(const Key& key) {
        if (running_.contains(key))
            dropped_.insert(key);
    }

    // Drops every queued item; the running ones finish as they are.
    void clearQueue() {
        queue_.clear();
        if (settled())
            idle_.notify_all();
    }

    // Takes on workers, each running `body` (which calls work() and keeps the owner's
    // state alive), while the queue is short of them. The owner asks at every look that
    // finds nothing yet, so a queue behind held workers moves on as it looks again.
    template <typename Body>
    void hire(const std::lock_guard<std::mutex>& /*held*/, const Body& body) {
        while (shortOfWorkers()) {
            ++workers_;
            try {
                std::thread(body).detach();
            } catch (const std::system_error&) {
                --workers_;
                return;
            }
        }
    }

    // A worker's life: `run(item)` off the lock, then `finish(key, item, outcome)` under
    // it unless the key was dropped meanwhile.
    template <typename Run, typename Finish>
    void work(const Run& run, const Finish& finish) {
        std::unique_lock lock(mutex);
        for (;;) {
            // One taken on while others were held goes once the queue is empty.
            if (queue_.empty() && workers_ > steady_) {
                --workers_;
                return;
            }
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            auto [key, item] = std::move(queue_.front());
            queue_.pop_front();
            const auto at = running_.emplace(key, std::chrono::steady_clock::now());
            lock.unlock();
            auto outcome = run(item);
            lock.lock();
            running_.erase(at);
            // Else nobody waits for it any more: a later look starts it afresh.
            if (dropped_.erase(key) == 0)
                finish(key, std::move(item), std::move(outcome));
            if (settled())
                idle_.notify_all();
        }
    }

    // Waits until nothing is queued or running; for tests.
    void settle() {
        std::unique_lock lock(mutex);
        idle_.wait(lock, [this] { return settled(); });
    }

    // Sends the idle workers away; one held finds out when its read returns.
    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping_ = true;
            queue_.clear();
        }
        wake_.notify_all();
    }

private:
    bool settled() const { return queue_.empty() && running_.empty(); }

    // Whether the queue waits with too few workers free of held reads.
    bool shortOfWorkers() const {
        const auto now = std::chrono::steady_clock::now();
        const auto held = std::ranges::count_if(
            running_, [&](const auto& run) { return now - run.second >= kHeldAfter; });
        return !queue_.empty() && workers_ - int(held) < steady_ && workers_ < most_;
    }

    // A step under way this long is taken for a read the kernel holds: another worker
    // takes the queue meanwhile, up to a bound.
    static constexpr auto kHeldAfter = std::chrono::seconds(1);
    static constexpr int kMostWorkers = 64;

    const int steady_;
    const int most_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::pair<Key, Item>> queue_;
    std::multimap<Key, std::chrono::steady_clock::time_point> running_;  // since when
    std::set<Key> dropped_;  // running, and no longer wanted
    int workers_ = 0;
    bool stopping_ = false;
};

}  // namespace kestrova

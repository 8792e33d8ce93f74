#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "filter/FilterDaemon.h"
#include "filter/ProcessIdentity.h"

namespace kestrova {

// Looks up the programs behind refused flows on a thread of its own, so a slow look-up never
// holds up other packets. Answers wait until the owner's thread takes them (fd() becomes
// readable).
class IdentityWorker {
public:
    // Questions waiting at most; more are answered "" at once.
    static constexpr std::size_t maxWaiting = 64;

    IdentityWorker();
    ~IdentityWorker();
    IdentityWorker(const IdentityWorker&) = delete;
    IdentityWorker& operator=(const IdentityWorker&) = delete;

    void ask(const FilterDaemon::Identification& question);
    int fd() const { return wake_; }
    // Hands every answer ready now to `answer` (flow, app), on the calling thread.
    void take(const std::function<void(std::uint64_t, const std::string&)>& answer);

private:
    struct Answer {
        std::uint64_t flow;
        std::string app;
    };
    void run();
    void post(Answer answer);

    ProcessIdentity identity_;
    int wake_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FilterDaemon::Identification> questions_;
    std::deque<Answer> answers_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kestrova

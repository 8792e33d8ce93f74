/*
 * Gathers what /proc tells of processes on a pool of workers, so that a read the kernel holds does
 * not hold the caller past its bound. read() queues one request per pid under the pool's mutex,
 * hires workers and waits on a condition variable; a worker runs glance() and stores the result
 * beside the ask it answers. read() then hands over the results whose ask matches and removes
 * them. One that lands too late stays stored for a later call.
 */
#include "platform/linux/ProcessGlances.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace kestrova {

namespace {

// Workers free of held reads; more are taken on while reads are held, one for each held
// process up to the bound, so that a few hundred held processes still leave one free.
constexpr int kWorkers = 2;
constexpr int kMostWorkers = 512;

}  // namespace

// Each worker's job holds a shared pointer to this state, so it outlives the ProcessGlances object
// while a worker is still stuck in a read.
struct ProcessGlances::State : std::enable_shared_from_this<ProcessGlances::State> {
    struct Request {
        ProcessId pid = 0;
        Ask ask;
    };

    State(ProcFs procFs, std::shared_ptr<const AppIdentifier> by, uid_t user)
        : pool(kWorkers, kMostWorkers), proc(std::move(procFs)), identifier(std::move(by)), uid(user) {}

    GrowingWorkerPool<ProcessId, Request> pool;
    const ProcFs proc;
    const std::shared_ptr<const AppIdentifier> identifier;
    const uid_t uid;
    // Guarded by the pool's mutex: what landed, with what it was asked as.
    std::map<ProcessId, std::pair<Ask, Glance>> found;
    std::condition_variable landed;

    // The caller must already hold the pool's mutex; the guard is passed along to show it.
    void hire(const std::lock_guard<std::mutex>& held) {
        pool.hire(held, [state = shared_from_this()] { state->work(); });
    }

    void work() {
        pool.work([this](const Request& request) { return glance(proc, *identifier, uid, request.pid, request.ask); },
                  [this](ProcessId pid, Request request, Glance result) {
                      // The ask is stored with the result, so that read() can tell an answer to an
                      // older question from one to the present question.
                      found.insert_or_assign(pid, std::pair{std::move(request.ask), std::move(result)});
                      landed.notify_all();
                  });
    }
};

ProcessGlances::ProcessGlances(ProcFs proc, std::shared_ptr<const AppIdentifier> identifier, uid_t uid)
    : state_(std::make_shared<State>(std::move(proc), std::move(identifier), uid)) {}

ProcessGlances::~ProcessGlances() {
    state_->pool.stop();
}

ProcessGlances::Glance ProcessGlances::glance(const ProcFs& proc, const AppIdentifier& identifier, uid_t uid,
                                              ProcessId pid, const Ask& ask) {
    Glance found;
    // This depth reads no stat, so an empty stat here does not mean that the process ended.
    if (ask.depth == Depth::program) {
        found.executable = proc.executable(pid);
        found.executableFile = proc.executableFile(pid);
        found.comm = proc.comm(pid);
        return found;
    }
    // A process may exec or end while it is read, and then reads as neither program: what
    // was read counts only when its stat reads the same after.
    auto stat = proc.stat(pid);
    // Each retry takes the last stat as its new baseline. If the comm goes from "sh" to "vim"
    // during the first attempt, the second starts from "vim" and returns once that holds. Only a
    // comm that changed in all three attempts ends as not steady.
    for (int attempt = 0; attempt < 3; ++attempt) {
        found = Glance{};
        found.stat = stat;
        if (!stat)
            return found;
        found.comm = stat->comm;
        // An exec changes the comm, or for this user's processes the executable.
        if (const auto& known = ask.known;
            ask.depth == Depth::whole && known && known->startTicks == stat->startTicks && known->comm == stat->comm) {
            if (known->executable) {
                found.executable = proc.executable(pid);
                found.executableFile = proc.executableFile(pid);
            }
            // With no known executable, the matching start ticks and comm are enough; otherwise
            // both path and file must match too.
            if (!known->executable ||
                (found.executable == *known->executable && found.executableFile == known->executableFile)) {
                found.same = true;
                return found;
            }
        }
        found.uids = proc.uids(pid);
        // Another user's process ends here with its stat, comm and uids only, so its empty
        // executable does not mean hidden.
        if (!found.uids || found.uids->first != uid)
            return found;
        // A guard read also needs the effective uid to match: a setuid program this user started
        // stops here with rootOwned still false.
        if (ask.depth == Depth::guard && found.uids->second != uid)
            return found;
        found.executable = proc.executable(pid);
        found.executableFile = proc.executableFile(pid);
        found.hidden = found.executable.empty() && proc.executableHidden(pid);
        found.identity = identifier.identifyFromProc(proc, pid, found.unfinished);
        if (ask.depth == Depth::guard) {
            // The attributes cached: a file on a mount that never answers must not hold us.
            struct statx info {};
            found.rootOwned = !found.executable.empty() &&
                              ::statx(AT_FDCWD, proc.executableLink(pid).c_str(), AT_STATX_DONT_SYNC, STATX_UID,
                                      &info) == 0 &&
                              info.stx_uid == 0;
            return found;
        }
        const auto after = proc.stat(pid);
        // The pid is gone or names a newer process. Only the stat is cleared, so a caller must
        // check it before trusting the other fields.
        if (!after || after->startTicks != stat->startTicks) {
            found.stat.reset();
            return found;
        }
        if (after->comm == stat->comm)
            return found;
        stat = after;
    }
    found.steady = false;
    return found;
}

std::map<ProcessId, ProcessGlances::Glance> ProcessGlances::read(const std::map<ProcessId, Ask>& wanted,
                                                                 std::chrono::milliseconds bound) {
    State& state = *state_;
    std::set<ProcessId> asked;
    {
        std::lock_guard lock(state.pool.mutex);
        for (const auto& [pid, ask] : wanted) {
            if (const auto landed = state.found.find(pid); landed != state.found.end()) {
                if (landed->second.first == ask)
                    continue;
                state.found.erase(landed);  // asked otherwise since
            }
            // If that read was asked differently, its result lands under the old ask, is passed
            // over below, and is erased and asked anew by a later call.
            if (state.pool.has(pid))
                continue;  // under way since an earlier look, perhaps held
            state.pool.push(pid, State::Request{pid, ask});
            asked.insert(pid);
        }
        state.hire(lock);
    }
    std::unique_lock lock(state.pool.mutex);
    // Waiting releases the mutex so that workers can land results. With nothing newly asked the
    // condition holds at once, and a pid that left the pool without a result is not waited for.
    state.landed.wait_for(lock, bound, [&] {
        return std::ranges::all_of(
            asked, [&](ProcessId pid) { return state.found.contains(pid) || !state.pool.has(pid); });
    });
    std::map<ProcessId, Glance> glances;
    for (const auto& [pid, ask] : wanted) {
        const auto landed = state.found.find(pid);
        // A pid missing from the returned map has no answer yet; a process that ended comes back
        // as a glance without a stat.
        if (landed == state.found.end() || !(landed->second.first == ask))
            continue;
        glances.emplace(pid, std::move(landed->second.second));
        state.found.erase(landed);
    }
    return glances;
}

std::optional<ProcessGlances::Glance> ProcessGlances::read(ProcessId pid, const Ask& ask,
                                                           std::chrono::milliseconds bound) {
    auto glances = read(std::map<ProcessId, Ask>{{pid, ask}}, bound);
    const auto found = glances.find(pid);
    if (found == glances.end())
        return std::nullopt;
    return std::move(found->second);
}

std::set<ProcessId> ProcessGlances::heldFor(std::chrono::steady_clock::duration at) const {
    std::lock_guard lock(state_->pool.mutex);
    return state_->pool.runningFor(at);
}

void ProcessGlances::keep(const std::set<ProcessId>& pids) {
    std::lock_guard lock(state_->pool.mutex);
    // Results nobody asks for again would otherwise stay stored, since read() removes only those
    // of the pids it is given.
    std::erase_if(state_->found, [&](const auto& landed) { return !pids.contains(landed.first); });
    state_->pool.keep(pids);
}

void ProcessGlances::settle() {
    state_->pool.settle();
}

}  // namespace kestrova

#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/linux/AppIdentifier.h"
#include "platform/linux/GrowingWorkerPool.h"
#include "platform/linux/ProcFs.h"

namespace kestrova {

// Reads of other processes' /proc files, done on workers: the kernel can hold such a read
// as long as the process waits on a mount that never answers. The caller waits a moment
// for what it asked now and takes what has landed; one read held holds up only its own
// process, which is asked of no other worker until its read returns.
class ProcessGlances {
public:
    enum class Depth {
        program,  // its executable and comm: whether it exec'd
        whole,    // its stat and uids; for ours its executable, comm and identity too
        guard,    // as whole, and whether root owns its executable's file: whether to spare it
    };
    // What is known of it: a whole read stops at its stat and executable while they match.
    struct Known {
        std::uint64_t startTicks = 0;
        std::string comm;
        std::optional<std::string> executable;
        // The file behind it: another file exec'd at the same path leaves the path as it was.
        std::optional<FileNode> executableFile;
        bool operator==(const Known&) const = default;
    };
    struct Ask {
        Depth depth = Depth::whole;
        std::optional<Known> known;
        bool operator==(const Ask&) const = default;
    };
    struct Glance {
        std::optional<ProcessStat> stat;  // none: it ended
        std::optional<std::pair<uid_t, uid_t>> uids;  // real and effective
        std::string executable;  // "" when it cannot be read
        std::optional<FileNode> executableFile;
        std::string comm;
        bool hidden = false;  // ours, and its executable may not be looked at
        bool same = false;  // still the known program: nothing past its stat was read
        bool steady = true;  // its stat read the same before and after the rest
        std::optional<AppIdentity> identity;
        bool unfinished = false;  // only files besides /proc tell its identity
        bool rootOwned = false;  // guard: root owns its executable's file
    };

    ProcessGlances(ProcFs proc, std::shared_ptr<const AppIdentifier> identifier, uid_t uid);
    ~ProcessGlances();
    ProcessGlances(const ProcessGlances&) = delete;
    ProcessGlances& operator=(const ProcessGlances&) = delete;

    // Asks each process's read, waits up to `bound` for those asked now (never for one
    // asked before and still under way), and gives what landed, as asked.
    std::map<ProcessId, Glance> read(const std::map<ProcessId, Ask>& wanted, std::chrono::milliseconds bound);
    // One process's, the same way.
    std::optional<Glance> read(ProcessId pid, const Ask& ask, std::chrono::milliseconds bound);
    // The processes whose read has been under way for at least `at`.
    std::set<ProcessId> heldFor(std::chrono::steady_clock::duration at) const;
    // Forgets what landed for every other process, and drops their queued reads.
    void keep(const std::set<ProcessId>& pids);
    // Waits until nothing is queued or read; for tests.
    void settle();

    // A moment for reads that land at once on an idle machine, and in time on a busy one.
    static constexpr std::chrono::milliseconds kBound{500};

private:
    static Glance glance(const ProcFs& proc, const AppIdentifier& identifier, uid_t uid, ProcessId pid,
                         const Ask& ask);

    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kestrova

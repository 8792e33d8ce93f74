#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/ExecutableFingerprints.h"
#include "platform/linux/ProcFs.h"
#include "platform/linux/TicketedReads.h"

namespace kestrova {

// The files that may hold a process's program, read on workers of their own: another
// process's maps may be hundreds of megabytes, and a path it names may lie on a mount that
// never answers, so nothing of it is read on the caller's thread. The caller asks once per
// process and exec, and looks again at later scans; what a worker could not finish (a
// maps file past its bound) is judged by what was read.
class ProcessPrograms {
public:
    // A file that may hold a process's program: where it is read, and the path told.
    struct Program {
        Program(ExecutableFingerprints::Source from, std::string path, ExecutableFingerprints::File read)
            : source(std::move(from)), shown(std::move(path)), file(read) {}

        ExecutableFingerprints::Source source;
        std::string shown;
        ExecutableFingerprints::File file;
    };
    struct Request {
        ProcessId pid = 0;
        std::uint64_t startTicks = 0;
        // Its executable may not be read: only the file its first argument names tells.
        bool hidden = false;
        std::string executable;
        // Its name (the kernel's 15 bytes): a deleted loader's copy is known by the name its
        // process still bears.
        std::string comm;
    };
    struct Found {
        std::vector<Program> programs;
        // False while a young process maps only its executable, as a loader does before
        // it maps the program it runs: asked again at a later scan.
        bool settled = true;
        // Lines for the activity log (an execute-only copy made readable again).
        std::vector<std::string> notes;
    };
    using Ticket = std::uint64_t;

    ProcessPrograms(ProcFs proc, uid_t uid);

    // Queues the read, newest first; the ticket takes what was found.
    Ticket ask(Request request);
    // None while the read waits or runs; given once.
    std::optional<Found> take(Ticket ticket);
    // Drops queued reads and results of every ticket not in `wanted`: their processes went.
    void keep(const std::set<Ticket>& wanted);
    // Waits until nothing is queued or read; for tests.
    void settle();

    // The reads themselves, on the caller's thread; for the workers and tests.
    static Found read(const ProcFs& proc, uid_t uid, const Request& request);
    // Gives back the owner's read permission of a regular file the user owns and made
    // execute-only, on the file opened without following a link, so the mode lands on
    // the file checked; the line for the activity log, none when nothing was changed.
    static std::optional<std::string> makeReadable(const std::string& path, const std::string& shown, uid_t uid);

private:
    // Workers free of held reads; more are taken on while reads are held.
    static constexpr int kWorkers = 2;
    TicketedReads<Request, Found> reads_;
};

}  // namespace kestrova

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/linux/AppIdentifier.h"
#include "platform/linux/ProcFs.h"
#include "platform/linux/TicketedReads.h"

namespace kestrova {

// The identities of processes that only files besides their /proc entries tell (a
// sandbox's installed files, a script among their arguments, the .flatpak-info under a
// root of their own), told on workers of their own: any of those may lie on a mount that
// never answers. The caller asks once per process and exec, and looks again at later scans.
class ProcessIdentities {
public:
    struct Request {
        ProcessId pid = 0;
        std::uint64_t startTicks = 0;
        std::string executable;
    };
    struct Found {
        std::optional<AppIdentity> identity;
    };
    using Ticket = std::uint64_t;

    ProcessIdentities(ProcFs proc, std::shared_ptr<const AppIdentifier> identifier);

    // Queues the identification, newest first; the ticket takes what was found.
    Ticket ask(Request request);
    // None while it waits or runs; given once.
    std::optional<Found> take(Ticket ticket);
    // Drops queued work and results of every ticket not in `wanted`: their processes went.
    void keep(const std::set<Ticket>& wanted);
    // Waits until nothing is queued or under way; for tests.
    void settle();

private:
    static Found identify(const ProcFs& proc, const AppIdentifier& identifier, const Request& request);

    // Workers free of held reads; more are taken on while reads are held.
    static constexpr int kWorkers = 2;
    TicketedReads<Request, Found> reads_;
};

}  // namespace kestrova

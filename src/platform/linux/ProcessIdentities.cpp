#include "platform/linux/ProcessIdentities.h"

#include <utility>

namespace kestrova {

ProcessIdentities::ProcessIdentities(ProcFs proc, std::shared_ptr<const AppIdentifier> identifier)
    : reads_(kWorkers, [proc = std::move(proc), identifier = std::move(identifier)](const Request& request) {
          return identify(proc, *identifier, request);
      }) {}

ProcessIdentities::Found ProcessIdentities::identify(const ProcFs& proc, const AppIdentifier& identifier,
                                                     const Request& request) {
    Found result{identifier.identify(proc, request.pid)};
    // Told of a pid another process took meanwhile, or of the program it exec'd since,
    // it says nothing of the process asked about.
    const auto after = proc.stat(request.pid);
    if (!after || after->startTicks != request.startTicks || proc.executable(request.pid) != request.executable)
        result.identity.reset();
    return result;
}

ProcessIdentities::Ticket ProcessIdentities::ask(Request request) {
    return reads_.ask(std::move(request));
}

std::optional<ProcessIdentities::Found> ProcessIdentities::take(Ticket ticket) {
    return reads_.take(ticket);
}

void ProcessIdentities::keep(const std::set<Ticket>& wanted) {
    reads_.keep(wanted);
}

void ProcessIdentities::settle() {
    reads_.settle();
}

}  // namespace kestrova

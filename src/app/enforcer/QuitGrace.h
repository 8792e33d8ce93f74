#pragma once

#include <compare>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/Base64.h"
#include "foundation/Date.h"
#include "ports/Workspace.h"

namespace kestrova::app {

// Per-process quit bookkeeping: when each asked process is forced, and which were
// forced already. Kept in the store, so that killing Kestrova buys no grace: a
// restart resumes every deadline of a process still running.
class QuitGrace {
public:
    // A pid alone may name a later process once the first has ended; with its start
    // time it names one process for good.
    struct Process {
        ProcessId pid = 0;
        std::optional<double> started;  // seconds since boot, as the workspace lists it

        friend auto operator<=>(const Process&, const Process&) = default;
    };

    // First sighting: ask it to quit; the deadline has just been recorded.
    struct Ask {
        Date deadline;
        friend bool operator==(const Ask&, const Ask&) = default;
    };
    // Asked earlier, deadline not reached: leave it alone.
    struct Wait {
        Date deadline;
        friend bool operator==(const Wait&, const Wait&) = default;
    };
    // Deadline reached: force it; `first` only on the first force of this process.
    struct Force {
        bool first = false;
        friend bool operator==(const Force&, const Force&) = default;
    };
    using Step = std::variant<Ask, Wait, Force>;

    static constexpr double longGrace = 45;
    static constexpr double shortGrace = 2;
    // An application launched less than this before it is first asked has the short grace.
    static constexpr double settledAge = 60;

    static constexpr std::string_view storeKey = "kestrova.quitGrace.v1";

    // Keeps only the processes in `kept`: those that ended, and those no longer
    // blocked, start afresh when seen blocked again.
    void forget(const std::set<Process>& kept);
    // This pass's step for a blocked process; `launched` is none when the system
    // does not say.
    Step step(const Process& process, std::optional<Date> launched, Date now);

    // The processes of one application go together: the earliest deadline any of
    // them holds, none while none was asked.
    std::optional<Date> deadline(const std::vector<Process>& processes) const;
    // Asks them all at once; the grace follows the application's launch.
    Date ask(const std::vector<Process>& processes, std::optional<Date> launched, Date now);
    // A process that appeared after its application was asked takes its deadline.
    void join(const Process& process, Date deadline);
    // Records a force; true on the process's first.
    bool force(const Process& process);

    const std::map<Process, Date>& deadlines() const { return deadlines_; }
    const std::set<Process>& forced() const { return forced_; }

    // Unreadable data gives an empty bookkeeping.
    static QuitGrace decode(const Bytes& data);
    Bytes encode() const;

    friend bool operator==(const QuitGrace&, const QuitGrace&) = default;

private:
    static double graceFor(std::optional<Date> launched, Date now);

    std::map<Process, Date> deadlines_;
    std::set<Process> forced_;
};

}  // namespace kestrova::app

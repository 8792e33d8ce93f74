#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Date.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

class ProposalResult;

// The result of giving one rule to several targets.
struct ApplyOutcome {
    std::int64_t appliedNow = 0;
    std::int64_t scheduled = 0;
    // The latest landing of the loosenings queued; none when nothing was queued.
    std::optional<Date> effectiveAt;

    // Counts one target's result, keeping the latest landing so the sentence never
    // promises an earlier moment than some target waits for.
    void count(const ProposalResult& result);

    // The sentences shown after applying, separated by a blank line.
    std::string message(const Calendar& calendar) const;

    friend bool operator==(const ApplyOutcome&, const ApplyOutcome&) = default;
};

}  // namespace kestrova::app

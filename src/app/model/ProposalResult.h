#pragma once

#include <string>

#include "foundation/Date.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// The result of one proposed change: queued as a loosening that lands at a moment,
// taken at once, or nothing to do.
class ProposalResult {
public:
    enum class Case { scheduled, appliedNow, unchanged };

    static ProposalResult scheduled(Date effectiveAt) { return {Case::scheduled, effectiveAt}; }
    static ProposalResult appliedNow() { return {Case::appliedNow, {}}; }
    static ProposalResult unchanged() { return {Case::unchanged, {}}; }

    Case kind() const { return case_; }
    bool isScheduled() const { return case_ == Case::scheduled; }
    // The landing moment of a scheduled result; meaningless otherwise.
    Date effectiveAt() const { return effectiveAt_; }

    // The sentence the screens show.
    std::string message(const Calendar& calendar) const;
    // The form in log lines: the case name, a scheduled one followed by its landing
    // time in UTC, "scheduled(2026-12-14 13:14:19 +0000)".
    std::string diagnostic() const;

    friend bool operator==(const ProposalResult&, const ProposalResult&) = default;

private:
    ProposalResult(Case c, Date at) : case_(c), effectiveAt_(at) {}

    Case case_;
    Date effectiveAt_;
};

// A landing moment as the diagnostic log writes it: "2026-12-14 13:14:19 +0000".
std::string diagnosticDate(Date date);

}  // namespace kestrova::app

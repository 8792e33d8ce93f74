/*
 * Puts the result of a proposed change into words, as a sentence in the reader's calendar or as a
 * log form in UTC.
 */
#include "app/model/ProposalResult.h"

#include "core/policy/TimeFormat.h"

namespace kestrova::app {

std::string ProposalResult::message(const Calendar& calendar) const {
    switch (case_) {
        case Case::scheduled:
            return "This loosens your rules, so it takes effect " +
                   TimeFormat::dateAndTime(effectiveAt_, calendar) + ".";
        case Case::appliedNow:
            return "Applied immediately.";
        case Case::unchanged:
            break;
    }
    // Only `unchanged` breaks out of the switch to get here.
    return "Nothing changed.";
}

std::string ProposalResult::diagnostic() const {
    switch (case_) {
        case Case::scheduled:
            return "scheduled(" + diagnosticDate(effectiveAt_) + ")";
        case Case::appliedNow:
            return "appliedNow";
        case Case::unchanged:
            break;
    }
    return "unchanged";
}

std::string diagnosticDate(Date date) {
    std::string text = Iso8601::format(date);  // "2026-12-14T13:14:19Z"
    // Position 10 holds the T only while the year has four digits; the Z dropped next gives way to
    // the written offset.
    text[10] = ' ';
    text.pop_back();
    return text + " +0000";
}

}  // namespace kestrova::app

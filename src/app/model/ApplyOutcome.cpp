/*
 * Tallies the results of giving one rule to several targets and words them for the user. Each
 * result passes through count, and message then reads the totals, so every target must be counted
 * first.
 */
#include "app/model/ApplyOutcome.h"

#include <vector>

#include "app/model/ProposalResult.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app {

void ApplyOutcome::count(const ProposalResult& result) {
    switch (result.kind()) {
        case ProposalResult::Case::scheduled:
            ++scheduled;
            // With landings at 09:00 and 11:00, 11:00 is kept whichever is counted first.
            if (!effectiveAt || *effectiveAt < result.effectiveAt()) {
                effectiveAt = result.effectiveAt();
            }
            break;
        case ProposalResult::Case::appliedNow:
            ++appliedNow;
            break;
        case ProposalResult::Case::unchanged:
            // Unchanged targets leave no trace in the totals, so if all were unchanged, message
            // says that nothing changed.
            break;
    }
}

std::string ApplyOutcome::message(const Calendar& calendar) const {
    std::vector<std::string> sentences;
    if (appliedNow >= 1) {
        sentences.push_back("Applied to " + std::to_string(appliedNow) + " now.");
    }
    if (scheduled >= 1 && effectiveAt) {
        const std::string when = TimeFormat::dateAndTime(*effectiveAt, calendar);
        sentences.push_back(scheduled == 1
                                ? "1 loosens its rules, so it takes effect " + when + "."
                                : std::to_string(scheduled) +
                                      " loosen their rules, so they take effect " + when + ".");
    }
    if (sentences.empty()) {
        return "Nothing changed. They already had these windows.";
    }
    std::string text = sentences.front();
    // Starts at the second sentence, so a lone one gets no blank line.
    for (std::size_t i = 1; i < sentences.size(); ++i) {
        text += "\n\n" + sentences[i];
    }
    return text;
}

}  // namespace kestrova::app

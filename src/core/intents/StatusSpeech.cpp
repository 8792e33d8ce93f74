/*
 * Builds the spoken status from a policy summary by joining short, complete sentences. The
 * overload for a stored state works out the time and the summary, then calls the one for a
 * summary, which puts the Anchor first, what is open second and waiting changes last. The open
 * part comes from open(), which names things through names(). The summary's counts and lists
 * decide which sentences appear and whether each verb is singular or plural.
 */
#include "core/intents/StatusSpeech.h"

#include "core/model/SharedState.h"
#include "core/policy/Clock.h"
#include "core/policy/Policy.h"
#include "core/policy/TargetStatus.h"
#include "core/policy/TimeFormat.h"
#include "ports/SystemClock.h"

namespace kestrova::StatusSpeech {

namespace {

std::string counted(std::int64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

std::string behind(std::int64_t seconds) {
    return "Kestrova is behind: nothing has been checked for " + counted(seconds, "second") + ".";
}

std::string names(const std::vector<std::string>& list) {
    switch (list.size()) {
        case 0:
            return {};
        case 1:
            return list[0];
        case 2:
            return list[0] + " and " + list[1];
        case 3:
            return list[0] + ", " + list[1] + " and " + list[2];
        // From four names on only the number is spoken, which keeps the sentence short.
        default:
            return std::to_string(list.size()) + " things";
    }
}

std::string open(const Policy::Summary& summary, Date now, const Calendar& calendar) {
    std::vector<std::string> clauses;
    const auto verb = [](const std::vector<std::string>& list) {
        return list.size() == 1 ? "is" : "are";
    };
    // The closing time is dereferenced in this clause, so names without one add nothing here.
    if (!summary.openNames.empty() && summary.openUntil) {
        clauses.push_back(names(summary.openNames) + " " + verb(summary.openNames) +
                          " open until " + TimeFormat::clock(*summary.openUntil, calendar));
    }
    if (!summary.allDayNames.empty()) {
        clauses.push_back(names(summary.allDayNames) + " " + verb(summary.allDayNames) +
                          " open all day");
    }
    // Two clauses become one sentence, such as "A is open until 17:00, and B and C are open all
    // day."
    if (!clauses.empty()) {
        std::string text = clauses[0];
        for (std::size_t index = 1; index < clauses.size(); ++index) {
            text += ", and " + clauses[index];
        }
        return text + ".";
    }
    // Reached only when neither clause above was made; the next opening needs both a time and at
    // least one name to be told.
    if (summary.nextOpenAt && !summary.nextOpenNames.empty()) {
        const NextOpen opening{Policy::minuteOfDay(*summary.nextOpenAt, calendar),
                               Policy::daysAhead(*summary.nextOpenAt, now, calendar)};
        return "Nothing is open. " + names(summary.nextOpenNames) + " " +
               (summary.nextOpenNames.size() == 1 ? "opens" : "open") + " " +
               TimeFormat::nextOpen(opening, now, calendar) + ".";
    }
    return "Nothing is open.";
}

std::string sentence(const Policy::Summary& summary, bool hasTargets, Date now,
                     const Calendar& calendar) {
    // An empty target list is not enough for this answer: an Anchor that holds things, or holds
    // everything, still has to be spoken of.
    if (!hasTargets && summary.anchoredCount < 1 && !summary.anchorsEverything) {
        return "Nothing is in Kestrova yet.";
    }
    std::vector<std::string> parts;
    // The count changes meaning here: with everything anchored it is the number of exceptions,
    // otherwise the number of things held. A count of 2 gives "everything except 2 things" in this
    // branch and "2 things locked" in the next.
    if (summary.anchorsEverything) {
        std::string part = "Anchored: everything";
        if (summary.anchoredCount >= 1) {
            part += " except " + counted(summary.anchoredCount, "thing");
        }
        parts.push_back(part + " is locked until you scan your tag.");
    } else if (summary.isAnchored && summary.anchoredCount >= 1) {
        parts.push_back("Anchored: " + counted(summary.anchoredCount, "thing") +
                        " locked until you scan your tag.");
    }
    // Added without a condition, so parts is never empty and parts[0] below is valid.
    parts.push_back(open(summary, now, calendar));
    if (summary.pendingCount >= 1) {
        parts.push_back(counted(summary.pendingCount, "change") + " " +
                        (summary.pendingCount == 1 ? "is" : "are") +
                        " still waiting out the delay.");
    }
    std::string text = parts[0];
    for (std::size_t index = 1; index < parts.size(); ++index) {
        text += " " + parts[index];
    }
    return text;
}

std::string sentence(const SharedState& state, const SystemClock& clock, const Calendar& calendar) {
    // The time comes from Clock::read, which weighs the stored state against wall time and uptime,
    // so the wording does not rest on the bare wall clock.
    const Date now = Clock::read(state, clock.now(), clock.uptime()).now;
    const auto summary = Policy::currentSummary(state, clock, calendar);
    return sentence(summary, !state.config.targets.empty(), now, calendar);
}

}  // namespace kestrova::StatusSpeech

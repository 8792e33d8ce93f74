/*
 * Turns the shared state into what the pending list shows: cards sorted by when they take effect,
 * a line telling how long is left, and banners about the clock. The functions keep no state and
 * take the times they compare as arguments, so the same input gives the same text.
 */
#include "app/views/pending/PendingRows.h"

#include <algorithm>
#include <cmath>

#include "core/model/ConfigLookup.h"
#include "core/policy/Clock.h"
#include "core/policy/ClockFault.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app::PendingRows {

namespace {

const std::string separator = " \u00B7 ";

std::string cardTitle(const PendingChange& change, const std::optional<Target>& target) {
    // The target's own name wins, then a subject derived from the kind of change; the removed
    // title is the last resort.
    if (target) {
        return target->displayName();
    }
    if (auto subject = PendingText::subject(change.kind)) {
        return *subject;
    }
    return std::string(removedTitle);
}

std::string unit(long long count, const char* name) {
    return std::to_string(count) + " " + name;
}

}  // namespace

std::vector<Card> cards(const SharedState& state, const Calendar& calendar) {
    std::vector<PendingChange> sorted = state.pending;
    // Sorts a copy, as the state is read-only here. Changes due at the same moment keep their
    // order from the state.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.effectiveAt < b.effectiveAt;
    });
    std::vector<Card> result;
    result.reserve(sorted.size());
    for (const PendingChange& change : sorted) {
        std::optional<Target> target;
        if (const auto id = change.targetID()) {
            // The lookup may find nothing for the id; the card then has no tile kind and takes its
            // title from the fallbacks.
            target = ConfigLookup::target(state.config, *id);
        }
        result.push_back({change.id, target ? std::optional<TargetKind>(target->kind) : std::nullopt,
                          cardTitle(change, target),
                          PendingText::delta(change, state.config, calendar), change.effectiveAt});
    }
    return result;
}

std::optional<std::string> remaining(Date now, Date moment) {
    const double seconds = moment.secondsSince(now);
    // Past moments, less than a full second and NaN all give no value, which timeLine() words as
    // due now.
    if (std::isnan(seconds) || seconds < 1) {
        return std::nullopt;
    }
    // The cap keeps huge or infinite spans within the integer's range, where the cast would
    // otherwise be undefined.
    const auto s = static_cast<long long>(std::floor(std::min(seconds, 9.0e15)));
    const long long days = s / 86400;
    const long long hours = s % 86400 / 3600;
    const long long minutes = s % 3600 / 60;
    const long long secs = s % 60;
    std::vector<std::string> parts;
    // Shows the largest non-zero unit and the next one down, cutting off the rest: 93784 seconds
    // is 1 day, 2 hours, 3 minutes and 4 seconds, and reads "1 day, 2 hr".
    if (days > 0) {
        parts = {unit(days, days == 1 ? "day" : "days"), unit(hours, "hr")};
    } else if (hours > 0) {
        parts = {unit(hours, "hr"), unit(minutes, "min")};
    } else if (minutes > 0) {
        parts = {unit(minutes, "min"), unit(secs, "sec")};
    } else {
        parts = {unit(secs, "sec")};
    }
    // A zero second unit says nothing ("2 hr", not "2 hr, 0 min").
    if (parts.size() == 2 && parts[1].starts_with("0 ")) {
        parts.pop_back();
    }
    return parts.size() == 2 ? parts[0] + ", " + parts[1] : parts[0];
}

std::string timeLine(Date effectiveAt, Date now, const Calendar& calendar) {
    const auto left = remaining(now, effectiveAt);
    return "Takes effect " + TimeFormat::dateAndTime(effectiveAt, calendar) + separator +
           (left ? *left + " from now" : std::string(dueNow));
}

std::vector<ClockBannerText::Reason> banners(const SharedState& state, Date wall, double uptime,
                                             const std::string& currentZone) {
    std::vector<ClockBannerText::Reason> result;
    const Clock::Reading reading = Clock::read(state, wall, uptime);
    if (Clock::noticeable(reading)) {
        result.emplace_back(ClockBannerText::Drift{reading.drift});
    }
    // The zone is judged at the time the clock reading settled on, not at the raw wall time. Its
    // banner follows the drift banner when both apply.
    const Clock::ZoneReading zone = Clock::zone(state, reading.now, currentZone);
    if (const auto* held = zone.held()) {
        result.emplace_back(ClockBannerText::Zone{held->from, held->until});
    }
    return result;
}

}  // namespace kestrova::app::PendingRows

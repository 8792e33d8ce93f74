/*
 * Picks entries by binary search, which needs them sorted by date; both lookups share one search
 * and so agree on the boundary.
 */
#include "core/widget/StatusTimeline.h"

#include <algorithm>

namespace kestrova {

namespace {

// Strictly later: with dates 10, 20 and 30, wall 20 finds 30, so 20 is current.
auto firstAfter(const std::vector<StatusEntry>& entries, Date wall) {
    return std::upper_bound(entries.begin(), entries.end(), wall,
                            [](Date moment, const StatusEntry& entry) { return moment < entry.date; });
}

}  // namespace

const StatusEntry* StatusTimeline::current(Date wall) const {
    if (entries_.empty()) {
        return nullptr;
    }
    const auto after = firstAfter(entries_, wall);
    return after == entries_.begin() ? &entries_.front() : &*std::prev(after);
}

std::optional<Date> StatusTimeline::nextDate(Date wall) const {
    const auto after = firstAfter(entries_, wall);
    return after == entries_.end() ? std::nullopt : std::optional<Date>(after->date);
}

}  // namespace kestrova

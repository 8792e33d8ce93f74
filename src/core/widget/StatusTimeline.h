#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "foundation/Date.h"
#include "core/widget/StatusEntry.h"

namespace kestrova {

// A computed list of entries in date order, and which of them the wall clock is on.
// The widget shows `current` and wakes at `nextDate`; once the last entry's date has
// passed the timeline is spent and must be computed again.
class StatusTimeline {
public:
    StatusTimeline() = default;
    explicit StatusTimeline(std::vector<StatusEntry> entries) : entries_(std::move(entries)) {}

    const std::vector<StatusEntry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

    // The last entry whose date is not later than `wall`; the first entry when the
    // wall clock is still before it (the clock moved back); none when empty.
    const StatusEntry* current(Date wall) const;
    // The first entry date after `wall`; none once the last entry is on.
    std::optional<Date> nextDate(Date wall) const;
    // The last entry is on: ask for a new timeline (the host's "at end" policy).
    bool isSpent(Date wall) const { return !nextDate(wall); }

private:
    std::vector<StatusEntry> entries_;
};

}  // namespace kestrova

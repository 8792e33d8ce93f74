#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/AnchorSchedule.h"
#include "core/model/SharedState.h"
#include "core/model/TimeWindow.h"

namespace kestrova {

// The companion phone allows at most 19 windows and Anchor times across everything
// managed; this counts what a state would need.
namespace ActivityLimit {

inline constexpr std::int64_t allowance = 19;

struct AnchorMinutes {
    std::set<std::int64_t> drops;
    std::set<std::int64_t> lifts;
};

// The distinct (start, end) pairs of every rule's windows, waiting rule changes included;
// each held as a window on every day.
std::set<TimeWindow> spans(const SharedState& state);
// The distinct drop and lift minutes of the saved and the waiting schedules.
AnchorMinutes anchorMinutes(const SharedState& state);
// Drops plus lifts, and one for an Anchor that is down with an end time.
std::int64_t anchorActivities(const SharedState& state);
// The refusal when the state with the proposed schedules beside it would need more than
// the allowance; none when they fit.
std::optional<std::string> reason(const std::vector<AnchorSchedule>& schedules,
                                  const SharedState& state);

}  // namespace ActivityLimit

}  // namespace kestrova

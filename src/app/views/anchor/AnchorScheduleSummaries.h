#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "core/model/AnchorProfile.h"
#include "core/model/AnchorSchedule.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What the Anchor's screens say about its drop times: their order, whether the Anchor
// holds, and the words for the next drop. Pure; every "now" is the model's trusted
// now, so "today" and "tomorrow" are that moment's days, whatever the wall clock says.
namespace AnchorScheduleSummaries {

inline constexpr std::string_view lockedLead =
    "The anchor is down. Scan your tag on your iPhone to change the schedule.";
inline constexpr std::string_view howChangesApply =
    "Adding a time applies at once. Removing or shortening one waits out the delay, and can be "
    "cancelled from Pending until then.";

// By drop minute, then by the weekday set's raw value; full ties keep their order.
std::vector<AnchorSchedule> sorted(const std::vector<AnchorSchedule>& schedules);

// Down, and its lift time (if any) still strictly ahead of `now`.
bool isHolding(const AnchorProfile& anchor, Date now);

// "today at 9:00 PM", "tomorrow at 9:00 PM", "Friday at 9:00 PM": the days counted
// from `now`'s day in `calendar`.
std::string nextDropWords(Date drop, Date now, const Calendar& calendar);

// The paragraph under the schedule screen's title: locked while the Anchor holds,
// else the next drop (if any) and how changes apply.
std::string lead(const AnchorProfile& anchor, Date now, const Calendar& calendar);

}  // namespace AnchorScheduleSummaries

}  // namespace kestrova::app

/*
 * Gives the Anchor's screens one shared order, holding test and wording for drop times. lead()
 * joins them: it asks isHolding first, then finds the next drop and words it relative to now.
 */
#include "app/views/anchor/AnchorScheduleSummaries.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "foundation/Calendar.h"
#include "core/policy/AnchorSchedules.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app::AnchorScheduleSummaries {

std::vector<AnchorSchedule> sorted(const std::vector<AnchorSchedule>& schedules) {
    std::vector<AnchorSchedule> ordered = schedules;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const AnchorSchedule& a, const AnchorSchedule& b) {
                         // A drop at minute 420 (7:00 AM) comes before one at 540 (9:00 AM)
                         // whatever their days; the day set decides only between equal minutes.
                         if (a.minuteOfDay != b.minuteOfDay) {
                             return a.minuteOfDay < b.minuteOfDay;
                         }
                         return a.days.rawValue < b.days.rawValue;
                     });
    return ordered;
}

bool isHolding(const AnchorProfile& anchor, Date now) { return anchor.holds(now); }

std::string nextDropWords(Date drop, Date now, const Calendar& calendar) {
    // Counts calendar days, not spans of 24 hours: at 11:00 PM, a drop at 1:00 AM is two hours off
    // but reads "tomorrow at 1:00 AM".
    const std::int64_t days = Policy::daysAhead(drop, now, calendar);
    const std::string time = TimeFormat::clock(drop, calendar);
    if (days == 0) {
        return "today at " + time;
    }
    if (days == 1) {
        return "tomorrow at " + time;
    }
    return TimeFormat::weekdayName(days, false, now, calendar) + " at " + time;
}

std::string lead(const AnchorProfile& anchor, Date now, const Calendar& calendar) {
    if (isHolding(anchor, now)) {
        return std::string(lockedLead);
    }
    const std::optional<Date> next = AnchorSchedules::nextDrop(anchor.schedules, now, calendar);
    // No next drop, as with an empty list, gives the general sentence instead of a time.
    if (!next) {
        return "The anchor drops by itself at each time, on its days. " +
               std::string(howChangesApply);
    }
    return "Next drop " + nextDropWords(*next, now, calendar) + ". " + std::string(howChangesApply);
}

}  // namespace kestrova::app::AnchorScheduleSummaries

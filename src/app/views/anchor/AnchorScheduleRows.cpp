#include "app/views/anchor/AnchorScheduleRows.h"

#include <algorithm>

#include "app/views/anchor/AnchorPaneRows.h"
#include "core/foundation/Calendar.h"
#include "core/policy/AnchorSchedules.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app::AnchorScheduleRows {

namespace {

constexpr std::string_view howChangesApply =
    "Adding a time applies at once. Removing or shortening one waits out the delay, and can be "
    "cancelled from Pending until then.";

}  // namespace

std::vector<AnchorSchedule> sorted(const std::vector<AnchorSchedule>& schedules) {
    std::vector<AnchorSchedule> ordered = schedules;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const AnchorSchedule& a, const AnchorSchedule& b) {
                         if (a.minuteOfDay != b.minuteOfDay) {
                             return a.minuteOfDay < b.minuteOfDay;
                         }
                         return a.days.rawValue < b.days.rawValue;
                     });
    return ordered;
}

std::string lead(const AnchorProfile& anchor, Date now, const Calendar& calendar) {
    if (AnchorPaneRows::isHolding(anchor, now)) {
        return std::string(lockedLead);
    }
    const std::optional<Date> next = AnchorSchedules::nextDrop(anchor.schedules, now, calendar);
    if (!next) {
        return "The anchor drops by itself at each time, on its days. " +
               std::string(howChangesApply);
    }
    return "Next drop " + AnchorPaneRows::nextDropWords(*next, now, calendar) + ". " +
           std::string(howChangesApply);
}

std::vector<Row> rows(const std::vector<AnchorSchedule>& schedules, const Calendar& calendar) {
    std::vector<Row> result;
    for (const AnchorSchedule& schedule : sorted(schedules)) {
        Row row;
        row.id = schedule.id;
        row.dropLine = TimeFormat::minute(schedule.minuteOfDay, calendar) + " \u00B7 " +
                       TimeFormat::days(schedule.days, calendar);
        row.liftLine = schedule.liftMinuteOfDay
                           ? "Lifts at " + TimeFormat::minute(*schedule.liftMinuteOfDay, calendar)
                           : std::string("Until the tag");
        row.dividerAbove = !result.empty();
        result.push_back(std::move(row));
    }
    return result;
}

std::optional<EditButton> editButton(const AnchorProfile& anchor, Date now) {
    if (AnchorPaneRows::isHolding(anchor, now)) {
        return std::nullopt;
    }
    if (anchor.schedules.empty()) {
        return EditButton{"plus", "Add a drop time"};
    }
    return EditButton{"clock", "Change the schedule"};
}

}  // namespace kestrova::app::AnchorScheduleRows

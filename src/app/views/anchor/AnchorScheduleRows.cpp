/*
 * Turns the Anchor's drop times into finished display rows and picks the button that goes under
 * them. The order and the holding test come from AnchorScheduleSummaries, so the button goes away
 * on the same test that locks the lead.
 */
#include "app/views/anchor/AnchorScheduleRows.h"

#include <algorithm>

#include "app/views/anchor/AnchorScheduleSummaries.h"
#include "foundation/Calendar.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app::AnchorScheduleRows {

std::vector<Row> rows(const std::vector<AnchorSchedule>& schedules, const Calendar& calendar) {
    std::vector<Row> result;
    for (const AnchorSchedule& schedule : AnchorScheduleSummaries::sorted(schedules)) {
        Row row;
        row.id = schedule.id;
        row.dropLine = TimeFormat::minute(schedule.minuteOfDay, calendar) + " \u00B7 " +
                       TimeFormat::days(schedule.days, calendar);
        // The test is whether a lift time is set, not its value: minute 0 is midnight and still
        // gives a "Lifts at" line.
        row.liftLine = schedule.liftMinuteOfDay
                           ? "Lifts at " + TimeFormat::minute(*schedule.liftMinuteOfDay, calendar)
                           : std::string("Until the tag");
        // Read before the push: result is still empty for the first row, which therefore gets no
        // divider.
        row.dividerAbove = !result.empty();
        result.push_back(std::move(row));
    }
    return result;
}

std::optional<EditButton> editButton(const AnchorProfile& anchor, Date now) {
    if (AnchorScheduleSummaries::isHolding(anchor, now)) {
        return std::nullopt;
    }
    if (anchor.schedules.empty()) {
        return EditButton{"plus", "Add a drop time"};
    }
    return EditButton{"clock", "Change the schedule"};
}

}  // namespace kestrova::app::AnchorScheduleRows

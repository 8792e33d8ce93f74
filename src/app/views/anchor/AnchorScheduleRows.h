#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Date.h"
#include "core/foundation/Uuid.h"
#include "core/model/AnchorProfile.h"
#include "core/model/AnchorSchedule.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What the Anchor's schedule screen shows: its lead, its rows in order and the
// button that opens the schedule sheet. Pure; "today" is the trusted now's day.
namespace AnchorScheduleRows {

inline constexpr std::string_view title = "Schedule";
inline constexpr std::string_view emptyText = "No scheduled drops.";
inline constexpr std::string_view lockedLead =
    "The anchor is down. Scan your tag on your iPhone to change the schedule.";

// By drop minute, then by the weekday set's raw value; full ties keep their order.
std::vector<AnchorSchedule> sorted(const std::vector<AnchorSchedule>& schedules);

// The paragraph under the title: locked while the Anchor holds, else the next drop
// (if any) and how changes apply.
std::string lead(const AnchorProfile& anchor, Date now, const Calendar& calendar);

struct Row {
    Uuid id;
    std::string dropLine;  // "7:00 AM · Weekdays"
    std::string liftLine;  // "Until the tag", "Lifts at 5:00 PM"
    bool dividerAbove = false;

    friend bool operator==(const Row&, const Row&) = default;
};
std::vector<Row> rows(const std::vector<AnchorSchedule>& schedules, const Calendar& calendar);

struct EditButton {
    std::string symbol;
    std::string title;

    friend bool operator==(const EditButton&, const EditButton&) = default;
};
// None while the Anchor holds: the schedule cannot change until the tag lifts it.
std::optional<EditButton> editButton(const AnchorProfile& anchor, Date now);

}  // namespace AnchorScheduleRows

}  // namespace kestrova::app

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/AnchorProfile.h"
#include "core/model/AnchorSchedule.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What the Anchor's schedule screen shows besides its lead (AnchorScheduleSummaries):
// its rows in their order and the button that opens the schedule sheet. Pure.
namespace AnchorScheduleRows {

inline constexpr std::string_view title = "Schedule";
inline constexpr std::string_view emptyText = "No scheduled drops.";
// In the order AnchorScheduleSummaries::sorted gives.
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

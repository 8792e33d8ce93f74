#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/AnchorSchedule.h"
#include "core/model/SharedState.h"
#include "core/model/Weekdays.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// The schedule sheet's private copy of the Anchor's drop times: edited row by row,
// checked as a whole, and told what saving it would do. Nothing reaches the model
// until the sheet saves the whole list.
class ScheduleDrafts {
public:
    static constexpr std::string_view explanation =
        "At each time, on its days, the anchor drops by itself. It holds until the tag, or "
        "until the lift you give it.";
    static constexpr std::string_view emptyText = "No drop times yet.";
    static constexpr std::string_view addTitle = "Add a drop time";
    static constexpr std::string_view saveTitle = "Save";
    static constexpr std::string_view title = "Schedule";
    static constexpr std::string_view replacesWaiting =
        "Saving replaces the change waiting in Pending.";

    // Starts from the schedules in force, in their stored order.
    explicit ScheduleDrafts(std::vector<AnchorSchedule> inForce);

    const std::vector<AnchorSchedule>& drafts() const { return drafts_; }
    const std::vector<AnchorSchedule>& original() const { return original_; }
    bool isEdited() const { return drafts_ != original_; }

    // A fresh drop time: 22:00, Monday to Friday, held until the tag.
    static AnchorSchedule newDraft();
    // Appends a fresh drop time and gives it back.
    const AnchorSchedule& add();
    // Every draft with this identifier goes.
    void remove(const Uuid& id);
    // A row's binding: the draft with the schedule's identifier, or the schedule itself
    // once that draft is gone.
    AnchorSchedule read(const AnchorSchedule& schedule) const;
    // Replaces the draft with the schedule's identifier, whole; nothing when none has it.
    void write(const AnchorSchedule& schedule);

    // The first reason the drafts cannot be saved into `state` at `now`.
    std::optional<std::string> validationError(const SharedState& state, Date now) const;
    bool canSave(const SharedState& state, Date now) const;
    // What saving would do, shown before the user saves: whether it applies at once or
    // waits out the delay, and that it replaces a schedule change already waiting.
    std::vector<std::string> notes(const SharedState& state, Date now) const;

private:
    std::vector<AnchorSchedule> drafts_;
    std::vector<AnchorSchedule> original_;
};

// One row's derived fields: each write changes one field of a copy of the draft.
namespace DraftRowFields {

inline constexpr std::string_view dropsLabel = "Drops at";
inline constexpr std::string_view liftsLabel = "Lifts";
inline constexpr std::string_view withTheTag = "with the tag";
inline constexpr std::string_view liftsBySelfLabel = "Lifts by itself";
inline constexpr std::string_view removeHelp = "Remove this drop time";
// A lift switched on starts at 07:00.
inline constexpr std::int64_t defaultLift = 420;

bool liftsBySelf(const AnchorSchedule& schedule);
// On keeps a lift there is and otherwise starts one at 07:00; off removes it.
AnchorSchedule withLiftsBySelf(AnchorSchedule schedule, bool on);
std::int64_t liftMinute(const AnchorSchedule& schedule);
AnchorSchedule withLiftMinute(AnchorSchedule schedule, std::int64_t minute);
AnchorSchedule withDropMinute(AnchorSchedule schedule, std::int64_t minute);
AnchorSchedule withDays(AnchorSchedule schedule, Weekdays days);

// The text beside the day chips: "No days" (an ember warning) or the set's name.
struct DaysSummary {
    std::string text;
    bool warns = false;
    friend bool operator==(const DaysSummary&, const DaysSummary&) = default;
};
DaysSummary daysSummary(Weekdays days, const Calendar& calendar);

}  // namespace DraftRowFields

}  // namespace kestrova::app

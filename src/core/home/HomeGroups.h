#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "core/model/Target.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {

class Calendar;

// The targets of the Rules half ordered by when they next open, in titled groups.
// A plain value built afresh for every render; it keeps nothing between renders.
class HomeGroups {
public:
    struct OpenEntry {
        Target target;
        Date until;  // when the current window ends
    };
    struct DatedEntry {
        Target target;
        Date at;  // when the next window starts
    };
    struct TomorrowEntry {
        Target target;
        std::optional<Date> at;  // none: used up with no next opening
    };
    struct Section {
        std::string title;  // unique within one result: the section's identity
        std::vector<Target> targets;
    };

    HomeGroups() = default;
    // targets: in the configuration's order; statuses: evaluated for `now` in
    // `calendar`, which does all the day arithmetic. A target without a status
    // needs a schedule.
    HomeGroups(const std::vector<Target>& targets, const TargetStatuses& statuses, Date now,
               const Calendar& calendar);

    // The non-empty groups, in their fixed order.
    std::vector<Section> sections() const;
    // Every target once: the sections' targets one section after another.
    std::vector<Target> ordered() const;

    std::vector<OpenEntry> open;
    std::vector<DatedEntry> laterToday;
    std::vector<TomorrowEntry> tomorrow;
    std::vector<DatedEntry> laterThisWeek;
    std::vector<Target> alwaysBlocked;
    std::vector<Target> unconfigured;

    static constexpr const char* openTitle = "Open now";
    static constexpr const char* laterTodayTitle = "Later today";
    static constexpr const char* tomorrowTitle = "Tomorrow";
    static constexpr const char* laterThisWeekTitle = "Later this week";
    static constexpr const char* alwaysBlockedTitle = "Always blocked";
    static constexpr const char* unconfiguredTitle = "Needs a schedule";

private:
    void place(const Target& target, const TargetStatus& status, Date now,
               const Calendar& calendar);
    void sort();
};

}  // namespace kestrova

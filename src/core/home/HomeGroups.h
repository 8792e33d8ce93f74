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
// A plain value built afresh for every render; it keeps nothing between renders and
// points into the targets it was made from, which must outlive it.
class HomeGroups {
public:
    struct OpenEntry {
        const Target* target;
        Date until;  // when the current window ends
    };
    struct DatedEntry {
        const Target* target;
        Date at;  // when the next window starts
    };
    struct TomorrowEntry {
        const Target* target;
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
    // A list made on the spot is kept here, so nothing points past its end.
    HomeGroups(std::vector<Target>&& targets, const TargetStatuses& statuses, Date now,
               const Calendar& calendar);
    // A copy would point into the original's kept list; a move keeps the same storage.
    HomeGroups(const HomeGroups&) = delete;
    HomeGroups& operator=(const HomeGroups&) = delete;
    HomeGroups(HomeGroups&&) = default;
    HomeGroups& operator=(HomeGroups&&) = default;

    // The non-empty groups, in their fixed order.
    std::vector<Section> sections() const;
    // Every target once: the sections' targets one section after another.
    std::vector<Target> ordered() const;

    // The same without copying a target.
    struct SectionRef {
        std::string title;
        std::vector<const Target*> targets;
    };
    std::vector<SectionRef> sectionRefs() const;
    std::vector<const Target*> orderedRefs() const;

    std::vector<OpenEntry> open;
    std::vector<DatedEntry> laterToday;
    std::vector<TomorrowEntry> tomorrow;
    std::vector<DatedEntry> laterThisWeek;
    std::vector<const Target*> alwaysBlocked;
    std::vector<const Target*> unconfigured;

    static constexpr const char* openTitle = "Open now";
    static constexpr const char* laterTodayTitle = "Later today";
    static constexpr const char* tomorrowTitle = "Tomorrow";
    static constexpr const char* laterThisWeekTitle = "Later this week";
    static constexpr const char* alwaysBlockedTitle = "Always blocked";
    static constexpr const char* unconfiguredTitle = "Needs a schedule";

private:
    void placeAll(const std::vector<Target>& targets, const TargetStatuses& statuses, Date now,
                  const Calendar& calendar);
    void place(const Target& target, const TargetStatus& status, Date now,
               const Calendar& calendar);
    void sort();

    std::vector<Target> kept_;
};

}  // namespace kestrova

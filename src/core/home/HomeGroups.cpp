/*
 * Sorts targets into six groups by their evaluated status and hands the groups out in a fixed
 * order, as titled sections or as one flat list. Both constructors run placeAll, which looks each
 * target up by id, has place append it to one group, and sorts once at the end. The groups hold
 * pointers into the target list. The Ref methods pass those pointers on, and sections and ordered
 * copy the targets only as their last step.
 */
#include "core/home/HomeGroups.h"

#include <algorithm>
#include <limits>

#include "foundation/Calendar.h"

namespace kestrova {

namespace {

// The end of today's open window: `until` minutes after the start of today.
Date windowEnd(std::int64_t until, Date now, const Calendar& calendar) {
    return calendar.addingMinutes(until, calendar.startOfDay(now));
}

// Steps the days first and then takes that day's start, so the time of day in `now` drops out.
// With daysAhead 2 and minuteOfDay 540 the result is 540 minutes past the start of the day after
// tomorrow.
Date openingDate(const NextOpen& next, Date now, const Calendar& calendar) {
    const Date day = calendar.addingDays(int(next.daysAhead), now);
    return calendar.addingMinutes(next.minuteOfDay, calendar.startOfDay(day));
}

template <typename Entry, typename Key>
void sortBy(std::vector<Entry>& entries, Key key) {
    // Stability matters: entries with equal keys stay in the order they were placed, which is the
    // order of the target list.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
}

template <typename Entry>
std::vector<const Target*> targetsOf(const std::vector<Entry>& entries) {
    std::vector<const Target*> targets;
    targets.reserve(entries.size());
    for (const Entry& entry : entries) {
        targets.push_back(entry.target);
    }
    return targets;
}

std::vector<Target> copies(const std::vector<const Target*>& targets) {
    std::vector<Target> made;
    made.reserve(targets.size());
    for (const Target* target : targets) {
        made.push_back(*target);
    }
    return made;
}

}  // namespace

HomeGroups::HomeGroups(const std::vector<Target>& targets, const TargetStatuses& statuses, Date now,
                       const Calendar& calendar) {
    placeAll(targets, statuses, now, calendar);
}

HomeGroups::HomeGroups(std::vector<Target>&& targets, const TargetStatuses& statuses, Date now,
                       const Calendar& calendar)
    : kept_(std::move(targets)) {
    // Reads the member, not the parameter, which has been moved from by now. The stored pointers
    // must refer to storage that this object owns.
    placeAll(kept_, statuses, now, calendar);
}

void HomeGroups::placeAll(const std::vector<Target>& targets, const TargetStatuses& statuses,
                          Date now, const Calendar& calendar) {
    for (const Target& target : targets) {
        const auto found = statuses.find(target.id);
        if (found == statuses.end()) {
            unconfigured.push_back(&target);
        } else {
            place(target, found->second, now, calendar);
        }
    }
    sort();
}

void HomeGroups::place(const Target& target, const TargetStatus& status, Date now,
                       const Calendar& calendar) {
    using Kind = TargetStatus::Kind;
    switch (status.kind()) {
        case Kind::open:
            open.push_back({&target, windowEnd(status.until(), now, calendar)});
            return;
        case Kind::closed: {
            // A closed status without a next opening takes a default-made NextOpen, so the target
            // still gets a date and a group.
            const NextOpen next = status.nextOpen().value_or(NextOpen{});
            const Date at = openingDate(next, now, calendar);
            if (next.daysAhead == 0) {
                laterToday.push_back({&target, at});
            } else if (next.daysAhead == 1) {
                tomorrow.push_back({&target, at});
            } else {
                laterThisWeek.push_back({&target, at});
            }
            return;
        }
        // A used-up target never joins laterToday: daysAhead 0 and 1 both lead to tomorrow, 2 and
        // more to laterThisWeek. With no next opening it goes to tomorrow without a date.
        case Kind::exhausted: {
            const std::optional<NextOpen>& next = status.nextOpen();
            if (!next) {
                tomorrow.push_back({&target, std::nullopt});
            } else if (next->daysAhead > 1) {
                laterThisWeek.push_back({&target, openingDate(*next, now, calendar)});
            } else {
                tomorrow.push_back({&target, openingDate(*next, now, calendar)});
            }
            return;
        }
        case Kind::unconfigured:
            unconfigured.push_back(&target);
            return;
        case Kind::anchored:
        case Kind::blockedAllDay:
            alwaysBlocked.push_back(&target);
            return;
    }
}

// Orders the groups that carry times, earliest first. alwaysBlocked and unconfigured have no times
// and stay in list order.
void HomeGroups::sort() {
    sortBy(open, [](const OpenEntry& entry) { return entry.until; });
    sortBy(laterToday, [](const DatedEntry& entry) { return entry.at; });
    sortBy(laterThisWeek, [](const DatedEntry& entry) { return entry.at; });
    // Undated entries come after every dated one, in the order they were appended.
    sortBy(tomorrow, [](const TomorrowEntry& entry) {
        // Two infinities compare as equal, so the stable sort leaves undated entries in place
        // among themselves.
        return entry.at ? entry.at->secondsSince1970 : std::numeric_limits<double>::infinity();
    });
}

std::vector<HomeGroups::Section> HomeGroups::sections() const {
    std::vector<Section> made;
    for (const SectionRef& section : sectionRefs()) {
        made.push_back({section.title, copies(section.targets)});
    }
    return made;
}

std::vector<Target> HomeGroups::ordered() const { return copies(orderedRefs()); }

std::vector<HomeGroups::SectionRef> HomeGroups::sectionRefs() const {
    std::vector<SectionRef> made;
    // Drops an empty group, so no title appears without targets under it.
    const auto add = [&made](const char* title, std::vector<const Target*> targets) {
        if (!targets.empty()) {
            made.push_back({title, std::move(targets)});
        }
    };
    // The order of these calls is the order of the groups in all four result methods, since the
    // others build on this one.
    add(openTitle, targetsOf(open));
    add(laterTodayTitle, targetsOf(laterToday));
    add(tomorrowTitle, targetsOf(tomorrow));
    add(laterThisWeekTitle, targetsOf(laterThisWeek));
    add(alwaysBlockedTitle, alwaysBlocked);
    add(unconfiguredTitle, unconfigured);
    return made;
}

std::vector<const Target*> HomeGroups::orderedRefs() const {
    std::vector<const Target*> made;
    for (SectionRef& section : sectionRefs()) {
        made.insert(made.end(), section.targets.begin(), section.targets.end());
    }
    return made;
}

}  // namespace kestrova

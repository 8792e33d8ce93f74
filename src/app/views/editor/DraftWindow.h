#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/Uuid.h"
#include "core/model/TimeWindow.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// A window being edited, with an identity of its own so its row survives edits of
// its times and days. The window may run past midnight (end before start).
struct DraftWindow {
    Uuid id;
    TimeWindow window;

    // A draft with a fresh identity.
    static DraftWindow make(const TimeWindow& window);
    static std::vector<DraftWindow> make(const std::vector<TimeWindow>& windows);

    // Merges drafts on identical days that overlap or touch; the earlier draft keeps
    // its identity. Overnight drafts are never merged.
    static std::vector<DraftWindow> joined(const std::vector<DraftWindow>& drafts);
    // The display order of the windows grouped by their days in the calendar's week.
    static std::vector<DraftWindow> sorted(const std::vector<DraftWindow>& drafts,
                                           const Calendar& calendar);

    // The drafts' windows in list order, as drafted.
    static std::vector<TimeWindow> windows(const std::vector<DraftWindow>& drafts);
    // The drafts' windows in stored form, in list order: an overnight draft becomes its
    // evening to midnight and, when it ends after midnight, its morning on the next days.
    static std::vector<TimeWindow> split(const std::vector<DraftWindow>& drafts);
    // Why these windows may not be saved as a rule, in the rule's own words; none when
    // they may. Windows are taken as given: an overnight one is not split first.
    static std::optional<std::string> validationError(const std::vector<TimeWindow>& windows);
};

}  // namespace kestrova::app

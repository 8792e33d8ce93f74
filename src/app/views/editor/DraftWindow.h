#pragma once

#include <vector>

#include "core/foundation/Uuid.h"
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
};

}  // namespace kestrova::app

/*
 * Turns a week draft into the sheet's texts: a title, a hint that depends on whether a window
 * exists yet, and the schedule split into lines.
 */
#include "app/views/editor/WeekSheetFace.h"

#include <string_view>

#include <algorithm>

#include "core/policy/TimeFormat.h"

namespace kestrova::app::WeekSheetFace {

std::string title(std::optional<int> selectedDay, const Calendar& calendar) {
    if (!selectedDay) {
        return "Week";
    }
    return TimeFormat::weekdaySymbol(*selectedDay, false, calendar);
}

bool isEmpty(const WeekDraft& week) {
    // Holds as well when the week has no span entries at all, since all_of is true for an empty
    // range.
    return std::all_of(week.spans.begin(), week.spans.end(),
                       [](const auto& day) { return day.second.empty(); });
}

std::string footnote(const WeekDraft& week) {
    if (isEmpty(week)) {
        return "Click a day's name to give it its first window.";
    }
    return "Drag a window to move it, its edges to resize. Click empty track to add one, a "
           "day's name for exact times.";
}

std::string inWords(const WeekDraft& week, const Calendar& calendar) {
    const auto windows = week.windows();
    if (windows.empty()) {
        return "No windows. Open all day, every day, up to the budget.";
    }
    const std::string text = TimeFormat::schedule(Rule{windows, 0, std::nullopt}, calendar);
    const std::string_view separator = " \u00b7 ";
    std::string lines;
    std::size_t start = 0;
    // Positions count bytes, and the separator has four in UTF-8: in "A · B" it is found at 1 and
    // the next piece starts at 5.
    for (auto at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        lines.append(text, start, at - start);
        lines += '\n';
        start = at + separator.size();
    }
    // The last piece has no separator after it; a text without one arrives here whole.
    lines.append(text, start, std::string::npos);
    return lines;
}

}  // namespace kestrova::app::WeekSheetFace

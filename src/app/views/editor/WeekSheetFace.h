#pragma once

#include <optional>
#include <string>

#include "core/model/WeekDraft.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// The week sheet's texts for the week as it stands.
namespace WeekSheetFace {

// "Week" on the grid, the day's full name in its day editor.
std::string title(std::optional<int> selectedDay, const Calendar& calendar);
// The hint under the grid: how to give a first window, or how to edit the others.
std::string footnote(const WeekDraft& week);
// The rule in words, one group of days per line.
std::string inWords(const WeekDraft& week, const Calendar& calendar);
// No day of the week has a window.
bool isEmpty(const WeekDraft& week);

}  // namespace WeekSheetFace

}  // namespace kestrova::app

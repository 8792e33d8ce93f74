#include "core/policy/Record.h"

#include "core/foundation/Calendar.h"

namespace kestrova::Record {

void prune(std::map<std::string, DayRecord>& days, Date on, const Calendar& calendar) {
    const std::string cutoff = calendar.dayKey(calendar.addingDays(-(keptDays - 1), on));
    days.erase(days.begin(), days.lower_bound(cutoff));
}

}  // namespace kestrova::Record

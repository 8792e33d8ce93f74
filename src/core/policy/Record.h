#pragma once

#include <map>
#include <string>

#include "core/foundation/Date.h"
#include "core/model/DayRecord.h"

namespace kestrova {

class Calendar;

namespace Record {

// How many days of records are kept: the moment's day and the days before it.
inline constexpr int keptDays = 60;

// Drops the records of days before the kept ones, comparing day keys as text; a key
// of a later day than the moment's stays.
void prune(std::map<std::string, DayRecord>& days, Date on, const Calendar& calendar);

}  // namespace Record

}  // namespace kestrova

#pragma once

#include <string>

#include "foundation/Date.h"
#include "core/model/PendingChange.h"
#include "core/model/Target.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {

class Calendar;

// The texts a target's row and hero show under its name.
namespace RowCopy {

// Today's rule in one line: the status counts only when today's budget is used up,
// and `now` only for the weekday.
std::string detail(const Target& target, const TargetStatus& status, Date now,
                   const Calendar& calendar);

// "Change pending · " and when the change lands, date abbreviated and time shortened.
std::string pendingLine(const PendingChange& change, const Calendar& calendar);

}  // namespace RowCopy

}  // namespace kestrova

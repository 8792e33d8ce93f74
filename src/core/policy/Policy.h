#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "core/model/Config.h"
#include "core/model/PendingChange.h"
#include "core/model/Rule.h"
#include "core/model/RuntimeState.h"
#include "core/model/SharedState.h"
#include "core/model/Target.h"
#include "core/model/TimeWindow.h"
#include "core/model/Utility.h"
#include "core/policy/ChangeClass.h"
#include "core/policy/Clock.h"
#include "core/policy/Decision.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {

class Calendar;
class SystemClock;

// Stateless operations of the rule policy: each reads only its arguments. Every moment
// passed in is the trusted now (or a moment derived from it), never the raw wall clock.
namespace Policy {

// --- Evaluation ----------------------------------------------------------------------

// Every target, evaluated in one calendar. Callers normally use the zone-aware form.
TargetStatuses statuses(const Config& config, const RuntimeState& runtime, Date now,
                        const Calendar& calendar);
// Every target; while an old zone is held, the tighter of the answers in the held and
// the current calendar, expressed in the current one.
TargetStatuses statuses(const Config& config, const RuntimeState& runtime, Date now,
                        const Clock::ZoneReading& zone, const Calendar& calendar);
TargetStatus status(const Target& target, const Config& config, const RuntimeState& runtime,
                    Date now, const Clock::ZoneReading& zone, const Calendar& calendar);
// The tighter of `a` (measured in `held`) and `b` (in `current`), in `current`.
TargetStatus tighter(const TargetStatus& a, const Calendar& held, const TargetStatus& b,
                     const Calendar& current, Date now);

// hour * 60 + minute in the calendar, 0 ... 1439.
std::int64_t minuteOfDay(Date moment, const Calendar& calendar);
// "YYYY-MM-DD" of the local date: names a day throughout the state.
std::string dayKey(Date moment, const Calendar& calendar);
// The first window start on the seven days after `afterWeekday`.
std::optional<NextOpen> nextOpen(const Rule& rule, std::int64_t afterWeekday);
// The end minute an open window carries: a window running to midnight continues into
// the next weekday's window from minute 0 (one day joined at most).
std::int64_t end(const TimeWindow& window, const Rule& rule, std::int64_t weekday);
// Whole calendar days from `from`'s day to `of`'s day; negative for an earlier day.
std::int64_t daysAhead(Date of, Date from, const Calendar& calendar);
// The start of the day `opening.daysAhead` after `from`, plus its minutes as elapsed time.
Date date(const NextOpen& opening, Date from, const Calendar& calendar);

// --- Enforcement ---------------------------------------------------------------------

// What must be blocked now, from the statuses of the same configuration and moment.
Decision decision(const Config& config, Date now, const TargetStatuses& statuses);
// The next moment after `after` at which an evaluation can change: today's window
// boundaries, else the next midnight, or the Anchor's end when that comes first.
Date nextTransition(const Config& config, Date after, const Calendar& calendar);
// The first window start or end later than `minute` (0 ... 1439) on `weekday` over the
// rules that are ever allowed, ends at midnight left out; none when there is none.
std::optional<std::int64_t> nextBoundary(const Config& config, std::int64_t minute,
                                         std::int64_t weekday);

// --- Changes -------------------------------------------------------------------------

// A removed rule (none) and a missing target both compare as the unrestricted rule.
ChangeClass classify(const std::optional<Rule>& newRule, const Target* against);
// A missing target or tier counts as useful.
ChangeClass classify(Utility newUtility, const Target* against);
// `queued`: a tier change for this target is already pending.
UtilityPlan plan(Utility utility, const Target& target, bool queued);
// Carries out one change of any kind; a change whose target is gone does nothing.
void apply(const PendingChange& change, Config& config);
// Lands every change due at `now` (earliest first, ties in queue order), counts them
// in the day's record and trims the records; true when the state changed.
bool applyDuePending(SharedState& state, Date now, const Calendar& calendar);
// Whether applyDuePending would change anything at `now`.
bool hasDuePending(const SharedState& state, Date now);
// The first moment hasDuePending turns true; none while nothing waits.
std::optional<Date> nextDue(const SharedState& state);
// The same at the trusted now, read from the state's clock mark and the machine's clocks.
bool applyDuePending(SharedState& state, const SystemClock& clock, const Calendar& calendar);

}  // namespace Policy

}  // namespace kestrova

#pragma once

#include <cstddef>
#include <vector>

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "core/model/SharedState.h"
#include "core/policy/Clock.h"
#include "core/policy/Summary.h"
#include "core/widget/StatusEntry.h"

namespace kestrova {

class SystemClock;

// The desktop widget's statuses, worked out from the stored state alone. Stateless:
// every call evaluates the state it is given and forgets. The current time zone and
// locale are read from `clock` afresh for every moment evaluated.
namespace StatusProvider {

inline constexpr std::size_t maxEntries = 200;
inline constexpr double horizonSeconds = 129600;  // 36 hours
// While something is open the countdown's surroundings are refreshed this often.
inline constexpr double openStepSeconds = 180;

// The status at one trusted moment, and the zone reading it was taken in.
struct Evaluation {
    Policy::Summary summary;
    Clock::ZoneReading zone;
};

// The sample shown before anything is computed: "Chess" open for an hour, 3 blocked.
StatusEntry placeholder(Date wall);

// The state at trusted moment `moment`: due changes landed on a copy, every target
// evaluated in the current zone (and the held one while it lasts), summarised. The
// summary's times are the wall-clock readings their minutes name on their day.
Evaluation evaluate(const SharedState& state, Date moment, const SystemClock& clock);

// One entry for now: evaluated at the trusted now, dated at the wall clock, its
// dates moved by the wall clock's drift.
StatusEntry snapshot(const SharedState& state, const SystemClock& clock);

// Entries from the trusted now to the next transitions, at most `maxEntries` over at
// most `horizonSeconds`; every 180 s while something is open. Each entry is dated
// and shifted by the drift of the wall clock from the trusted clock.
std::vector<StatusEntry> timeline(const SharedState& state, const SystemClock& clock);

// The next moment after `after` at which the evaluation can change, with window edges
// read on the wall clock of their day.
Date nextTransition(const Config& config, Date after, const Calendar& calendar);

}  // namespace StatusProvider

}  // namespace kestrova

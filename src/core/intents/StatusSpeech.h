#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "core/policy/Summary.h"

namespace kestrova {

struct SharedState;
class SystemClock;

// The one spoken sentence of `kestrova status`: the Anchor, what is open, what waits.
namespace StatusSpeech {

// Display names as prose: "A", "A and B", "A, B and C", "4 things".
std::string names(const std::vector<std::string>& names);
// What is open at `now`, or when something opens next.
std::string open(const Policy::Summary& summary, Date now, const Calendar& calendar);
std::string sentence(const Policy::Summary& summary, bool hasTargets, Date now,
                     const Calendar& calendar);
// The sentence for a stored state, read at the trusted now; nothing is saved.
std::string sentence(const SharedState& state, const SystemClock& clock, const Calendar& calendar);
// In place of the stored state's sentence while the running Kestrova's pass has not
// completed for `seconds`: what is stored may no longer be what is enforced.
std::string behind(std::int64_t seconds);

}  // namespace StatusSpeech

}  // namespace kestrova

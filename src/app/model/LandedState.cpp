/*
 * Lands due changes on a private copy when there are any, then works out every target's status
 * from the resulting state.
 */
#include "app/model/LandedState.h"

#include "core/policy/Clock.h"
#include "core/policy/Policy.h"

namespace kestrova::app {

LandedState::LandedState(const SharedState& stored, Date now, const std::string& zone,
                         const Calendar& calendar)
    : stored_(&stored), now_(now) {
    const Clock::ZoneReading reading = Clock::zone(stored, now, zone);
    if (Policy::hasDuePending(stored, now)) {
        copy_ = stored;
        Policy::applyDuePending(*copy_, now, calendar);
    }
    // Must follow the landing above, since landed() returns the copy only once it exists.
    const SharedState& state = landed();
    statuses_ = Policy::statuses(state.config, state.runtime, now, reading, calendar);
}

}  // namespace kestrova::app

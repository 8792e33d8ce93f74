#pragma once

#include <optional>
#include <string>

#include "core/model/SharedState.h"
#include "core/policy/TargetStatus.h"
#include "foundation/Date.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// The state as the home shows it at one moment: the due changes landed on a copy (made
// only when some are due, since copying every target each second is not free) and every
// target's status. Worked out once per tick and read by the list, the header and the hero,
// which would otherwise each land and evaluate all over again.
class LandedState {
public:
    // `stored` must outlive this value; the zone is read before landing changes anything.
    LandedState(const SharedState& stored, Date now, const std::string& zone,
                const Calendar& calendar);
    LandedState(const LandedState&) = delete;
    LandedState& operator=(const LandedState&) = delete;

    // The state as stored: its pending list still names the changes just landed.
    const SharedState& stored() const { return *stored_; }
    const SharedState& landed() const { return copy_ ? *copy_ : *stored_; }
    const TargetStatuses& statuses() const { return statuses_; }
    Date now() const { return now_; }

private:
    const SharedState* stored_;
    std::optional<SharedState> copy_;
    Date now_;
    TargetStatuses statuses_;
};

}  // namespace kestrova::app

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/Date.h"
#include "core/model/AnchorSchedule.h"
#include "core/model/Config.h"
#include "core/policy/ChangeClass.h"

namespace kestrova {

class Calendar;

// The Anchor's own policy: scheduled drops, timed lifts and schedule changes.
namespace Policy {

// Carries out the scheduled drop due at `due` (a moment nextDrop gave) at the trusted
// `now`: first lifts an Anchor whose end has passed, then lets the first schedule that
// drops at `due` drop the Anchor, or lengthen the hold of one already down, unless the
// Anchor holds nothing, has no paired tag, or that drop's lift is not after `now`.
// Returns the deciding schedule when the Anchor changed.
std::optional<AnchorSchedule> scheduledDrop(Config& config, Date due, Date now,
                                            const Calendar& calendar);

// Every drop due after the last check `after` up to `now`, carried out in order, so a
// drop that is still running is not hidden behind an earlier one that has lifted.
// Drops more than eight days old are passed over: each schedule has a later one. Returns
// the schedules that changed the Anchor, in order.
std::vector<AnchorSchedule> scheduledDrops(Config& config, Date after, Date now,
                                           const Calendar& calendar);
// Whether a drop is due after `after` up to `now`; scheduledDrops changes nothing
// when none is.
bool hasScheduledDrop(const Config& config, Date after, Date now, const Calendar& calendar);

// Lifts a timed Anchor whose end is not after `now`; true when it did.
bool liftExpiredAnchor(Config& config, Date now);
// Whether liftExpiredAnchor would lift it at `now`.
bool hasExpiredAnchor(const Config& config, Date now);

// Two end moments combined: no end (held until the tag) wins, else the later.
std::optional<Date> tighterUntil(std::optional<Date> a, std::optional<Date> b);

// Tightening when every (schedule, weekday) of `old` is still dropped at the same minute
// by a new schedule that holds at least as long.
ChangeClass classify(const std::vector<AnchorSchedule>& newSchedules,
                     const std::vector<AnchorSchedule>& old);

// Whole hours a loosening change of the schedules waits: the longest delay over the
// targets the Anchor covers, or the delay of no target when it covers none.
std::int64_t anchorDelayHours(const Config& config);

}  // namespace Policy

}  // namespace kestrova

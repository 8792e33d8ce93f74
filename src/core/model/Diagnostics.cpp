/*
 * Turns a reading into one message by testing conditions in turn and returning at the first that
 * applies. All problems are tested before any attention case, so a milder message cannot hide a
 * problem; notifications being off is reported ahead of a filter not installed.
 */
#include "core/model/Diagnostics.h"

namespace kestrova {

Diagnostics Diagnostics::macSummary(const MacReading& reading) {
    if (reading.filter == FilterState::off) {
        return {"The web filter is switched off", Level::problem};
    }
    if (reading.unreadable) {
        return {"Kestrova cannot read " + *reading.unreadable, Level::problem};
    }
    if (!reading.hasAppGroup) {
        return {"The shared store is missing", Level::problem};
    }
    if (reading.filter == FilterState::waiting) {
        return {"The web filter is waiting for your password", Level::attention};
    }
    if (!reading.notificationsAllowed) {
        return {"Notifications are off", Level::attention};
    }
    if (reading.filter == FilterState::notInstalled) {
        return {"The web filter is not installed", Level::attention};
    }
    return {"All good", Level::good};
}

}  // namespace kestrova

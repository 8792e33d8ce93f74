/*
 * Narrows the waiting additions to one half and words a device's name for the card, from the
 * arguments alone.
 */
#include "app/views/sheetkit/LinkTrafficRows.h"

namespace kestrova::app::LinkTrafficRows {

Traffic traffic(Half half, const std::vector<SharedAddition>& outgoing,
                const std::vector<SharedAdditions::Landing>& arrivals) {
    Traffic kept;
    for (const SharedAddition& addition : outgoing) {
        if (addition.half == half) {
            kept.outgoing.push_back(addition);
        }
    }
    for (const SharedAdditions::Landing& landing : arrivals) {
        // A landing carries its half inside the addition it wraps, one level deeper than an
        // outgoing addition does.
        if (landing.addition.half == half) {
            kept.arrivals.push_back(landing);
        }
    }
    return kept;
}

std::string nameOf(const DeviceLink::Roster& roster, const std::string& id) {
    if (const auto device = roster.device(id)) {
        return "Your " + device->name;
    }
    return "Another device";
}

}  // namespace kestrova::app::LinkTrafficRows

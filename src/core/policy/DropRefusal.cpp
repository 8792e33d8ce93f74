/*
 * Picks the one reason shown when a drop by hand is refused, and holds the text for each reason.
 */
#include "core/policy/DropRefusal.h"

namespace kestrova::Policy {

// Several findings can be true at once, and `testOrder` decides between them, not the order of the
// enum: with both `noCloud` and `alreadyAnchored` found, the answer is `noCloud`. A new reason
// needs an entry in that array and a term in the test below.
std::optional<DropRefusal> DropRefusal::first(const Findings& findings) {
    for (const Value reason : testOrder) {
        const bool found = (reason == nothingChosen && findings.nothingChosen) ||
                           (reason == noCloud && findings.noCloud) ||
                           (reason == noLinkedPhone && findings.noLinkedPhone) ||
                           (reason == alreadyAnchored && findings.alreadyAnchored);
        if (found) {
            return DropRefusal(reason);
        }
    }
    return std::nullopt;
}

std::string_view DropRefusal::message() const {
    switch (value_) {
        case alreadyAnchored:
            return "Already anchored.";
        case nothingChosen:
            return "Choose what the anchor holds first.";
        case noLinkedPhone:
            return "No iPhone is on the link with this computer. Only an iPhone's tag can release "
                   "an anchor dropped here, so Kestrova will not lock this computer until one is "
                   "\u2014 link both under Settings > Devices, then Drop anchor.";
        case noCloud:
            return "Kestrova cannot reach the sync folder, so the Anchor stops at this computer. "
                   "Your iPhone's tag is the only thing that can release an anchor dropped here, "
                   "and it cannot reach this computer \u2014 so Kestrova will not drop one until "
                   "the sync folder is back. Choose a sync folder under Settings > Devices \u2014 "
                   "the Anchor travels on it.";
    }
    // Reached just for a value outside the four enumerators; as the switch has no default,
    // compilers can warn when a new reason lacks a text.
    return {};
}

}  // namespace kestrova::Policy

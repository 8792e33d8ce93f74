/*
 * Stores the one setting in the defaults and turns it, together with the current obstacles, into
 * the title and subtitle shown to the user. The overload of refusalAhead that takes the stores
 * reads the facts and hands them to the overload that takes plain flags, which decides. Its result
 * is then passed by the caller to displayRepresentation, which reads no store itself.
 */
#include "core/intents/AnchorFocusFilter.h"

#include "core/link/DeviceLink.h"
#include "core/link/LinkContext.h"
#include "core/model/Config.h"
#include "core/model/UtilityText.h"
#include "ports/CloudKeyValueStore.h"
#include "ports/DefaultsStore.h"

namespace kestrova::AnchorFocusFilter {

bool dropsAnchor(const DefaultsStore& suite) {
    return suite.boolean(dropsAnchorKey).value_or(false);
}

bool setDropsAnchor(DefaultsStore& suite, bool on) {
    return suite.set(dropsAnchorKey, on);
}

std::optional<Policy::DropRefusal> refusalAhead(bool cloudAvailable, bool enrolled,
                                                bool otherDeviceHasKey) {
    if (!cloudAvailable) {
        return Policy::DropRefusal::noCloud;
    }
    // Enrolment alone is not enough: with no other device holding a key the answer is the same
    // refusal as with no link.
    if (!enrolled || !otherDeviceHasKey) {
        return Policy::DropRefusal::noLinkedPhone;
    }
    return std::nullopt;
}

std::optional<Policy::DropRefusal> refusalAhead(const DefaultsStore& suite,
                                                const CloudKeyValueStore& cloud) {
    if (!cloud.isAvailable()) {
        return Policy::DropRefusal::noCloud;
    }
    if (!DeviceLink::isEnrolled(suite)) {
        return Policy::DropRefusal::noLinkedPhone;
    }
    // Read only: an enrolled computer has its identifier stored already.
    const std::string self = suite.string(LinkKeys::deviceID).value_or(std::string());
    // Both guards have passed, so only the key is still open; this device's own identifier goes
    // along because the question is about another device.
    return refusalAhead(true, true, DeviceLink::roster(cloud).hasKey(self));
}

DisplayRepresentation displayRepresentation(bool dropsAnchor, const Config& config,
                                            std::optional<Policy::DropRefusal> refusalAhead) {
    if (!dropsAnchor) {
        return {"Nothing", "Do Not Disturb will not touch the Anchor."};
    }
    DisplayRepresentation shown{"Anchors " + config.anchor.heldDescription(), {}};
    if (refusalAhead) {
        shown.subtitle = std::string(refusalAhead->message());
        return shown;
    }
    // A refusal has already returned above, so it outranks this warning. A warning that
    // UtilityText has no wording for falls through to the general line.
    if (const auto warning = anchorWarning(config)) {
        if (auto text = UtilityText::anchoring(warning->names, warning->utility, warning->detail)) {
            shown.subtitle = std::move(*text);
            return shown;
        }
    }
    shown.subtitle = "Only your paired tag lifts it. Turning Do Not Disturb off will not.";
    return shown;
}

}  // namespace kestrova::AnchorFocusFilter

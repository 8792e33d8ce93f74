#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/link/AnchorRecord.h"
#include "core/link/DeviceRecords.h"
#include "core/link/LinkContext.h"

namespace kestrova::DeviceLink {

// The roster as read from the cloud store.
struct Roster {
    std::vector<LinkedDevice> devices;          // ascending key order
    std::map<std::string, Revocation> revoked;  // by the identifier in the key

    // Devices not taken off by a revocation, earliest enrolment first. A revocation
    // takes a device off when it is at least as late as the enrolment, whether or not
    // the device that wrote it is still here.
    std::vector<LinkedDevice> linked() const;
    std::optional<LinkedDevice> device(const std::string& id) const;
    std::vector<LinkedDevice> others(const std::string& than) const;
    std::string othersDescription(const std::string& than) const;
    bool hasKey(const std::string& besides) const;
    // The revocation stored against `id`, if any.
    std::optional<Revocation> revocation(const std::string& id) const;
};

struct Step {
    std::string title;
    std::string detail;
    friend bool operator==(const Step&, const Step&) = default;
};

enum class LeaveRefusal {
    anchorHolds,
    // The cloud store did not take the change; nothing changed here.
    notStored,
};

Roster roster(const CloudKeyValueStore& cloud);

bool obeyRevocation(LinkContext& link);
bool recordHolds(const std::optional<AnchorRecord>& record, Date now);
bool grandfathers(std::optional<Date> lastHeard, bool phoneSeen);
// Decided once: when the history says no, or once the enrolment is stored.
bool decideGrandfathering(LinkContext& link, Date now);
// Returns whether this device's record was stored; only then is it enrolled.
bool enroll(LinkContext& link, const std::string& name, Date now);
std::optional<LeaveRefusal> leave(LinkContext& link, bool anchorHoldsHere, Date now);
std::optional<LeaveRefusal> revoke(LinkContext& link, const std::string& id, bool anchorHoldsHere,
                                   Date now);

bool isEnrolled(const DefaultsStore& suite);
std::map<std::string, std::int64_t> watermarks(const DefaultsStore& suite);
std::set<std::string> declined(const DefaultsStore& suite);
void setDeclined(DefaultsStore& suite, const std::set<std::string>& identifiers);

std::vector<Step> steps(AnchorRecord::Platform platform);

}  // namespace kestrova::DeviceLink

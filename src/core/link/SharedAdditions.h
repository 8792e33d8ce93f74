#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/link/DeviceLink.h"
#include "core/link/LinkContext.h"
#include "core/link/SharedAddition.h"

// The rings of additions in the cloud store: this device writes its own, reads the
// others' and remembers how far it has taken each.
namespace kestrova::SharedAdditions {

using Rings = std::map<std::string, std::vector<SharedAddition>>;

inline constexpr std::size_t ringCapacity = 20;

// "kestrova.adds." followed by the device identifier.
std::string ringKey(std::string_view device);

// Adds the record to this device's ring; while enrolled, refreshes this device's link
// record too. Returns whether the store took the ring.
bool publish(LinkContext& link, const SharedAddition& addition, Date now);

// The ring with the record in place of any of the same id, by sequence, newest 20 kept.
std::vector<SharedAddition> appended(std::vector<SharedAddition> ring,
                                     const SharedAddition& addition);

// Every other device's readable ring, by device identifier.
Rings rings(LinkContext& link);

// The records of linked devices past their watermark and not declined, earliest first.
// A record that names a device other than its ring's is skipped.
std::vector<SharedAddition> unseen(const Rings& rings,
                                   const std::map<std::string, std::int64_t>& watermarks,
                                   const std::set<std::string>& declined,
                                   const std::string& thisDevice, const DeviceLink::Roster& roster);

// `unseen` over the live stores; nothing while this device is off the link.
std::vector<SharedAddition> pending(LinkContext& link);

// Raises the watermark of the addition's device to its sequence; never lowers it.
void markSeen(DefaultsStore& suite, const SharedAddition& addition);

// First occurrences, in order; exact comparison.
std::vector<std::string> unique(const std::vector<std::string>& strings);

// An application identifier as additions carry it: lower case, no "maccatalyst." prefix.
std::string applicationID(std::string_view bundleID);

// Trimmed of white space and line breaks, then lower-cased: how titles compare.
std::string titleKey(std::string_view title);

// What the diagnostic log calls the kind of device that sent an addition: "Mac",
// "iPhone" or "iPad", as the other devices' logs do.
std::string deviceName(AnchorRecord::Platform platform);
// The same kind as the user reads it: "computer", "iPhone" or "iPad".
std::string deviceKind(AnchorRecord::Platform platform);

// The same identifier on every device for the same title key.
Uuid anchorID(std::string_view title);

// Most significant byte first.
std::array<std::uint8_t, 8> octets(std::uint64_t value);

}  // namespace kestrova::SharedAdditions

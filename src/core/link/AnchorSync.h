#pragma once

#include <optional>
#include <string>

#include "foundation/Calendar.h"
#include "core/link/AnchorRecord.h"
#include "core/link/DeviceRecords.h"
#include "core/link/LinkContext.h"
#include "core/model/AnchorProfile.h"
#include "core/model/Config.h"

namespace kestrova::AnchorSync {

// This device's identifier, an upper-case UUID created on first read.
std::string deviceID(DefaultsStore& suite);
std::optional<Date> lastHeard(const DefaultsStore& suite);

// The link's state as the devices screens show it.
struct LinkStatus {
    bool cloudAvailable = false;
    bool enrolled = false;
    std::optional<AnchorRecord> record;
    std::string thisDevice;
    AnchorRecord::Platform platform = AnchorRecord::Platform::mac;
    std::optional<Date> lastHeard;

    bool isLinked() const;
    std::string headline(const Calendar& calendar) const;
    std::string detail(Date now, const Calendar& calendar) const;
    friend bool operator==(const LinkStatus&, const LinkStatus&) = default;
};

struct MergeResult {
    AnchorProfile profile;
    std::string note;
};

// Writes this device's record of the Anchor. Returns whether the store took it;
// only then is the publication logged.
bool publish(LinkContext& link, const AnchorProfile& profile, AnchorRecord::Origin origin,
             Date now);

// Takes in the record of a linked device; a note when the Anchor's effect changed.
std::optional<std::string> pull(LinkContext& link, Config& config, Date now);

// A pull in two halves, for a caller that changes the document inside a store
// transaction: `incoming` reads the stores (the record to take, none when there is
// nothing to take), `take` merges it without touching any store. The caller then
// notes the moment heard with `heard`.
struct Incoming {
    AnchorRecord record;
    std::optional<LinkedDevice> writer;
};
std::optional<Incoming> incoming(LinkContext& link);
std::optional<std::string> take(const Incoming& incoming, Config& config, Date now);
void heard(LinkContext& link, Date now);

// `writer` is the roster's record of the device that wrote `remote`: a release
// counts only from a linked phone that can release, whatever the record claims.
MergeResult merge(const AnchorProfile& local, const AnchorRecord& remote, Date now,
                  const std::optional<LinkedDevice>& writer);

}  // namespace kestrova::AnchorSync

#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/link/LinkContext.h"
#include "core/link/SharedAddition.h"
#include "core/link/SharedAdditionLanding.h"
#include "core/model/Config.h"
#include "core/model/Half.h"
#include "core/model/SharedState.h"
#include "core/model/Target.h"
#include "core/model/TargetKind.h"
#include "ports/SystemClock.h"

// What travels over the device link: additions made here going out, and other devices'
// additions coming in. The bookkeeping lives in the shared suite, so an open question
// survives a restart and nothing goes or arrives twice.
namespace kestrova::LinkFlow {

namespace Keys {
inline constexpr std::string_view sequence = "kestrova.link.sequence";
inline constexpr std::string_view sent = "kestrova.link.sent";
inline constexpr std::string_view anchorSent = "kestrova.link.anchorSent";
inline constexpr std::string_view sendDeclined = "kestrova.link.sendDeclined";
inline constexpr std::string_view anchorDeclined = "kestrova.link.anchorDeclined";
inline constexpr std::string_view awaiting = "kestrova.link.awaiting";
}  // namespace Keys

// The decision for one target.
struct Outgoing {
    enum class Kind { send, ask, nothing };
    Kind kind = Kind::nothing;
    std::optional<SharedAddition> addition;  // present for send and ask

    static Outgoing send(SharedAddition addition) { return {Kind::send, std::move(addition)}; }
    static Outgoing ask(SharedAddition addition) { return {Kind::ask, std::move(addition)}; }
    static Outgoing nothing() { return {}; }

    friend bool operator==(const Outgoing&, const Outgoing&) = default;
};

struct Arrivals {
    std::vector<std::string> notes;  // one line per landing that touched targets here
    std::vector<SharedAdditions::Landing> offered;

    friend bool operator==(const Arrivals&, const Arrivals&) = default;
};

// Names of the Anchor-list kinds that have no target here, looked up only when needed.
using AnchorNames = std::function<std::map<TargetKind, std::string>()>;
// The installed applications, looked up only when something arrives.
using InstalledApps = std::function<SharedAdditions::Installed()>;

// The record a target travels as, not yet numbered; `device` is this device's identifier.
SharedAddition addition(const Target& target, Half half, const std::string& device, Date now);

Outgoing outgoing(LinkContext& link, const Target& target, Half half, const Config& config,
                  Date now);
// Sends the target again after its rule was saved, when it was sent before. Returns
// whether a copy was stored.
bool resendIfSent(LinkContext& link, const Target& target, const Config& config, Date now);
// Numbers and publishes the addition. The bookkeeping moves only when the store took
// it; otherwise it stays owed and comes up again at the next settle.
bool send(LinkContext& link, SharedAddition addition, Date now);
void noteAdded(LinkContext& link, const std::vector<Uuid>& ids, Half half, const Config& config);
void decline(LinkContext& link, const SharedAddition& addition);
void noteLanded(LinkContext& link, const SharedAdditions::Landing& landing);

std::vector<SharedAddition> anchorAdditions(LinkContext& link, const Config& config,
                                            const AnchorNames& names, Date now);
// Sends what may go without asking and returns the questions, by title.
std::vector<SharedAddition> settleAwaiting(LinkContext& link, const Config& config, Date now,
                                           const AnchorNames& anchorNames);
// Lands, offers or drops the other devices' unseen additions by the accept preference,
// changing `state`'s configuration in place.
Arrivals takeArrivals(LinkContext& link, SharedState& state, const InstalledApps& installed,
                      const SystemClock& clock);

}  // namespace kestrova::LinkFlow

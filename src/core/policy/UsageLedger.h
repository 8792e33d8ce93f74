#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Base64.h"
#include "foundation/Uuid.h"

namespace kestrova {

class DefaultsStore;

// Seconds each target was used today on this machine. Rewritten on every pass that
// counts; only the application reads it.
struct UsageLedger {
    std::string dayKey;  // the day the seconds belong to
    std::map<Uuid, double> seconds;

    static constexpr std::string_view storeKey = "kestrova.mac.usage.v1";

    // The target's seconds, 0 when it has none.
    double secondsFor(const Uuid& id) const;

    // Both keys are required; anything unreadable gives nothing.
    static std::optional<UsageLedger> decode(const Bytes& data);
    // A count that is not finite is written as 0 seconds.
    Bytes encode() const;

    // The stored ledger, or an empty one for `todayKey`.
    static UsageLedger load(const DefaultsStore& store, const std::string& todayKey);
    // Returns whether the store took it.
    bool save(DefaultsStore& store) const;

    friend bool operator==(const UsageLedger&, const UsageLedger&) = default;
};

}  // namespace kestrova

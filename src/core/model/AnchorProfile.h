#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "core/model/AnchorSchedule.h"
#include "core/model/PairedTag.h"
#include "core/model/TargetKind.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// The Anchor: a second lock that holds a chosen list of kinds, or everything except
// such a list, while it is down.
struct AnchorProfile {
    class Scope {
    public:
        enum Value : std::uint8_t { chosen, everythingExcept };

        constexpr Scope(Value value) : value_(value) {}  // NOLINT: implicit by design

        static std::optional<Scope> fromRawValue(std::string_view raw);
        static constexpr std::array<Value, 2> allCases{chosen, everythingExcept};

        constexpr Value value() const { return value_; }
        std::string rawValue() const;

        friend constexpr bool operator==(Scope, Scope) = default;

    private:
        Value value_;
    };

    static constexpr std::size_t maximumTags = 3;

    Scope scope = Scope::chosen;
    std::vector<TargetKind> kinds;
    bool isAnchored = false;
    std::optional<Date> anchoredAt;
    std::optional<Date> until;  // a timed Anchor lifts itself at this moment
    std::vector<AnchorSchedule> schedules;
    std::int64_t sequence = 0;
    std::vector<PairedTag> tags;

    // Down, and not past its end: at `until` itself it no longer holds.
    bool holds(Date at) const;
    // "0 items", "1 item", "Everything", "Everything except 3".
    std::string heldDescription() const;

    // Reads the older keys "isBricked", "brickedAt" and "tagID" too; writes current keys.
    static AnchorProfile fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const AnchorProfile&, const AnchorProfile&) = default;
};

}  // namespace kestrova

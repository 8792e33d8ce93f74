/*
 * Holds one pending change as a variant whose alternatives each carry just the data their case
 * needs. The static factories build a value, `as` looks at one alternative, and the JSON pair
 * stores the case under its name; comparison takes in both the case and its data.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <variant>
#include <vector>

#include "foundation/Uuid.h"
#include "core/model/AnchorSchedule.h"
#include "core/model/Rule.h"
#include "core/model/TargetKind.h"
#include "core/model/Utility.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// What a pending loosening change does when it lands.
struct PendingKind {
    struct SetRule {
        Uuid targetID;
        Rule rule;
        friend bool operator==(const SetRule&, const SetRule&) = default;
    };
    struct RemoveTarget {
        Uuid targetID;
        friend bool operator==(const RemoveTarget&, const RemoveTarget&) = default;
    };
    struct SetDelay {
        std::int64_t hours = 0;
        friend bool operator==(const SetDelay&, const SetDelay&) = default;
    };
    struct SetUtility {
        Uuid targetID;
        Utility level = Utility::useful;
        friend bool operator==(const SetUtility&, const SetUtility&) = default;
    };
    struct Unlink {
        Uuid targetID;
        TargetKind kind;
        friend bool operator==(const Unlink&, const Unlink&) = default;
    };
    struct SetAnchorSchedules {
        // The full list, stored as a JSON array under the key `_0`.
        std::vector<AnchorSchedule> schedules;
        friend bool operator==(const SetAnchorSchedules&, const SetAnchorSchedules&) = default;
    };

    // In the order of their stored case names.
    using Variant =
        std::variant<SetRule, RemoveTarget, SetDelay, SetUtility, Unlink, SetAnchorSchedules>;

    // Default construction leaves the first alternative, SetRule, here.
    Variant value;

    // Takes the rule by value and moves it on, so a caller that passes a temporary pays for no
    // copy of its windows.
    static PendingKind setRule(Uuid targetID, Rule rule) {
        return {SetRule{targetID, std::move(rule)}};
    }
    static PendingKind removeTarget(Uuid targetID) { return {RemoveTarget{targetID}}; }
    static PendingKind setDelay(std::int64_t hours) { return {SetDelay{hours}}; }
    static PendingKind setUtility(Uuid targetID, Utility level) {
        return {SetUtility{targetID, level}};
    }
    static PendingKind unlink(Uuid targetID, TargetKind kind) {
        return {Unlink{targetID, std::move(kind)}};
    }
    static PendingKind setAnchorSchedules(std::vector<AnchorSchedule> schedules) {
        return {SetAnchorSchedules{std::move(schedules)}};
    }

    // Null when another case is held. The pointer leads into this object, so it is valid only
    // until `value` is assigned to or destroyed.
    template <typename Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    // The target the change concerns; none for the delay and the Anchor's schedules.
    std::optional<Uuid> targetID() const;

    // Fails unless the object names exactly one known case.
    static PendingKind fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const PendingKind&, const PendingKind&) = default;
};

}  // namespace kestrova

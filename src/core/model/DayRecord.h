#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "core/model/TargetDay.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// One day's record: each target's day, keyed by target key, and the day's change counts.
struct DayRecord {
    std::map<std::string, TargetDay> targets;
    std::int64_t queued = 0;
    std::int64_t cancelled = 0;
    std::int64_t landed = 0;
    std::int64_t longestAnchorMinutes = 0;

    static DayRecord fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const DayRecord&, const DayRecord&) = default;
};

}  // namespace kestrova

#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// One target on one day: whether its budget was spent or warned, and its whole minutes.
struct TargetDay {
    bool spent = false;
    bool warned = false;
    std::int64_t openMinutes = 0;
    std::int64_t shieldedMinutes = 0;
    std::int64_t anchoredMinutes = 0;

    static TargetDay fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const TargetDay&, const TargetDay&) = default;
};

}  // namespace kestrova

#pragma once

#include <nlohmann/json_fwd.hpp>

#include "foundation/Date.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// The wall clock and the monotonic seconds since boot, taken while the two agreed.
struct ClockMark {
    Date wall;
    double uptime = 0;

    static ClockMark fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const ClockMark&, const ClockMark&) = default;
};

}  // namespace kestrova

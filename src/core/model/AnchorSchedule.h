#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "foundation/Uuid.h"
#include "core/model/Weekdays.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// A time at which the Anchor drops by itself on chosen weekdays, and optionally lifts.
struct AnchorSchedule {
    Uuid id;
    std::int64_t minuteOfDay = 0;
    Weekdays days;
    std::optional<std::int64_t> liftMinuteOfDay;  // none: held until a paired tag lifts it

    static AnchorSchedule fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const AnchorSchedule&, const AnchorSchedule&) = default;
};

}  // namespace kestrova

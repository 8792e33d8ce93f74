#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "foundation/Date.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// The time zone in force; while a move is held, the old zone and when the move was seen.
struct ZoneMark {
    std::string identifier;
    std::optional<Date> movedAt;  // none: the zone is settled

    static ZoneMark fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const ZoneMark&, const ZoneMark&) = default;
};

}  // namespace kestrova

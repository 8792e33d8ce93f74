#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/ClockMark.h"
#include "core/model/DayRecord.h"
#include "core/model/ZoneMark.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// What enforcement keeps beside the configuration. Maps about targets are keyed by the
// target key (the identifier's upper-case text); `days` by the day key "YYYY-MM-DD".
struct RuntimeState {
    std::map<std::string, std::string> exhausted;  // target key -> day key
    std::map<std::string, std::string> warned;     // target key -> day key
    std::map<std::string, Date> warnedAt;          // target key -> moment
    std::optional<ClockMark> clock;
    std::optional<ZoneMark> zone;
    std::optional<Date> lastReconcile;
    std::optional<Date> lastRegistration;
    std::optional<std::string> registrationError;
    std::map<std::string, DayRecord> days;
    std::optional<Date> recordedThrough;

    bool isExhausted(const Uuid& id, const std::string& dayKey) const;
    // When the target's budget warning came on that day, if it did.
    std::optional<Date> warnedMoment(const Uuid& id, const std::string& dayKey) const;

    static RuntimeState fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const RuntimeState&, const RuntimeState&) = default;
};

}  // namespace kestrova

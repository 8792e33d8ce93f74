#include "core/model/DayRecord.h"

#include "core/foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

DayRecord DayRecord::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    DayRecord record;
    if (auto targets = reader.optional("targets")) {
        record.targets = JsonForms::readMap<TargetDay>(
            *targets, [](const JsonReader& value) { return TargetDay::fromJson(value); });
    }
    if (auto count = reader.optional("queued")) {
        record.queued = count->integer();
    }
    if (auto count = reader.optional("cancelled")) {
        record.cancelled = count->integer();
    }
    if (auto count = reader.optional("landed")) {
        record.landed = count->integer();
    }
    if (auto minutes = reader.optional("longestAnchorMinutes")) {
        record.longestAnchorMinutes = minutes->integer();
    }
    return record;
}

OrderedJson DayRecord::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["targets"] =
        JsonForms::writeMap(targets, [](const TargetDay& day) { return day.toJson(); });
    json["queued"] = queued;
    json["cancelled"] = cancelled;
    json["landed"] = landed;
    json["longestAnchorMinutes"] = longestAnchorMinutes;
    return json;
}

}  // namespace kestrova

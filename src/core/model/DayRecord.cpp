/*
 * Converts one day's record to and from a JSON object. Reading treats every key as optional and
 * leaves a field at its default when its key is absent, so an empty object gives an empty map and
 * zero counts. Writing puts out all five keys, zeros included.
 */
#include "core/model/DayRecord.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

DayRecord DayRecord::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    DayRecord record;
    if (auto targets = reader.optional("targets")) {
        // Each map value is decoded by `TargetDay::fromJson`, the counterpart of the `toJson` call
        // used in writing.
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
    JsonForms::ObjectWriter json(5);
    json.add("targets",
             JsonForms::writeMap(targets, [](const TargetDay& day) { return day.toJson(); }));
    json.add("queued", queued);
    json.add("cancelled", cancelled);
    json.add("landed", landed);
    json.add("longestAnchorMinutes", longestAnchorMinutes);
    return json.done();
}

}  // namespace kestrova

/*
 * Stores a mark as a JSON object with the two keys "wall" and "uptime"; reading asks for both as
 * required, so neither falls back to a default.
 */
#include "core/model/ClockMark.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

ClockMark ClockMark::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    return {reader.required("wall").date(), reader.required("uptime").number()};
}

OrderedJson ClockMark::toJson() const {
    JsonForms::ObjectWriter json(2);
    json.add("wall", JsonWrite::date(wall));
    json.add("uptime", JsonWrite::number(uptime));
    return json.done();
}

}  // namespace kestrova

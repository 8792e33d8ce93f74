#include "core/model/ClockMark.h"

#include "core/foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

ClockMark ClockMark::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    return {reader.required("wall").date(), reader.required("uptime").number()};
}

OrderedJson ClockMark::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["wall"] = JsonWrite::date(wall);
    json["uptime"] = JsonWrite::number(uptime);
    return json;
}

}  // namespace kestrova

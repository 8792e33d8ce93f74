/*
 * Reads and writes a zone mark as a JSON object, with toJson using the same member names that
 * fromJson looks for.
 */
#include "core/model/ZoneMark.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

ZoneMark ZoneMark::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    ZoneMark mark;
    mark.identifier = reader.required("identifier").string();
    if (auto movedAt = reader.optional("movedAt")) {
        mark.movedAt = movedAt->date();
    }
    return mark;
}

OrderedJson ZoneMark::toJson() const {
    JsonForms::ObjectWriter json(2);
    json.add("identifier", identifier);
    // Left out when none, so a settled zone reads back as settled.
    if (movedAt) {
        json.add("movedAt", JsonWrite::date(*movedAt));
    }
    return json.done();
}

}  // namespace kestrova

/*
 * Reads and writes a tag as an object of `id` and `name`; both are required, and the id goes
 * through the byte helpers.
 */
#include "core/model/PairedTag.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

PairedTag PairedTag::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    return {reader.required("id").bytes(), reader.required("name").string()};
}

OrderedJson PairedTag::toJson() const {
    JsonForms::ObjectWriter json(2);
    json.add("id", JsonWrite::bytes(id));
    json.add("name", name);
    return json.done();
}

}  // namespace kestrova

/*
 * Reads and writes a waiting change as an object of four required members, leaving the form of
 * `kind` to PendingKind.
 */
#include "core/model/PendingChange.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

PendingChange PendingChange::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    // Holds an empty SetRule as its kind until the stored kind replaces it below.
    PendingChange change;
    change.id = reader.required("id").uuid();
    change.kind = PendingKind::fromJson(reader.required("kind"));
    change.createdAt = reader.required("createdAt").date();
    change.effectiveAt = reader.required("effectiveAt").date();
    return change;
}

OrderedJson PendingChange::toJson() const {
    JsonForms::ObjectWriter json(4);
    json.add("id", JsonWrite::uuid(id));
    json.add("kind", kind.toJson());
    json.add("createdAt", JsonWrite::date(createdAt));
    json.add("effectiveAt", JsonWrite::date(effectiveAt));
    return json.done();
}

}  // namespace kestrova

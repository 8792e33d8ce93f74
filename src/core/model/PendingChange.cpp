#include "core/model/PendingChange.h"

#include "core/foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

PendingChange PendingChange::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    PendingChange change;
    change.id = reader.required("id").uuid();
    change.kind = PendingKind::fromJson(reader.required("kind"));
    change.createdAt = reader.required("createdAt").date();
    change.effectiveAt = reader.required("effectiveAt").date();
    return change;
}

OrderedJson PendingChange::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["id"] = JsonWrite::uuid(id);
    json["kind"] = kind.toJson();
    json["createdAt"] = JsonWrite::date(createdAt);
    json["effectiveAt"] = JsonWrite::date(effectiveAt);
    return json;
}

}  // namespace kestrova

#include "core/model/PairedTag.h"

#include "core/foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

PairedTag PairedTag::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    return {reader.required("id").bytes(), reader.required("name").string()};
}

OrderedJson PairedTag::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["id"] = JsonWrite::bytes(id);
    json["name"] = name;
    return json;
}

}  // namespace kestrova

#include "core/model/TargetKind.h"

#include "core/foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

TargetKind TargetKind::fromJson(const JsonReader& reader) {
    const auto [index, payload] = JsonForms::variantCase(reader, {"macApp", "host"});
    JsonForms::expectObject(payload);
    if (index == 0) {
        return macApp(payload.required("bundleID").string());
    }
    return host(payload.required("_0").string());
}

OrderedJson TargetKind::toJson() const {
    OrderedJson json = OrderedJson::object();
    if (isMacApp()) {
        json["macApp"] = OrderedJson{{"bundleID", text_}};
    } else {
        json["host"] = OrderedJson{{"_0", text_}};
    }
    return json;
}

}  // namespace kestrova

/*
 * Stores a kind as an object whose single key names the case and whose payload holds the text
 * under a key that depends on the case.
 */
#include "core/model/TargetKind.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

TargetKind TargetKind::fromJson(const JsonReader& reader) {
    const auto [index, payload] = JsonForms::variantCase(reader, {"macApp", "host"});
    JsonForms::expectObject(payload);
    // The index follows the order of the names passed above, so reordering them would swap the
    // cases.
    if (index == 0) {
        return macApp(payload.required("bundleID").string());
    }
    return host(payload.required("_0").string());
}

OrderedJson TargetKind::toJson() const {
    JsonForms::ObjectWriter payload(1);
    payload.add(isMacApp() ? "bundleID" : "_0", text_);
    JsonForms::ObjectWriter json(1);
    json.add(isMacApp() ? "macApp" : "host", payload.done());
    return json.done();
}

}  // namespace kestrova

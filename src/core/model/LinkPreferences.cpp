/*
 * Maps the three link choices to and from an object with one member each, failing when the value
 * read is no object.
 */
#include "core/model/LinkPreferences.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

LinkPreferences LinkPreferences::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    // Positional: the order must follow the struct's members, and as all three share one type, a
    // swap would compile unnoticed.
    return {LinkChoice::fromJson(reader.required("companionSite")),
            LinkChoice::fromJson(reader.required("sendAdditions")),
            LinkChoice::fromJson(reader.required("acceptAdditions"))};
}

OrderedJson LinkPreferences::toJson() const {
    JsonForms::ObjectWriter json(3);
    json.add("companionSite", companionSite.toJson());
    json.add("sendAdditions", sendAdditions.toJson());
    json.add("acceptAdditions", acceptAdditions.toJson());
    return json.done();
}

}  // namespace kestrova

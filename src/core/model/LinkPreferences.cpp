#include "core/model/LinkPreferences.h"

#include "core/foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

LinkPreferences LinkPreferences::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    return {LinkChoice::fromJson(reader.required("companionSite")),
            LinkChoice::fromJson(reader.required("sendAdditions")),
            LinkChoice::fromJson(reader.required("acceptAdditions"))};
}

OrderedJson LinkPreferences::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["companionSite"] = companionSite.toJson();
    json["sendAdditions"] = sendAdditions.toJson();
    json["acceptAdditions"] = acceptAdditions.toJson();
    return json;
}

}  // namespace kestrova

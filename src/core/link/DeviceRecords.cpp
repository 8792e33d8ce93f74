/*
 * Converts the link's two roster records, the enrolled device and the revocation, to and from
 * JSON. Reading checks that the value is an object, then takes each member through a required
 * lookup. Writing uses the same member names, so a name changed on one side must change on the
 * other, or stored records stop reading.
 */
#include "core/link/DeviceRecords.h"

#include "foundation/Json.h"
#include "core/link/CloudForms.h"
#include "core/model/JsonForms.h"

namespace kestrova {

LinkedDevice LinkedDevice::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    LinkedDevice device;
    device.id = reader.required("id").string();
    device.name = reader.required("name").string();
    device.platform = AnchorRecord::readPlatform(reader.required("platform"));
    device.enrolledAt = CloudForms::readDate(reader.required("enrolledAt"));
    device.lastSeen = CloudForms::readDate(reader.required("lastSeen"));
    device.canRelease = reader.required("canRelease").boolean();
    return device;
}

OrderedJson LinkedDevice::toJson() const {
    JsonForms::ObjectWriter json(6);
    json.add("id", id);
    json.add("name", name);
    json.add("platform", AnchorRecord::rawValue(platform));
    json.add("enrolledAt", JsonWrite::date(enrolledAt));
    json.add("lastSeen", JsonWrite::date(lastSeen));
    json.add("canRelease", canRelease);
    return json.done();
}

Revocation Revocation::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    // Braces evaluate left to right and fill the members in declaration order: `by` first, then
    // `at`.
    return {reader.required("by").string(), CloudForms::readDate(reader.required("at"))};
}

OrderedJson Revocation::toJson() const {
    JsonForms::ObjectWriter json(2);
    json.add("by", by);
    json.add("at", JsonWrite::date(at));
    return json.done();
}

}  // namespace kestrova

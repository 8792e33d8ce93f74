/*
 * Converts a shared addition, and the list of them a device stores, to and from JSON. Reading
 * checks for an object, then takes the members through required lookups, with `rule` the one
 * exception; writing mirrors it under the same names. The phone uses the same form, so a changed
 * name or member has to change there too.
 */
#include "core/link/SharedAddition.h"

#include "foundation/Json.h"
#include "core/link/CloudForms.h"
#include "core/model/JsonForms.h"

namespace kestrova {
namespace {

std::vector<std::string> readStrings(const JsonReader& reader) {
    std::vector<std::string> strings;
    // Element order is kept, which matters for bundle identifiers: landing() takes the first one
    // that fits.
    for (const auto& element : reader.array())
        strings.push_back(element.string());
    return strings;
}

}  // namespace

SharedAddition SharedAddition::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    SharedAddition addition;
    addition.id = reader.required("id").uuid();
    addition.sequence = reader.required("sequence").integer();
    addition.title = reader.required("title").string();
    addition.isApp = reader.required("isApp").boolean();
    addition.bundleIDs = readStrings(reader.required("bundleIDs"));
    addition.hosts = readStrings(reader.required("hosts"));
    if (auto rule = reader.optional("rule"))
        addition.rule = Rule::fromJson(*rule);
    addition.half = Half::fromJson(reader.required("half"));
    addition.origin = reader.required("origin").string();
    addition.platform = AnchorRecord::readPlatform(reader.required("platform"));
    addition.addedAt = CloudForms::readDate(reader.required("addedAt"));
    return addition;
}

OrderedJson SharedAddition::toJson() const {
    JsonForms::ObjectWriter json(11);
    json.add("id", JsonWrite::uuid(id));
    json.add("sequence", sequence);
    json.add("title", title);
    json.add("isApp", isApp);
    json.add("bundleIDs", bundleIDs);
    json.add("hosts", hosts);
    // Left out when there is no rule, so a record has eleven members with one and ten without.
    if (rule)
        json.add("rule", rule->toJson());
    json.add("half", half.toJson());
    json.add("origin", origin);
    json.add("platform", AnchorRecord::rawValue(platform));
    json.add("addedAt", JsonWrite::date(addedAt));
    return json.done();
}

SharedAdditionRing SharedAdditionRing::fromJson(const JsonReader& reader) {
    return {JsonForms::readList<SharedAddition>(reader)};
}

OrderedJson SharedAdditionRing::toJson() const {
    return JsonForms::writeList(records);
}

}  // namespace kestrova

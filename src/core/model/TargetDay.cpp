/*
 * Carries one target's day to JSON and back. Reading lets a key be missing and then keeps the
 * member's default of false or 0, so an empty object is a day with nothing recorded; writing puts
 * out the five keys, zeros included.
 */
#include "core/model/TargetDay.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

TargetDay TargetDay::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    TargetDay day;
    if (auto spent = reader.optional("spent")) {
        day.spent = spent->boolean();
    }
    if (auto warned = reader.optional("warned")) {
        day.warned = warned->boolean();
    }
    if (auto minutes = reader.optional("openMinutes")) {
        day.openMinutes = minutes->integer();
    }
    if (auto minutes = reader.optional("shieldedMinutes")) {
        day.shieldedMinutes = minutes->integer();
    }
    if (auto minutes = reader.optional("anchoredMinutes")) {
        day.anchoredMinutes = minutes->integer();
    }
    return day;
}

OrderedJson TargetDay::toJson() const {
    JsonForms::ObjectWriter json(5);
    json.add("spent", spent);
    json.add("warned", warned);
    json.add("openMinutes", openMinutes);
    json.add("shieldedMinutes", shieldedMinutes);
    json.add("anchoredMinutes", anchoredMinutes);
    return json.done();
}

}  // namespace kestrova

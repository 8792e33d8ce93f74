/*
 * Maps the two halves to their raw texts and back, for plain strings and for JSON.
 */
#include "core/model/Half.h"

#include "foundation/Json.h"

namespace kestrova {

std::optional<Half> Half::fromRawValue(std::string_view raw) {
    if (raw == "rules") {
        return Half(rules);
    }
    if (raw == "anchor") {
        return Half(anchor);
    }
    return std::nullopt;
}

std::string Half::rawValue() const {
    return value_ == rules ? "rules" : "anchor";
}

Half Half::fromJson(const JsonReader& reader) {
    // The result is cast straight to `Value`, so this list must keep the enum's order: "rules" is
    // 0 and "anchor" is 1.
    return Half(Value(reader.rawText({"rules", "anchor"})));
}

OrderedJson Half::toJson() const {
    return rawValue();
}

}  // namespace kestrova

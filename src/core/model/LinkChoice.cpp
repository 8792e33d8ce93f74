/*
 * Converts a link choice between its enum value, its stored word and JSON.
 */
#include "core/model/LinkChoice.h"

#include "foundation/Json.h"

namespace kestrova {

namespace {

// Indexed by the enum's numbers (0, 1, 2), so the order must follow the enum; `fromJson` casts a
// position in it back to a Value.
constexpr std::string_view names[] = {"always", "ask", "never"};

}  // namespace

std::optional<LinkChoice> LinkChoice::fromRawValue(std::string_view raw) {
    for (Value value : allCases) {
        if (raw == names[value]) {
            return LinkChoice(value);
        }
    }
    return std::nullopt;
}

std::string LinkChoice::rawValue() const {
    return std::string(names[value_]);
}

LinkChoice LinkChoice::fromJson(const JsonReader& reader) {
    return LinkChoice(Value(reader.rawText({names[0], names[1], names[2]})));
}

OrderedJson LinkChoice::toJson() const {
    return rawValue();
}

}  // namespace kestrova

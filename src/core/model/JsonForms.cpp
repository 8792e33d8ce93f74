#include "core/model/JsonForms.h"

#include <optional>
#include <string>

namespace kestrova::JsonForms {

void expectObject(const JsonReader& reader) {
    if (!reader.value().is_object()) {
        reader.fail(std::string("expected an object, found ") + reader.value().type_name());
    }
}

std::pair<std::size_t, JsonReader> variantCase(const JsonReader& reader,
                                               std::initializer_list<std::string_view> cases) {
    expectObject(reader);
    std::optional<std::pair<std::size_t, JsonReader>> found;
    std::size_t count = 0;
    std::size_t index = 0;
    for (std::string_view name : cases) {
        if (reader.has(name)) {
            ++count;
            found.emplace(index, reader.required(name));
        }
        ++index;
    }
    if (count != 1) {
        reader.fail("Invalid number of keys found, expected one.");
    }
    return *found;
}

}  // namespace kestrova::JsonForms

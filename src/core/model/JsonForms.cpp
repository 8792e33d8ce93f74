/*
 * Checks the shape of JSON objects being read and assembles those being written. Reading fails
 * through the reader at the first misfit; writing collects members in one ordered object, filled
 * by `add` and then moved out by `done`.
 */
#include "core/model/JsonForms.h"

#include <optional>
#include <string>

namespace kestrova::JsonForms {

void expectObject(const JsonReader& reader) {
    if (!reader.isObject()) {
        reader.fail("expected an object, found " + std::string(reader.typeName()));
    }
}

ObjectWriter::ObjectWriter(std::size_t capacity) : json_(OrderedJson::object()) {
    json_.get_ref<OrderedJson::object_t&>().reserve(capacity);
}

void ObjectWriter::add(std::string_view key, OrderedJson value) {
    // Keys are distinct by construction, so the members skip the map's duplicate search;
    // the reserved capacity keeps a growing object from copying its members.
    auto& members =
        static_cast<OrderedJson::object_t::Container&>(json_.get_ref<OrderedJson::object_t&>());
    members.emplace_back(std::string(key), std::move(value));
}

OrderedJson ObjectWriter::done() {
    return std::move(json_);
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
    // No case and several cases are refused alike, so `found` holds a value past this check. With
    // cases a, b and c and only b present, the result is index 1 and b's value.
    if (count != 1) {
        reader.fail("Invalid number of keys found, expected one.");
    }
    return *found;
}

}  // namespace kestrova::JsonForms

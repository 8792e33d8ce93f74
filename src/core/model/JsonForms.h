#pragma once

// Shared pieces of the records' keyed JSON forms. Internal to the model.

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Json.h"

namespace kestrova::JsonForms {

// Fails unless the value is a JSON object.
void expectObject(const JsonReader& reader);

// A variant with a payload: exactly one of `cases` must be present (members that
// name no case are ignored). Gives the index of that case and its value.
std::pair<std::size_t, JsonReader> variantCase(const JsonReader& reader,
                                               std::initializer_list<std::string_view> cases);

// Builds an object whose members are added once each, in writing order.
class ObjectWriter {
public:
    explicit ObjectWriter(std::size_t capacity);
    void add(std::string_view key, OrderedJson value);
    // Gives the object away; the writer is empty afterwards.
    OrderedJson done();

private:
    OrderedJson json_;
};

template <typename T>
std::vector<T> readList(const JsonReader& reader) {
    std::vector<T> items;
    const auto elements = reader.array();
    items.reserve(elements.size());
    for (const JsonReader& element : elements) {
        items.push_back(T::fromJson(element));
    }
    return items;
}

template <typename T>
OrderedJson writeList(const std::vector<T>& items) {
    OrderedJson list = OrderedJson::array();
    list.get_ref<OrderedJson::array_t&>().reserve(items.size());
    for (const T& item : items) {
        list.push_back(item.toJson());
    }
    return list;
}

// A map with text keys, written as a JSON object; `read` reads one value.
template <typename Value, typename Read>
std::map<std::string, Value> readMap(const JsonReader& reader, Read read) {
    expectObject(reader);
    std::map<std::string, Value> map;
    for (auto& [key, value] : reader.object()) {
        map.emplace_hint(map.end(), std::move(key), read(value));
    }
    return map;
}

template <typename Value, typename Write>
OrderedJson writeMap(const std::map<std::string, Value>& map, Write write) {
    ObjectWriter json(map.size());
    for (const auto& [key, value] : map) {
        json.add(key, write(value));
    }
    return json.done();
}

}  // namespace kestrova::JsonForms

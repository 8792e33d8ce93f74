#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Json.h"
#include "ports/CloudKeyValueStore.h"

namespace kestrova::AnchorCloud {

// The record stored as JSON data under `key`; absent, foreign or unreadable
// values read as nothing, and so does data longer than `largest` bytes.
template <typename T>
std::optional<T> read(const CloudKeyValueStore& store, std::string_view key,
                      std::size_t largest = SIZE_MAX) {
    auto data = store.data(key);
    if (!data || data->size() > largest)
        return std::nullopt;
    try {
        const JsonDocument document = JsonDocument::parse(
            std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
        return T::fromJson(JsonReader(document));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Stores the JSON bytes under `key`, then asks the store to synchronise.
// Returns whether the store holds them.
bool writeText(CloudKeyValueStore& store, std::string_view key, const std::string& json);

// Encodes and stores; returns false, writing nothing, when the value cannot be
// encoded or the store refuses it.
template <typename T>
bool write(CloudKeyValueStore& store, std::string_view key, const T& value) {
    std::string json;
    try {
        json = dumpJson(value.toJson());
    } catch (const EncodingError&) {
        return false;
    }
    return writeText(store, key, json);
}

// Removes `key` and asks the store to synchronise; returns whether it is gone.
bool remove(CloudKeyValueStore& store, std::string_view key);

// Whether an external change was caused by a change of the user's account.
bool isAccountChange(const CloudChange& change);

}  // namespace kestrova::AnchorCloud

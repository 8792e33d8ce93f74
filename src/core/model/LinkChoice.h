/*
 * Wraps a one-byte enum in a value type that compares by value and converts to and from text and
 * JSON.
 */
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// One of the device link's preferences: "always", "ask" or "never".
class LinkChoice {
public:
    // The numbers index the table of names, so reordering these needs the same change there.
    enum Value : std::uint8_t { always, ask, never };

    constexpr LinkChoice(Value value) : value_(value) {}  // NOLINT: implicit by design

    static std::optional<LinkChoice> fromRawValue(std::string_view raw);
    // Walked by `fromRawValue`; a value left out here could not be read back from its text.
    static constexpr std::array<Value, 3> allCases{always, ask, never};

    constexpr Value value() const { return value_; }
    std::string rawValue() const;

    static LinkChoice fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend constexpr bool operator==(LinkChoice, LinkChoice) = default;

private:
    Value value_;
};

}  // namespace kestrova

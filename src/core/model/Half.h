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

// The two halves of the application: the rules, and the Anchor.
class Half {
public:
    enum Value : std::uint8_t { rules, anchor };

    constexpr Half(Value value) : value_(value) {}  // NOLINT: implicit by design

    // "rules" or "anchor", exactly; nothing for any other text.
    static std::optional<Half> fromRawValue(std::string_view raw);
    static constexpr std::array<Value, 2> allCases{rules, anchor};

    constexpr Value value() const { return value_; }
    std::string rawValue() const;

    // The bare raw text; any other text is a decoding error.
    static Half fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend constexpr bool operator==(Half, Half) = default;

private:
    Value value_;
};

}  // namespace kestrova

template <>
struct std::hash<kestrova::Half> {
    std::size_t operator()(kestrova::Half half) const noexcept {
        return std::hash<std::string>{}(half.rawValue());
    }
};

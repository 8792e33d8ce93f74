#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// A target's tier. The order essential < useful < idle < hazard is the order of
// strictness: lowering a tier loosens the target. No tier counts as useful.
class Utility {
public:
    enum Value : std::uint8_t { essential = 0, useful = 1, idle = 2, hazard = 3 };

    constexpr Utility(Value value) : value_(value) {}  // NOLINT: implicit by design

    // 0 ... 3; nothing for any other number.
    static constexpr std::optional<Utility> fromRawValue(std::int64_t raw) {
        if (raw < 0 || raw > 3) {
            return std::nullopt;
        }
        return Utility(Value(raw));
    }
    static constexpr std::array<Value, 4> allCases{essential, useful, idle, hazard};

    constexpr Value value() const { return value_; }
    constexpr int rawValue() const { return int(value_); }

    // The bare raw integer.
    static Utility fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend constexpr bool operator==(Utility, Utility) = default;
    friend constexpr auto operator<=>(Utility, Utility) = default;

private:
    Value value_;
};

}  // namespace kestrova

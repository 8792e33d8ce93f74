#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// A 128-bit identifier. Reads the canonical 8-4-4-4-12 text in any letter case;
// always writes upper case, which is the form every stored map is keyed by.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;  // the nil identifier
    explicit constexpr Uuid(const Bytes& bytes) : bytes_(bytes) {}

    static std::optional<Uuid> parse(std::string_view text);
    // A random version-4 identifier.
    static Uuid random();

    std::string text() const;
    const Bytes& bytes() const { return bytes_; }
    bool isNil() const;

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
    friend bool operator==(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

}  // namespace kestrova

template <>
struct std::hash<kestrova::Uuid> {
    std::size_t operator()(const kestrova::Uuid& id) const noexcept;
};

#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrova {

// A release's number: major, minor and patch, ordered in that order.
struct Version {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    // Reads "major.minor.patch" and never fails: a piece that is not a whole decimal
    // number counts as 0, a missing piece is 0 and pieces after the third are ignored,
    // so "1.2" equals "1.2.0".
    static Version parse(std::string_view text);

    // The three numbers joined by ".", e.g. "2.10.0".
    std::string string() const;

    friend bool operator==(const Version&, const Version&) = default;
    friend auto operator<=>(const Version&, const Version&) = default;
};

}  // namespace kestrova

template <>
struct std::hash<kestrova::Version> {
    std::size_t operator()(const kestrova::Version& version) const noexcept;
};

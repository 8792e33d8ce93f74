#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::Companions {

// One service that comes both as an application and as a website.
struct Pair {
    std::vector<std::string> names;      // the usual name first; never empty
    std::vector<std::string> bundleIDs;  // lower case; may be empty
    std::vector<std::string> hosts;      // lower case, no leading "www."; never empty

    // By identifier (a "maccatalyst." prefix ignored), else by whole name.
    bool matches(std::string_view bundleID, std::string_view name) const;

    friend bool operator==(const Pair&, const Pair&) = default;
};

// The built-in pairs, in tie-breaking order.
const std::vector<Pair>& pairs();

// The first pair in table order that the application matches.
std::optional<Pair> pair(std::string_view bundleID, std::string_view name);

// The pair owning the host or its nearest listed parent domain; the longest pair host
// wins, equal lengths go to the earlier pair.
std::optional<Pair> pair(std::string_view host);

}  // namespace kestrova::Companions

template <>
struct std::hash<kestrova::Companions::Pair> {
    std::size_t operator()(const kestrova::Companions::Pair& pair) const noexcept;
};

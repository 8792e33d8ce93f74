#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::Hosts {

// The stored form of a host typed or read anywhere: the lower-case host of the text
// read as a URL, without a leading "www.", or nothing when it names no acceptable host.
std::optional<std::string> normalize(std::string_view text);

}  // namespace kestrova::Hosts

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::Hosts {

// The stored form of a host typed or read anywhere: the lower-case host of the text
// read as a URL, without a leading "www.", or nothing when it names no acceptable host.
std::optional<std::string> normalize(std::string_view text);

// The host of an absolute address with an authority, as written (case and percent
// escapes kept, no port); nothing when the text is no such address or its host is empty.
std::optional<std::string> hostOfAddress(std::string_view address);

}  // namespace kestrova::Hosts

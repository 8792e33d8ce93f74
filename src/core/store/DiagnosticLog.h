#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"

namespace kestrova::DiagnosticLog {

inline constexpr std::string_view key = "kestrova.log.v1";
inline constexpr std::size_t capacity = 300;

// "app" for the prefix itself, "linux" for the application's own identifier (the prefix
// and ".mac"), else the identifier's last non-empty dot-separated
// component, else "?".
std::string processTag(const std::optional<std::string>& bundleIdentifier,
                       std::string_view bundlePrefix);

// The message as one line of valid UTF-8: control characters and line separators
// become spaces (a message cannot forge further lines), malformed bytes U+FFFD.
std::string cleaned(std::string_view message);

// The moment as the locale writes a numeric date (the year in full) and a time with
// seconds, in the zone.
std::string timestamp(Date moment, const std::string& zoneIdentifier,
                      const std::string& localeIdentifier);

// "<timestamp> [<tag>] <message>".
std::string line(std::string_view timestamp, std::string_view tag, std::string_view message);

// `lines` with `line` appended, cut to the newest `capacity` lines.
std::vector<std::string> appending(std::vector<std::string> lines, std::string line);

}  // namespace kestrova::DiagnosticLog

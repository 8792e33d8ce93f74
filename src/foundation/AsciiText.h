#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Byte-wise text helpers for the system's own formats (desktop entries, /proc, zone
// files), whose keys and white space are ASCII; user text goes through Unicode.h.
namespace kestrova::AsciiText {

// The text without leading and trailing characters of `spaces`.
constexpr std::string_view trimmed(std::string_view text, std::string_view spaces = " \t\r\n") {
    const auto first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

// A-Z lowered, every other byte kept: unlike tolower, the same under every locale.
inline std::string lowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

// A hexadecimal digit's value, either case; -1 for any other byte.
constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace kestrova::AsciiText

#pragma once

#include <string>
#include <string_view>

namespace kestrova::Unicode {

// Drops leading and trailing white space and line breaks (Unicode's White_Space).
std::string trimmed(std::string_view text);

// Full Unicode case mapping, locale-independent (so "I" never becomes dotless ı).
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Upper-cases the first letter of each word and lower-cases the rest.
std::string capitalized(std::string_view text);

}  // namespace kestrova::Unicode

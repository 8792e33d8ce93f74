#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

using Bytes = std::vector<std::uint8_t>;

namespace Base64 {

// Standard alphabet with "=" padding.
std::string encode(std::span<const std::uint8_t> bytes);

// Strict: standard alphabet, length a multiple of four, padding only at the end.
// Anything else (white space included) gives nothing.
std::optional<Bytes> decode(std::string_view text);

}  // namespace Base64

}  // namespace kestrova

/*
 * Reads dotted text into three numbers, writes them back as text and mixes them into one hash. The
 * strict reader reports a bad piece as none, and only the parser turns that into 0, so a bad piece
 * leaves its neighbours untouched.
 */
#include "core/notes/Version.h"

#include <charconv>
#include <optional>

namespace kestrova {
namespace {

// An optional sign and decimal digits, nothing else, within 64 bits.
std::optional<std::int64_t> wholeNumber(std::string_view piece) {
    if (piece.starts_with('+')) {
        piece.remove_prefix(1);
        // The plus is stripped by hand because from_chars accepts only a minus. Without this test
        // "+-5" would read as -5.
        if (piece.starts_with('-')) {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto* end = piece.data() + piece.size();
    const auto [stop, error] = std::from_chars(piece.data(), end, value);
    if (piece.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Version Version::parse(std::string_view text) {
    std::int64_t numbers[3] = {0, 0, 0};
    std::size_t index = 0;
    while (index < 3) {
        const auto dot = text.find('.');
        // Without a dot, substr takes the whole rest. "1.x.3" gives 1, 0, 3.
        numbers[index++] = wholeNumber(text.substr(0, dot)).value_or(0);
        if (dot == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dot + 1);
    }
    return {numbers[0], numbers[1], numbers[2]};
}

std::string Version::string() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

}  // namespace kestrova

std::size_t std::hash<kestrova::Version>::operator()(const kestrova::Version& version) const noexcept {
    std::size_t seed = 0;
    for (const std::int64_t part : {version.major, version.minor, version.patch}) {
        // The shifted seed makes the order of the parts matter, so 1.2.0 and 2.1.0 are mixed
        // differently.
        seed ^= std::hash<std::int64_t>{}(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}

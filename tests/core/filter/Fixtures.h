/*
 * Loads captured traffic and builds TLS messages byte by byte for the filter tests. The builders
 * nest from the inside out: a server name becomes an extension, extensions go into a ClientHello,
 * and the hello goes into one record or several. Each layer computes its length from the bytes it
 * is given, so the input is well formed unless a test asks otherwise.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::test {

// A file that can't be opened gives an empty vector and no error, so a test that could pass on
// empty input has to check for it.
inline std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream file(std::string(KESTROVA_TEST_DATA_DIR) + "/filter/fixtures/" + name,
                       std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A literal converted to string_view ends at its first NUL. Text that contains one must come as a
// std::string built with its length.
inline std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

using Bytes = std::vector<std::uint8_t>;

// Argument-dependent lookup searches only std for a vector of bytes, so callers in other
// namespaces need `using namespace test` to reach this operator.
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Highest byte first, as TLS writes its lengths. Values above 65535 lose their upper bits.
inline Bytes u16(std::size_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

inline Bytes extension(std::size_t type, const Bytes& body) {
    return u16(type) + u16(body.size()) + body;
}

// Two lengths surround the entry: for a 19-byte name the entry is 22 bytes, the extension body 24
// and the whole extension 28.
inline Bytes serverName(const Bytes& name, std::uint8_t nameType = 0) {
    Bytes entry = Bytes{nameType} + u16(name.size()) + name;
    return extension(0, u16(entry.size()) + entry);
}

// A ClientHello handshake message with an 8-byte session id, one cipher suite and no
// compression; `declared` overrides its length field.
inline Bytes clientHello(const Bytes& extensions, std::optional<std::size_t> declared = {}) {
    // Braces and parentheses differ here: Bytes{8} is the single byte 8, while Bytes(8, 0x11) is
    // eight bytes. Without extensions the body is 51 bytes.
    Bytes body = Bytes{3, 3} + Bytes(32, 0xAB) + Bytes{8} + Bytes(8, 0x11) + u16(2) +
                 Bytes{0x13, 0x01} + Bytes{1, 0} + u16(extensions.size()) + extensions;
    std::size_t length = declared.value_or(body.size());
    return Bytes{1, static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 8),
                 static_cast<std::uint8_t>(length)} +
           body;
}

// Adds a 5-byte header. The length field has 16 bits, so a longer payload has to go through
// fragmented.
inline Bytes record(const Bytes& payload, std::uint8_t type = 22, std::uint8_t major = 3) {
    return Bytes{type, major, 1} + u16(payload.size()) + payload;
}

// `size` must not exceed the length of the value.
inline Bytes cut(const Bytes& value, std::size_t size) {
    return {value.begin(), value.begin() + static_cast<std::ptrdiff_t>(size)};
}

// A handshake message in records of at most `size` bytes each.
inline Bytes fragmented(const Bytes& message, std::size_t size) {
    Bytes out;
    // `size` must be above zero, or the loop would never advance. 60000 bytes cut at 16384 give
    // three full records and one of 10848.
    for (std::size_t at = 0; at < message.size(); at += size) {
        auto end = message.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, message.size()));
        Bytes piece = record(Bytes(message.begin() + static_cast<std::ptrdiff_t>(at), end));
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

// A padding extension (21) that makes the extensions `size` bytes longer.
inline Bytes padding(std::size_t size) {
    // The 4 bytes taken off are the extension's type and length fields, so `size` must be at least
    // 4.
    return extension(21, Bytes(size - 4, 0));
}

}  // namespace kestrova::test

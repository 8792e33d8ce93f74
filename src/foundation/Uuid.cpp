/*
 * Creates, reads, writes and hashes 128-bit identifiers held as sixteen bytes in text order.
 * parse() and text() are inverses apart from letter case, and random() fills the bytes from the
 * kernel before stamping the version and variant bits.
 */
#include "foundation/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "foundation/AsciiText.h"

namespace kestrova {

namespace {

// Positions in the 36-character text, not in the bytes.
constexpr bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

// The kernel's generator; identifiers must not repeat across devices, so a weak
// seeded generator is never an option.
void fillRandom(Uuid::Bytes& bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // May deliver fewer bytes than asked or be interrupted by a signal; the loop then asks for
        // the rest.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            break;
        }
    }
    // Reached after any other error; the device then rewrites all the bytes, including those
    // already filled.
    if (filled < bytes.size()) {
        std::random_device device("/dev/urandom");
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(device());
        }
    }
}

}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        const int value = AsciiText::hexValue(text[i]);
        if (value < 0) {
            return std::nullopt;
        }
        // Two digits share a byte, the first ending up in the upper half: "A3" gives 0x0A, then
        // 0xA3.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] << 4 | value);
        ++nibble;
    }
    return Uuid(bytes);
}

Uuid Uuid::random() {
    Bytes bytes{};
    fillRandom(bytes);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // The top two bits become 10, so the fourth group begins with 8, 9, A or B.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::string Uuid::text() const {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Counted in bytes: four bytes make the first eight digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.push_back('-');
        }
        out.push_back(hex[bytes_[i] >> 4]);
        out.push_back(hex[bytes_[i] & 0x0F]);
    }
    return out;
}

bool Uuid::isNil() const {
    return *this == Uuid();
}

}  // namespace kestrova

std::size_t std::hash<kestrova::Uuid>::operator()(const kestrova::Uuid& id) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    // memcpy reads the halves in the machine's byte order, so the hash is meant for use in memory,
    // not for storing.
    std::memcpy(&high, id.bytes().data(), sizeof high);
    std::memcpy(&low, id.bytes().data() + sizeof high, sizeof low);
    // Random identifiers are already well mixed; the multiply spreads the nil and
    // hand-made ones too.
    return static_cast<std::size_t>((high ^ (low * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL);
}

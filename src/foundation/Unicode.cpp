/*
 * Trims and changes the case of UTF-8 text by Unicode's rules, using ICU. Trimming walks the bytes
 * from both ends and copies out the middle; case mapping converts to ICU's string type and back,
 * with a byte-wise shortcut for ASCII in lowercased() and uppercased(). ICU takes 32-bit lengths
 * here, so sizes are narrowed to that.
 */
#include "foundation/Unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace kestrova::Unicode {

namespace {

// Ill-formed bytes count as a (non-space) character, so trimming never cuts into them.
bool isSpaceAt(std::string_view text, std::int32_t& index, bool forward) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    UChar32 c = 0;
    // Both macros move `index` over one whole character, forward past it or back to its first
    // byte, and set `c` negative for ill-formed bytes.
    if (forward) {
        U8_NEXT(bytes, index, length, c);
    } else {
        U8_PREV(bytes, 0, index, c);
    }
    return c >= 0 && u_isUWhiteSpace(c);
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// Hosts and identifiers are mostly ASCII, where the root mapping is the plain one.
bool isAscii(std::string_view text) {
    // Bytes of multi-byte characters have the top bit set, hence the unsigned comparison.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Shifts only letters within the range: 'A' (65) plus 32 gives 'a' (97), while digits and
// punctuation stay.
std::string mapAscii(std::string_view text, char first, char last, int shift) {
    std::string out(text);
    for (char& c : out) {
        if (c >= first && c <= last) {
            c = static_cast<char>(c + shift);
        }
    }
    return out;
}

}  // namespace

std::string trimmed(std::string_view text) {
    std::int32_t start = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (start < length) {
        // Probes with a copy, so `start` moves only once the character has proved to be a space.
        std::int32_t next = start;
        if (!isSpaceAt(text, next, true)) {
            break;
        }
        start = next;
    }
    std::int32_t end = length;
    // Stops at `start`, so text made up of spaces gives an empty string.
    while (end > start) {
        std::int32_t previous = end;
        if (!isSpaceAt(text, previous, false)) {
            break;
        }
        end = previous;
    }
    return std::string(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::string lowercased(std::string_view text) {
    if (isAscii(text)) {
        return mapAscii(text, 'A', 'Z', 'a' - 'A');
    }
    // The root locale keeps the result the same whatever language the system is set to.
    return utf8(unicode(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text) {
    if (isAscii(text)) {
        return mapAscii(text, 'a', 'z', 'A' - 'a');
    }
    return utf8(unicode(text).toUpper(icu::Locale::getRoot()));
}

std::string capitalized(std::string_view text) {
    // With no iterator given, ICU splits at Unicode's word boundaries and lower-cases
    // the rest of each word.
    return utf8(unicode(text).toTitle(nullptr, icu::Locale::getRoot()));
}

}  // namespace kestrova::Unicode

/*
 * Turns JSON text into a flat array of nodes in document order, and converts between that array
 * and nlohmann values. Parsing copies the text into the document's buffer and walks it with one
 * cursor: the loop in parse() opens and closes containers, while value() appends a node for each
 * scalar. Strings are unescaped inside the buffer and their nodes hold offsets into it, so nodes
 * and buffer only make sense together. Each node's `end` lets a reader step over a whole subtree,
 * which toJson() relies on.
 */
#include "foundation/JsonDocument.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/Json.h"

namespace kestrova {

namespace {

using Kind = JsonDocument::Kind;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The C locale's reading of a number whatever locale the program has set, for the rare
// text from_chars leaves: a value too small for a double, which reads as zero.
double readInCLocale(const std::string& text) {
    // Created on the first call and kept; passing it to strtod_l leaves the program's own locale
    // alone.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    return strtod_l(text.c_str(), nullptr, c);
}

// Writes `code` as UTF-8 at `out` and returns the position after it.
char* writeUtf8(char* out, unsigned code) {
    // The lead byte carries the top bits and each later byte six more: 0x20AC becomes E2 82 AC.
    if (code < 0x80) {
        *out++ = char(code);
    } else if (code < 0x800) {
        *out++ = char(0xC0 | (code >> 6));
        *out++ = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = char(0xE0 | (code >> 12));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    } else {
        *out++ = char(0xF0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3F));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    }
    return out;
}

}  // namespace

// Reads the document's own copy of the text and decodes strings in place: a decoded
// string is never longer than its escaped form, so it fits where it was written.
// Iterative, so a document nested deeper than the call stack is still only a document.
class JsonTextParser {
public:
    // Parses into `document`, whose storage is reused.
    JsonTextParser(std::string_view text, JsonDocument& document) : document_(document) {
        // nlohmann takes a NUL byte for the end of the text; so do we, so that everything
        // it ever read still reads.
        text = text.substr(0, text.find('\0'));
        // Offsets, lengths and node indices are stored in 32 bits. A node takes up at least one
        // byte of text, so this one bound covers the indices too.
        if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
            throw DecodingError({}, "malformed JSON: the text is too long");
        }
        document_.buffer_.assign(text);
        document_.nodes_.clear();
        // A guess at one node per twelve bytes, so 1200 bytes reserve 101; denser text makes the
        // vector grow.
        document_.nodes_.reserve(text.size() / 12 + 1);
        // Taken after the copy. From here on the buffer's bytes may be overwritten but its size
        // must not change, or these pointers would dangle.
        begin_ = document_.buffer_.data();
        p_ = begin_;
        end_ = begin_ + document_.buffer_.size();
    }

    void parse();

private:
    JsonDocument& document_;
    char* begin_ = nullptr;
    char* p_ = nullptr;
    char* end_ = nullptr;

    // Reports wherever the cursor stands, so callers leave or put `p_` on the offending byte
    // first. A byte-order mark counts towards the position.
    [[noreturn]] void fail(std::string_view what) const {
        throw DecodingError(
            {}, "malformed JSON: " + std::string(what) + " at byte " + std::to_string(p_ - begin_));
    }

    bool atEnd() const { return p_ == end_; }

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    void skipByteOrderMark() {
        // Compared as unsigned, because a signed char holding 0xEF is negative and would never
        // match.
        if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF &&
            static_cast<unsigned char>(p_[1]) == 0xBB &&
            static_cast<unsigned char>(p_[2]) == 0xBF) {
            p_ += 3;
        }
    }

    // `end` starts just past the node itself, which is final for scalars, names and empty
    // containers; parse() moves it for filled ones. The reference lasts only until the next add(),
    // which may reallocate the vector.
    JsonDocument::Node& add(Kind kind) {
        JsonDocument::Node& node = document_.nodes_.emplace_back();
        node.kind = kind;
        node.end = std::uint32_t(document_.nodes_.size());
        return node;
    }

    void value();
    void memberName();
    void literal(std::string_view word);
    void number();
    void string();
    char* escape(char* out);
    unsigned hex4();
    char* utf8Sequence(char* out);
};

// The outer loop expects a value at the cursor; the inner one runs after each finished value. In
// `[1,[2]]` the 1 is counted at the comma and the 2 at the first bracket, which completes the
// inner array; the next inner pass counts that array for the outer one and closes it too.
void JsonTextParser::parse() {
    skipByteOrderMark();
    std::vector<std::uint32_t> open;  // containers entered and not yet closed, innermost last
    for (;;) {
        skipSpace();
        if (atEnd()) {
            fail("unexpected end of text");
        }
        if (*p_ == '{' || *p_ == '[') {
            const bool isObject = *p_++ == '{';
            // The stack keeps indices, not references, since nodes move when the vector grows.
            const auto index = std::uint32_t(document_.nodes_.size());
            add(isObject ? Kind::object : Kind::array).count = 0;
            skipSpace();
            // A container closed at once falls through as a finished value. Text that ends here
            // also enters this branch, and is reported by memberName() or by the next turn of the
            // loop.
            if (atEnd() || *p_ != (isObject ? '}' : ']')) {
                open.push_back(index);
                // Reading the name and colon now leaves the cursor before the value, just as in an
                // array.
                if (isObject) {
                    memberName();
                }
                continue;
            }
            ++p_;
        } else {
            value();
        }
        // A value is complete: close what it completes, then find where the next goes.
        for (;;) {
            skipSpace();
            if (open.empty()) {
                if (!atEnd()) {
                    fail("unexpected text after the value");
                }
                return;
            }
            // Valid for this pass only: memberName() below may add a node and move it, so nothing
            // touches `container` after that call.
            JsonDocument::Node& container = document_.nodes_[open.back()];
            const bool isObject = container.kind == Kind::object;
            ++container.count;
            if (atEnd()) {
                fail("unexpected end of text");
            }
            if (*p_ == ',') {
                // A comma commits to another entry, so `[1,]` fails in value() and `{"a":1,}` in
                // memberName().
                ++p_;
                if (isObject) {
                    memberName();
                }
                break;
            }
            if (*p_ != (isObject ? '}' : ']')) {
                fail(isObject ? "expected ',' or '}'" : "expected ',' or ']'");
            }
            ++p_;
            // All descendants have been added by now, so the array's size is the index just past
            // the last of them.
            container.end = std::uint32_t(document_.nodes_.size());
            open.pop_back();
        }
    }
}

// The name becomes an ordinary string node directly before its value's node. It is not counted by
// itself: `count` goes up once per member, when the value is complete.
void JsonTextParser::memberName() {
    skipSpace();
    if (atEnd() || *p_ != '"') {
        fail("expected a member name");
    }
    string();
    skipSpace();
    if (atEnd() || *p_ != ':') {
        fail("expected ':'");
    }
    ++p_;
}

// The cursor must be on a byte, not at the end; parse() checks that before calling.
void JsonTextParser::value() {
    switch (*p_) {
        case '"':
            string();
            return;
        case 't':
            literal("true");
            add(Kind::boolean).boolean = true;
            return;
        case 'f':
            literal("false");
            add(Kind::boolean).boolean = false;
            return;
        case 'n':
            literal("null");
            add(Kind::null);
            return;
        default:
            if (*p_ == '-' || isDigit(*p_)) {
                number();
                return;
            }
            fail("unexpected character");
    }
}

void JsonTextParser::literal(std::string_view word) {
    // substr stops at the end of the text, so a cut-off `tru` compares unequal instead of being
    // read past. What follows the word is left to parse(), which rejects the x of `truex`.
    if (std::string_view(p_, std::size_t(end_ - p_)).substr(0, word.size()) != word) {
        fail("unexpected character");
    }
    p_ += word.size();
}

// Walks the grammar first, then converts exactly the characters from `start` to the cursor.
void JsonTextParser::number() {
    char* start = p_;
    if (*p_ == '-') {
        ++p_;
    }
    // Requires at least one digit, so `-`, `1.` and `2e+` all fail here.
    auto digits = [this] {
        if (atEnd() || !isDigit(*p_)) {
            fail("expected a digit");
        }
        while (!atEnd() && isDigit(*p_)) {
            ++p_;
        }
    };
    // A leading zero stands alone: `012` ends after the 0 and parse() then rejects the 1.
    if (!atEnd() && *p_ == '0') {
        ++p_;
    } else {
        digits();
    }
    bool whole = true;
    if (!atEnd() && *p_ == '.') {
        ++p_;
        digits();
        whole = false;
    }
    if (!atEnd() && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (!atEnd() && (*p_ == '+' || *p_ == '-')) {
            ++p_;
        }
        digits();
        whole = false;
    }
    if (whole) {
        // A minus sign selects the signed type, so `-0` becomes the integer 0. One below the
        // smallest 64-bit value fails to convert and goes on to the double.
        if (*start == '-') {
            std::int64_t value = 0;
            if (std::from_chars(start, p_, value).ec == std::errc()) {
                add(Kind::integer).integer = value;
                return;
            }
        } else {
            // 18446744073709551615 still fits here; one more falls through to the double.
            std::uint64_t value = 0;
            if (std::from_chars(start, p_, value).ec == std::errc()) {
                add(Kind::unsignedInteger).unsignedInteger = value;
                return;
            }
        }
    }
    // Too large for an integer, or written with a fraction or an exponent.
    double value = 0;
    // from_chars reports values too large and too small by the same error. The second reading
    // tells them apart: 1e400 gives infinity and is refused below, 1e-400 gives zero and is kept.
    if (std::from_chars(start, p_, value).ec != std::errc()) {
        value = readInCLocale(std::string(start, p_));
    }
    if (!std::isfinite(value)) {
        // Back to the first character, so that the error points at the number and not past it.
        p_ = start;
        fail("number out of range");
    }
    add(Kind::floating).floating = value;
}

// `p_` reads and `out` writes, never ahead of it. For `"a\n"` three bytes between the quotes are
// read and two written, and the slice has length 2; the leftover byte stays in the buffer, outside
// every slice. The node is added only at the closing quote.
void JsonTextParser::string() {
    ++p_;  // the opening quote
    char* const start = p_;
    // Plain ASCII up to the closing quote is the common case and needs no rewriting.
    while (p_ != end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '\\' || c < 0x20 || c >= 0x80 || c == '"') {
            break;
        }
        ++p_;
    }
    char* out = p_;
    while (p_ != end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            auto& text = add(Kind::string).text;
            // An offset rather than a pointer, so it still holds when the document is copied or
            // moved with its buffer.
            text.offset = std::uint32_t(start - begin_);
            text.length = std::uint32_t(out - start);
            return;
        }
        if (c == '\\') {
            out = escape(out);
        } else if (c < 0x20) {
            fail("control character in text");
        } else if (c >= 0x80) {
            out = utf8Sequence(out);
        } else {
            *out++ = *p_++;
        }
    }
    fail("unterminated text");
}

unsigned JsonTextParser::hex4() {
    // One check up front lets the loop read four bytes without testing for the end.
    if (end_ - p_ < 4) {
        fail("expected four hexadecimal digits");
    }
    unsigned value = 0;
    for (int i = 0; i < 4; ++i, ++p_) {
        const char c = *p_;
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= unsigned(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= unsigned(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= unsigned(c - 'A' + 10);
        } else {
            fail("expected four hexadecimal digits");
        }
    }
    return value;
}

char* JsonTextParser::escape(char* out) {
    ++p_;  // the backslash
    if (atEnd()) {
        fail("unterminated text");
    }
    switch (*p_++) {
        case '"':
            *out = '"';
            return out + 1;
        case '\\':
            *out = '\\';
            return out + 1;
        case '/':
            *out = '/';
            return out + 1;
        case 'b':
            *out = '\b';
            return out + 1;
        case 'f':
            *out = '\f';
            return out + 1;
        case 'n':
            *out = '\n';
            return out + 1;
        case 'r':
            *out = '\r';
            return out + 1;
        case 't':
            *out = '\t';
            return out + 1;
        case 'u':
            break;
        default:
            // Steps back so that the reported position is the unknown letter.
            --p_;
            fail("invalid escape");
    }
    unsigned code = hex4();
    // A low half is only accepted right after a high one, where the branch below consumes it.
    if (code >= 0xDC00 && code <= 0xDFFF) {
        fail("lone low surrogate");
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
            fail("high surrogate without its low half");
        }
        p_ += 2;
        const unsigned low = hex4();
        if (low < 0xDC00 || low > 0xDFFF) {
            fail("high surrogate without its low half");
        }
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    return writeUtf8(out, code);
}

// One multi-byte UTF-8 character, checked as RFC 3629 has it: no overlong forms, no
// surrogates, nothing past U+10FFFF.
char* JsonTextParser::utf8Sequence(char* out) {
    const auto lead = static_cast<unsigned char>(*p_);
    int continuation = 0;
    unsigned char low = 0x80;  // the range of the first continuation byte
    unsigned char high = 0xBF;
    // C0 and C1 could only begin overlong forms, so they end in the last branch with stray
    // continuation bytes and leads above F4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation = 2;
        // After E0 a second byte below A0 would encode something under 0x800; after ED one above
        // 9F would be a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation = 3;
        // After F0 a second byte below 90 would encode something under 0x10000; after F4 one above
        // 8F would pass U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        fail("invalid UTF-8");
    }
    // The bytes left include the lead, so a three-byte character needs more than two.
    if (end_ - p_ <= continuation) {
        fail("invalid UTF-8");
    }
    // Everything is checked before anything is copied, so a failure is reported at the lead byte.
    for (int i = 1; i <= continuation; ++i) {
        const auto byte = static_cast<unsigned char>(p_[i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) {
            fail("invalid UTF-8");
        }
    }
    for (int i = 0; i <= continuation; ++i) {
        *out++ = *p_++;
    }
    return out;
}

JsonDocument JsonDocument::parse(std::string_view text) {
    JsonDocument document;
    parse(text, document);
    return document;
}

void JsonDocument::parse(std::string_view text, JsonDocument& into) {
    JsonTextParser(text, into).parse();
}

namespace {

void copyInto(std::vector<JsonDocument::Node>& nodes, std::string& buffer,
              const nlohmann::json& value);

// The offset is the buffer's size before the append, so the order of these steps matters.
void addText(std::vector<JsonDocument::Node>& nodes, std::string& buffer, std::string_view text) {
    JsonDocument::Node& node = nodes.emplace_back();
    node.kind = Kind::string;
    node.end = std::uint32_t(nodes.size());
    node.text.offset = std::uint32_t(buffer.size());
    node.text.length = std::uint32_t(text.size());
    buffer.append(text);
}

// Values built in memory are shallow; the copy recurses.
void copyInto(std::vector<JsonDocument::Node>& nodes, std::string& buffer,
              const nlohmann::json& value) {
    using T = nlohmann::json::value_t;
    // Handled before a slot is reserved, because addText() appends the node itself.
    if (value.type() == T::string) {
        addText(nodes, buffer, value.get_ref<const std::string&>());
        return;
    }
    // Kept as an index: the recursive calls below grow the vector and would invalidate a
    // reference.
    const std::size_t index = nodes.size();
    nodes.emplace_back();
    switch (value.type()) {
        case T::boolean:
            nodes[index].kind = Kind::boolean;
            nodes[index].boolean = value.get<bool>();
            break;
        case T::number_integer:
            nodes[index].kind = Kind::integer;
            nodes[index].integer = value.get<std::int64_t>();
            break;
        case T::number_unsigned:
            nodes[index].kind = Kind::unsignedInteger;
            nodes[index].unsignedInteger = value.get<std::uint64_t>();
            break;
        case T::number_float:
            nodes[index].kind = Kind::floating;
            nodes[index].floating = value.get<double>();
            break;
        case T::array:
            nodes[index].kind = Kind::array;
            nodes[index].count = std::uint32_t(value.size());
            for (const auto& element : value) {
                copyInto(nodes, buffer, element);
            }
            break;
        case T::object:
            nodes[index].kind = Kind::object;
            nodes[index].count = std::uint32_t(value.size());
            // Name node, then value nodes: the same layout the parser produces, with members in
            // nlohmann's iteration order.
            for (auto member = value.begin(); member != value.end(); ++member) {
                addText(nodes, buffer, member.key());
                copyInto(nodes, buffer, member.value());
            }
            break;
        // Binary and discarded values, which have no kind here, also become null.
        default:
            nodes[index].kind = Kind::null;
            break;
    }
    // Set last, once the descendants are in: for `[1,2]` the array is node 0 and its end is 3.
    nodes[index].end = std::uint32_t(nodes.size());
}

}  // namespace

JsonDocument JsonDocument::from(const nlohmann::json& value) {
    JsonDocument document;
    copyInto(document.nodes_, document.buffer_, value);
    return document;
}

// Rebuilds the subtree at `index`, recursing once per level of nesting.
nlohmann::json JsonDocument::toJson(std::uint32_t index) const {
    const Node& value = nodes_[index];
    switch (value.kind) {
        case Kind::null:
            return nullptr;
        case Kind::boolean:
            return value.boolean;
        case Kind::integer:
            return value.integer;
        case Kind::unsignedInteger:
            return value.unsignedInteger;
        case Kind::floating:
            return value.floating;
        case Kind::string:
            return std::string(text(value));
        case Kind::array: {
            nlohmann::json array = nlohmann::json::array();
            // Jumping to `end` skips grandchildren: in `[[1],2]` the index goes from 1 to 3, then
            // to 4, where the loop stops.
            for (std::uint32_t i = index + 1; i < value.end; i = nodes_[i].end) {
                array.push_back(toJson(i));
            }
            return array;
        }
        case Kind::object: {
            nlohmann::json object = nlohmann::json::object();
            // `i` is a name and `i + 1` its value, whose end is the next name. Assignment
            // overwrites, so `{"a":1,"a":2}` yields 2.
            for (std::uint32_t i = index + 1; i < value.end; i = nodes_[i + 1].end) {
                object[std::string(text(nodes_[i]))] = toJson(i + 1);
            }
            return object;
        }
    }
    return nullptr;
}

}  // namespace kestrova

#include "core/filter/FlowRules.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

#include "core/foundation/Unicode.h"

namespace kestrova::FlowRules {

namespace {

std::string lowered(std::string_view text) {
    return Unicode::lowercased(text);
}

// Only numeric characters (any Unicode numeric type) and dots.
bool isNumericOrDots(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    while (index < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        if (c == '.') {
            continue;
        }
        if (c < 0 || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) == U_NT_NONE) {
            return false;
        }
    }
    return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::span<const std::uint8_t> bytes) {
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::int32_t index = 0;
    while (index < length) {
        UChar32 c = 0;
        U8_NEXT(bytes.data(), index, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

// A cursor over bytes that never reads at or past `limit`.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, std::size_t position, std::size_t limit)
        : bytes_(bytes), position_(position), limit_(std::min(limit, bytes.size())) {}

    // n bytes as UTF-8; none when they run past the limit (the position stays) or are not
    // UTF-8 (the position moves on all the same).
    std::optional<std::string> string(long n) {
        if (n < 0 || position_ > limit_ || static_cast<std::size_t>(n) > limit_ - position_) {
            return std::nullopt;
        }
        auto piece = bytes_.subspan(position_, static_cast<std::size_t>(n));
        position_ += piece.size();
        if (!isUtf8(piece)) {
            return std::nullopt;
        }
        return std::string(piece.begin(), piece.end());
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_;
    std::size_t limit_;
};

std::size_t number16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::size_t{bytes[at]} << 8) | bytes[at + 1];
}

// The host as it is compared: lower case, one trailing dot and one leading "www." removed.
// The trailing dot is an absolute name's mark; "blocked.com." is the same host.
std::string comparable(std::string_view host) {
    std::string h = lowered(host);
    if (!h.empty() && h.back() == '.') {
        h.pop_back();
    }
    if (h.starts_with("www.")) {
        h.erase(0, 4);
    }
    return h;
}

bool fallsUnder(std::string_view host, std::string_view entry) {
    if (host.size() == entry.size()) {
        return host == entry;
    }
    return host.size() > entry.size() && host.ends_with(entry) &&
           host[host.size() - entry.size() - 1] == '.';
}

}  // namespace

Endpoint::Endpoint(const std::optional<std::string>& name, int remotePort, bool udp)
    : port(remotePort), isUDP(udp) {
    std::string lower = lowered(name.value_or(""));
    bool literal = lower.empty() || lower.find(':') != std::string::npos || isNumericOrDots(lower);
    if (!literal) {
        hostname = std::move(lower);
    }
}

namespace TLS {

namespace {

constexpr std::uint8_t handshakeRecord = 22;
constexpr std::uint8_t clientHello = 1;
constexpr std::size_t recordHeader = 5;

// Gathers the handshake message from as many records as its declared length needs.
std::variant<std::vector<std::uint8_t>, Parse> gather(std::span<const std::uint8_t> input,
                                                      std::size_t& declared) {
    std::vector<std::uint8_t> message;
    std::size_t position = 0;
    auto readRecord = [&]() -> std::optional<Parse> {
        if (input.size() - position < recordHeader) {
            return NeedMore{};
        }
        if (input[position] != handshakeRecord || input[position + 1] != 3) {
            return NotFound{};
        }
        std::size_t length = number16(input, position + 3);
        if (length == 0) {
            return NotFound{};
        }
        if (length > input.size() - position - recordHeader) {
            return NeedMore{};
        }
        auto payload = input.subspan(position + recordHeader, length);
        message.insert(message.end(), payload.begin(), payload.end());
        position += recordHeader + length;
        return std::nullopt;
    };

    do {
        if (auto stop = readRecord()) {
            return *stop;
        }
    } while (message.size() < 4);
    if (message[0] != clientHello) {
        return NotFound{};
    }
    declared = (std::size_t{message[1]} << 16) | (std::size_t{message[2]} << 8) | message[3];
    while (message.size() < declared + 4) {
        if (auto stop = readRecord()) {
            return *stop;
        }
    }
    return message;
}

Parse serverNameEntry(std::span<const std::uint8_t> message, std::size_t limit, std::size_t x) {
    std::size_t entry = x + 6;
    if (entry >= limit || message[entry] != 0) {
        return NotFound{};
    }
    if (entry + 1 >= limit || entry + 2 >= limit) {
        return NotFound{};
    }
    auto length = static_cast<long>(number16(message, entry + 1));
    Reader reader(message, entry + 3, limit);
    auto name = reader.string(length);
    if (!name || name->empty()) {
        return NotFound{};
    }
    return Found{lowered(*name)};
}

Parse walk(std::span<const std::uint8_t> message, std::size_t limit) {
    if (limit < 39) {
        return NotFound{};
    }
    std::size_t session = message[38];
    std::size_t p = 39 + session;
    if (p + 1 >= limit) {
        return NotFound{};
    }
    std::size_t q = 41 + session + number16(message, p);
    if (q >= limit) {
        return NotFound{};
    }
    std::size_t r = q + 1 + message[q];
    if (r + 1 >= limit) {
        return NotFound{};
    }
    std::size_t end = std::min(limit, r + 2 + number16(message, r));
    std::size_t x = r + 2;
    while (end >= x + 4) {
        std::size_t type = number16(message, x);
        std::size_t next = x + 4 + number16(message, x + 2);
        if (next > end) {
            return NotFound{};
        }
        if (type == 0) {
            return serverNameEntry(message, limit, x);
        }
        x = next;
    }
    return NotFound{};
}

}  // namespace

Parse serverName(std::span<const std::uint8_t> bytes) {
    std::size_t declared = 0;
    auto gathered = gather(bytes, declared);
    if (auto* stop = std::get_if<Parse>(&gathered)) {
        return *stop;
    }
    const auto& message = std::get<std::vector<std::uint8_t>>(gathered);
    return walk(message, std::min(message.size(), declared + 4));
}

}  // namespace TLS

namespace HTTP {

namespace {

constexpr std::array<std::string_view, 9> methods = {
    "GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE", "CONNECT"};
constexpr std::string_view crlf = "\r\n";
constexpr std::string_view headerEnd = "\r\n\r\n";

bool isMethod(std::string_view text) {
    return std::find(methods.begin(), methods.end(), text) != methods.end();
}

// The start of a request line whose end has not arrived: a prefix of "GET " (or another
// method and its space), or such a method and space followed by anything.
bool mayBeRequest(std::string_view text) {
    for (std::string_view method : methods) {
        std::string opening = std::string(method) + " ";
        if (std::string_view(opening).starts_with(text) || text.starts_with(opening)) {
            return true;
        }
    }
    return false;
}

bool validRequestLine(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t space = line.find(' ', start);
        parts.push_back(line.substr(start, space - start));
        if (space == std::string_view::npos || parts.size() > 3) {
            break;
        }
        start = space + 1;
    }
    return parts.size() == 3 && isMethod(parts[0]) && parts[2].starts_with("HTTP/1.");
}

// Space, tab and no-break space, the horizontal white space of ISO Latin 1.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || static_cast<unsigned char>(c) == 0xA0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Lower case of ISO Latin 1 text, written as UTF-8. Latin 1's capitals all map inside it.
std::string lowerLatin1(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char raw : text) {
        auto c = static_cast<unsigned char>(raw);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
            c = static_cast<unsigned char>(c + 0x20);
        }
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

std::optional<Parse> hostLine(std::string_view line) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    if (lowerLatin1(trimmed(line.substr(0, colon))) != "host") {
        return std::nullopt;
    }
    std::string_view value = trimmed(line.substr(colon + 1));
    if (!value.starts_with('[')) {
        value = value.substr(0, value.rfind(':'));
    }
    if (value.empty()) {
        return NotFound{};
    }
    return Found{lowerLatin1(value)};
}

}  // namespace

Parse host(std::span<const std::uint8_t> bytes) {
    // Every byte is one ISO Latin 1 character, so the bytes are the text.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t lineEnd = text.find(crlf);
    if (lineEnd == std::string_view::npos) {
        return mayBeRequest(text) ? Parse{NeedMore{}} : Parse{NotFound{}};
    }
    if (!validRequestLine(text.substr(0, lineEnd))) {
        return NotFound{};
    }
    std::size_t blockEnd = text.find(headerEnd, lineEnd);
    if (blockEnd == std::string_view::npos) {
        return NeedMore{};
    }
    std::size_t position = lineEnd + crlf.size();
    while (position < blockEnd) {
        std::size_t next = std::min(text.find(crlf, position), blockEnd);
        if (auto parse = hostLine(text.substr(position, next - position))) {
            return *parse;
        }
        position = next + crlf.size();
    }
    return NotFound{};
}

}  // namespace HTTP

std::optional<std::string> match(std::string_view host, const std::vector<std::string>& hosts) {
    std::string h = comparable(host);
    for (const std::string& entry : hosts) {
        if (fallsUnder(h, lowered(entry))) {
            return entry;
        }
    }
    return std::nullopt;
}

HostIndex::HostIndex(const std::vector<std::string>& hosts) : entries_(hosts) {
    positions_.reserve(hosts.size());
    for (std::size_t position = 0; position < hosts.size(); ++position) {
        positions_.try_emplace(lowered(hosts[position]), position);
    }
}

std::optional<std::string> HostIndex::match(std::string_view host) const {
    if (positions_.empty()) {
        return std::nullopt;
    }
    const std::string normal = comparable(host);
    std::string_view h = normal;
    // The host itself, then every suffix after one of its dots; the earliest entry wins.
    std::optional<std::size_t> best;
    auto consider = [&](std::string_view candidate) {
        auto found = positions_.find(candidate);
        if (found != positions_.end() && (!best || found->second < *best)) {
            best = found->second;
        }
    };
    consider(h);
    for (std::size_t dot = h.find('.'); dot != std::string_view::npos; dot = h.find('.', dot + 1)) {
        consider(h.substr(dot + 1));
    }
    if (!best) {
        return std::nullopt;
    }
    return entries_[*best];
}

}  // namespace kestrova::FlowRules

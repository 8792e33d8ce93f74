#include "core/filter/FlowRules.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <iterator>

#include "foundation/Unicode.h"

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

// A name as it came: lower case when it is UTF-8, otherwise its ASCII letters lowered and
// every other byte kept, so that a name a server might still take is judged all the same.
std::string loweredName(std::span<const std::uint8_t> bytes) {
    std::string name(bytes.begin(), bytes.end());
    if (isUtf8(bytes)) {
        return lowered(name);
    }
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

// Gathers distinct names in the order they come.
class Names {
public:
    void add(std::string name) {
        if (!name.empty() && std::find(names_.begin(), names_.end(), name) == names_.end()) {
            names_.push_back(std::move(name));
        }
    }
    Parse result() && {
        if (names_.empty()) {
            return NotFound{};
        }
        Found found{std::move(names_.front()), {}};
        found.others.assign(std::make_move_iterator(names_.begin() + 1),
                            std::make_move_iterator(names_.end()));
        return found;
    }

private:
    std::vector<std::string> names_;
};

}  // namespace

std::vector<std::string_view> Found::names() const {
    std::vector<std::string_view> all{host};
    all.insert(all.end(), others.begin(), others.end());
    return all;
}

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

constexpr std::uint8_t changeCipherSpecRecord = 20;
constexpr std::uint8_t alertRecord = 21;
constexpr std::uint8_t handshakeRecord = 22;
constexpr std::uint8_t clientHello = 1;
constexpr std::size_t recordHeader = 5;
constexpr std::size_t handshakeHeader = 4;

// Gathers the handshake message from as many records as its declared length needs, taking
// from each record only what the message still lacks. Records that servers pass over
// before a handshake (empty ones, alerts, change_cipher_spec) are skipped.
std::variant<std::vector<std::uint8_t>, Parse> gather(std::span<const std::uint8_t> input) {
    std::vector<std::uint8_t> message;
    std::size_t position = 0;  // the next unread byte of the input
    std::size_t left = 0;      // payload bytes of the current record not yet read
    std::size_t wanted = handshakeHeader;
    while (message.size() < wanted) {
        // A record header may end the answer; so may the handshake header.
        if (left == 0) {
            if (input.size() - position < recordHeader) {
                return NeedMore{position + recordHeader};
            }
            std::uint8_t type = input[position];
            std::size_t length = number16(input, position + 3);
            if (input[position + 1] != 3) {
                return NotFound{};
            }
            position += recordHeader;
            if (type == alertRecord || type == changeCipherSpecRecord) {
                if (length > input.size() - position) {
                    return NeedMore{position + length + recordHeader};
                }
                position += length;
            } else if (type == handshakeRecord) {
                left = length;
            } else {
                return NotFound{};
            }
            continue;
        }
        std::size_t needed = std::min(left, wanted - message.size());
        std::size_t take = std::min(needed, input.size() - position);
        if (take == 0) {
            std::size_t remaining = wanted - message.size();
            return NeedMore{position + (left < remaining ? left + recordHeader : remaining)};
        }
        auto piece = input.subspan(position, take);
        bool headerWasMissing = message.size() < handshakeHeader;
        message.insert(message.end(), piece.begin(), piece.end());
        position += take;
        left -= take;
        if (headerWasMissing && message.size() >= handshakeHeader) {
            if (message[0] != clientHello) {
                return NotFound{};
            }
            std::size_t declared =
                (std::size_t{message[1]} << 16) | (std::size_t{message[2]} << 8) | message[3];
            if (recordHeader + handshakeHeader + declared > maxHeadBytes) {
                return Oversized{};
            }
            wanted = handshakeHeader + declared;
        }
    }
    return message;
}

// Every host_name entry of one server_name extension, whose list starts at `entry`. Other
// name types are passed over, as some servers do; an entry's name may run past its
// extension but never past the message.
void serverNameEntries(std::span<const std::uint8_t> message, std::size_t entry,
                       std::size_t extensionEnd, Names& names) {
    const std::size_t limit = message.size();
    while (entry < extensionEnd && entry + 2 < limit) {
        std::uint8_t type = message[entry];
        std::size_t length = number16(message, entry + 1);
        std::size_t start = entry + 3;
        if (length > limit - start) {
            return;
        }
        if (type == 0) {
            names.add(loweredName(message.subspan(start, length)));
        }
        entry = start + length;
    }
}

Parse walk(std::span<const std::uint8_t> message) {
    const std::size_t limit = message.size();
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
    Names names;
    // A malformed extension ends the walk but keeps the names already read: a lenient
    // server may have taken them.
    while (end >= x + 4) {
        std::size_t type = number16(message, x);
        std::size_t next = x + 4 + number16(message, x + 2);
        if (next > end) {
            break;
        }
        if (type == 0) {
            serverNameEntries(message, x + 6, next, names);
        }
        x = next;
    }
    return std::move(names).result();
}

Parse serverNameWithin(std::span<const std::uint8_t> bytes) {
    auto gathered = gather(bytes);
    if (auto* stop = std::get_if<Parse>(&gathered)) {
        return *stop;
    }
    return walk(std::get<std::vector<std::uint8_t>>(gathered));
}

}  // namespace

Parse serverName(std::span<const std::uint8_t> bytes) {
    Parse parse = serverNameWithin(bytes.first(std::min(bytes.size(), maxHeadBytes)));
    if (auto* more = std::get_if<NeedMore>(&parse)) {
        if (bytes.size() >= maxHeadBytes) {
            return Oversized{};
        }
        more->atLeast = std::min(more->atLeast, maxHeadBytes);
    }
    return parse;
}

}  // namespace TLS

namespace HTTP {

namespace {

// Longer than any method in use; a longer first word is not a request.
constexpr std::size_t maxMethod = 32;

// RFC 9110's token characters.
bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// What lenient servers take as the space between the request line's words.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// Any white space a server may trim from a header value: space, tab, vertical tab, form
// feed, CR and the no-break space of ISO Latin 1.
bool isBlank(char c) {
    return isSpace(c) || static_cast<unsigned char>(c) == 0xA0;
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

// Whether `text` starts with `prefix` (written in capitals) in any letter case.
bool startsWithCaseless(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char expected, char c) {
               return c == expected || (c >= 'a' && c <= 'z' && c - 'a' + 'A' == expected);
           });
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

// Where the request line starts: past any empty lines (CR LF or LF) before it.
std::size_t requestStart(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        if (text[position] == '\n') {
            position += 1;
        } else if (text.substr(position).starts_with("\r\n")) {
            position += 2;
        } else {
            break;
        }
    }
    return position;
}

// The first word of an unfinished request line, and what follows it, may still make one.
bool mayBeRequest(std::string_view start) {
    while (!start.empty() && isSpace(start.front())) {
        start.remove_prefix(1);
    }
    std::size_t method = 0;
    while (method < start.size() && isTokenChar(start[method])) {
        ++method;
    }
    if (method > maxMethod) {
        return false;
    }
    return method == start.size() || (method > 0 && isSpace(start[method]));
}

// The request target of a request line: what lies between the method and the version, or
// none when the line is not an HTTP/1.x request.
std::optional<std::string_view> requestTarget(std::string_view line) {
    auto isWordChar = [](char c) { return !isSpace(c); };
    auto first = std::find_if(line.begin(), line.end(), isWordChar);
    auto methodEnd = std::find_if(first, line.end(), isSpace);
    auto last = std::find_if(line.rbegin(), line.rend(), isWordChar).base();
    auto versionStart = std::find_if(std::make_reverse_iterator(last), line.rend(), isSpace).base();
    std::string_view method(first, methodEnd);
    std::string_view version(versionStart, last);
    if (method.empty() || method.size() > maxMethod ||
        !std::all_of(method.begin(), method.end(), isTokenChar) || versionStart <= methodEnd ||
        !startsWithCaseless(version, "HTTP/1.")) {
        return std::nullopt;
    }
    std::string_view target(methodEnd, versionStart);
    while (!target.empty() && isSpace(target.front())) {
        target.remove_prefix(1);
    }
    while (!target.empty() && isSpace(target.back())) {
        target.remove_suffix(1);
    }
    return target;
}

// A host with its port cut off, unless it is a bracketed IPv6 literal (kept whole). The
// host ends at the first colon, as RFC 3986 and nginx read it: whatever follows is no name.
void addHost(std::string_view value, Names& names) {
    value = trimmed(value);
    if (!value.starts_with('[')) {
        value = value.substr(0, value.find(':'));
    }
    names.add(lowerLatin1(value));
}

// The host of an absolute-form ("http://host/...") or authority-form ("host:443") target.
void addTargetHost(std::string_view target, Names& names) {
    if (target.empty() || target.front() == '/' || target.front() == '*') {
        return;
    }
    if (std::size_t scheme = target.find("://"); scheme != std::string_view::npos) {
        target.remove_prefix(scheme + 3);
    }
    std::string_view authority = target.substr(0, target.find_first_of("/?#\\"));
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    addHost(authority, names);
}

// Each value of a Host line; servers that join repeated headers separate them by commas.
void addHostLine(std::string_view line, Names& names) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || lowerLatin1(trimmed(line.substr(0, colon))) != "host") {
        return;
    }
    std::string_view value = line.substr(colon + 1);
    while (true) {
        std::size_t comma = value.find(',');
        addHost(value.substr(0, comma), names);
        if (comma == std::string_view::npos) {
            break;
        }
        value.remove_prefix(comma + 1);
    }
}

// A header line as servers may read it: whole, and cut at each bare CR (which some take
// for a line end).
void addHeaderLine(std::string_view line, Names& names) {
    addHostLine(line, names);
    for (std::size_t cr = line.find('\r'); cr != std::string_view::npos;
         cr = line.find('\r', cr + 1)) {
        addHostLine(line.substr(cr + 1, line.find('\r', cr + 1) - cr - 1), names);
    }
}

// The line from `position` up to its LF, without the LF and one CR before it; none when no
// LF has come yet. `position` moves past the LF.
std::optional<std::string_view> nextLine(std::string_view text, std::size_t& position) {
    std::size_t lf = text.find('\n', position);
    if (lf == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view line = text.substr(position, lf - position);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    position = lf + 1;
    return line;
}

Parse hostWithin(std::string_view text) {
    const std::size_t start = requestStart(text);
    std::size_t position = start;
    const auto requestLine = nextLine(text, position);
    if (!requestLine) {
        if (mayBeRequest(text.substr(start))) {
            return NeedMore{text.size() + 1};
        }
        return NotFound{};
    }
    const auto target = requestTarget(*requestLine);
    if (!target) {
        return NotFound{};
    }
    Names names;
    addTargetHost(*target, names);
    // A folded line (one that starts with white space) continues the header before it;
    // servers that do not unfold read it as a line of its own, so both readings count.
    std::string unfolded;
    while (true) {
        const auto line = nextLine(text, position);
        if (!line) {
            return NeedMore{text.size() + 1};
        }
        if (!line->empty() && (line->front() == ' ' || line->front() == '\t')) {
            unfolded.append(" ").append(*line);
            addHeaderLine(*line, names);
            continue;
        }
        addHeaderLine(unfolded, names);
        if (line->empty()) {
            break;
        }
        unfolded = *line;
    }
    return std::move(names).result();
}

}  // namespace

Parse host(std::span<const std::uint8_t> bytes) {
    // Every byte is one ISO Latin 1 character, so the bytes are the text.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                          std::min(bytes.size(), maxHeadBytes));
    Parse parse = hostWithin(text);
    if (auto* more = std::get_if<NeedMore>(&parse)) {
        if (bytes.size() >= maxHeadBytes) {
            return Oversized{};
        }
        more->atLeast = std::min(more->atLeast, maxHeadBytes);
    }
    return parse;
}

bool changes(std::span<const std::uint8_t> bytes, std::size_t from) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.size() >= maxHeadBytes || from > text.size()) {
        return true;
    }
    std::string_view before = text.substr(0, from);
    std::size_t requestLineEnd = before.find('\n', requestStart(before));
    if (requestLineEnd == std::string_view::npos) {
        return true;
    }
    // Only an empty line can end the head: an LF after an LF, with at most a CR between.
    for (std::size_t lf = text.find('\n', std::max(from, requestLineEnd + 1));
         lf != std::string_view::npos; lf = text.find('\n', lf + 1)) {
        if (text[lf - 1] == '\n' || (text[lf - 1] == '\r' && text[lf - 2] == '\n')) {
            return true;
        }
    }
    return false;
}

}  // namespace HTTP

bool looksLikeTLS(std::span<const std::uint8_t> bytes) {
    // The record types a ClientHello may come behind: change_cipher_spec, alert, handshake.
    return !bytes.empty() && bytes[0] >= 20 && bytes[0] <= 22;
}

Parse head(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return NeedMore{1};
    }
    return looksLikeTLS(bytes) ? TLS::serverName(bytes) : HTTP::host(bytes);
}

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

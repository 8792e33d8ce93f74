#include "core/filter/FlowRules.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "foundation/AsciiText.h"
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

// The host as it is compared: lower case, every trailing dot and one leading "www." removed.
// The trailing dot is an absolute name's mark, and resolvers and proxies such as squid take
// off any number of them: "blocked.com.." reaches the same host.
std::string comparable(std::string_view host) {
    std::string h = lowered(host);
    while (!h.empty() && h.back() == '.') {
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

// An IPv6 address, with or without a zone ("%eth0", or "%25eth0" as URLs write it).
bool isIPv6(std::string_view text) {
    text = text.substr(0, text.find('%'));
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) {
        return false;
    }
    const std::string address(text);
    in6_addr parsed{};
    return inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

std::string percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            AsciiText::hexValue(text[i + 1]) >= 0 && AsciiText::hexValue(text[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(AsciiText::hexValue(text[i + 1]) * 16 + AsciiText::hexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

// The name a URL parser connects to: percent-decoded, then mapped by UTS #46 (full-width
// letters to ASCII, upper case to lower, international names to their ASCII form). None
// when the name needs neither or does not decode to UTF-8.
std::optional<std::string> mappedName(std::string_view host) {
    if (std::all_of(host.begin(), host.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '%'; })) {
        return std::nullopt;
    }
    const std::string decoded = percentDecoded(host);
    if (!isUtf8({reinterpret_cast<const std::uint8_t*>(decoded.data()), decoded.size()})) {
        return std::nullopt;
    }
    // Immutable once made: ICU lets any thread use it at the same time.
    static const UIDNA* const uts46 = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
        return U_SUCCESS(status) ? idna : nullptr;
    }();
    if (uts46 == nullptr) {
        return lowered(decoded);
    }
    std::string ascii(decoded.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = uidna_nameToASCII_UTF8(
        uts46, decoded.data(), static_cast<std::int32_t>(decoded.size()), ascii.data(),
        static_cast<std::int32_t>(ascii.size()), &info, &status);
    if (U_FAILURE(status) || length <= 0) {
        return lowered(decoded);
    }
    ascii.resize(static_cast<std::size_t>(length));
    return lowered(ascii);
}

// Gathers distinct names in the order they come.
class Names {
public:
    void add(std::string name) {
        if (!name.empty() && seen_.insert(name).second) {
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
    std::unordered_set<std::string> seen_;  // a head may name thousands: one lookup each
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
            // Whatever the record's version bytes say: some servers read the hello all the same.
            std::uint8_t type = input[position];
            std::size_t length = number16(input, position + 3);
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

struct HeadReading {
    Parse parse;
    std::size_t end = 0;   // the first byte after the head, when it ended
    bool connect = false;  // a proxy's CONNECT: a tunnel follows the head
};

namespace {

// RFC 9110's token characters.
bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// What lenient servers take as the space between the request line's words: white space,
// and the separators and spaces of ISO Latin 1 that Python's str.split() takes too.
bool isSpace(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' ||
           (byte >= 0x1C && byte <= 0x1F) || byte == 0x85 || byte == 0xA0;
}

// Any white space a server may trim from a header value: space, tab, vertical tab, form
// feed, CR and the no-break space of ISO Latin 1.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' ||
           static_cast<unsigned char>(c) == 0xA0;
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
    return method == start.size() || (method > 0 && isSpace(start[method]));
}

// Whether `text` holds `part` (written in capitals) in any letter case.
bool containsCaseless(std::string_view text, std::string_view part) {
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        if (startsWithCaseless(text.substr(at), part)) {
            return true;
        }
    }
    return false;
}

// A method a server may take without a version after it: a token of capitals (and digits
// or "-" and "_"), as parsers that know no lower-case method require.
bool isUpperMethod(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
           std::none_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool isDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A protocol version: "HTTP/" and anything, or a word, a slash and a number with a dot
// ("RTSP/1.0", "ICE/1.0"), which servers of those protocols and HTTP parsers alike take.
bool isVersion(std::string_view word) {
    if (startsWithCaseless(word, "HTTP/")) {
        return true;
    }
    const std::size_t slash = word.find('/');
    if (slash == std::string_view::npos || slash == 0) {
        return false;
    }
    const std::string_view name = word.substr(0, slash);
    const std::string_view number = word.substr(slash + 1);
    const std::size_t dot = number.find('.');
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }) &&
           dot != std::string_view::npos && dot > 0 && dot + 1 < number.size() &&
           isDigits(number.substr(0, dot)) && isDigits(number.substr(dot + 1));
}

bool isSchemeChar(char c, bool first) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// Where the authority of an absolute target ("scheme://authority/...", with slashes or
// backslashes, as many as URL parsers skip) starts; none for any other target.
std::optional<std::size_t> authorityStart(std::string_view target) {
    std::size_t colon = 0;
    while (colon < target.size() && isSchemeChar(target[colon], colon == 0)) {
        ++colon;
    }
    if (colon == 0 || colon + 1 >= target.size() || target[colon] != ':' ||
        (target[colon + 1] != '/' && target[colon + 1] != '\\')) {
        return std::nullopt;
    }
    std::size_t start = colon + 1;
    while (start < target.size() && (target[start] == '/' || target[start] == '\\')) {
        ++start;
    }
    return start;
}

struct RequestLine {
    std::string_view target;
    // A version follows the target: the server reads the header block to its end before it
    // acts. Without one it may act as soon as the line ends.
    bool versioned = true;
    // Only the target's host is read, the line alone judged: a proxy's "get" in any case.
    bool targetOnly = false;
};

// The request line's target, or none when the line is no request: a token, then a target
// and a version of any number ("HTTP/2.0" as well as "HTTP/1.1"), or one of the common
// methods and a target alone.
std::optional<RequestLine> readRequestLine(std::string_view line) {
    auto isWordChar = [](char c) { return !isSpace(c); };
    auto first = std::find_if(line.begin(), line.end(), isWordChar);
    auto methodEnd = std::find_if(first, line.end(), isSpace);
    std::string_view method(first, methodEnd);
    if (method.empty() || !std::all_of(method.begin(), method.end(), isTokenChar)) {
        return std::nullopt;
    }
    std::string_view rest(methodEnd, line.end());
    while (!rest.empty() && isSpace(rest.front())) {
        rest.remove_prefix(1);
    }
    while (!rest.empty() && isSpace(rest.back())) {
        rest.remove_suffix(1);
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    const auto lastWord = std::find_if(rest.rbegin(), rest.rend(), isSpace).base();
    const auto lastStart = static_cast<std::size_t>(lastWord - rest.begin());
    if (isVersion(rest.substr(lastStart))) {
        std::string_view target = rest.substr(0, lastStart);
        while (!target.empty() && isSpace(target.back())) {
            target.remove_suffix(1);
        }
        return RequestLine{target, true};
    }
    if (containsCaseless(rest, "HTTP/")) {
        return RequestLine{rest, true};  // a version with more after it: read all the same
    }
    // Without a version, only a line that reads as a web request: a method in capitals and a
    // path, an absolute target, or a proxy's CONNECT. Other protocols' commands ("get k",
    // "SET k v", "EHLO x") name no web server.
    if (isUpperMethod(method) &&
        (rest.front() == '/' || authorityStart(rest) || method == "CONNECT")) {
        return RequestLine{rest, false};
    }
    // Proxies such as tinyproxy take "get" in any letter case and connect to an absolute
    // target's host at once; a cache's "get" of a key is read, and passes unless it names a
    // blocked host.
    if (method.size() == 3 && startsWithCaseless(method, "GET") && authorityStart(rest)) {
        return RequestLine{rest, false, true};
    }
    return std::nullopt;
}

// An authority's host and what follows it. A bracketed host ends at its bracket; any other
// at the first colon, as RFC 3986 and nginx read it: whatever follows is no name.
struct HostAndPort {
    std::string_view host;
    std::string_view rest;  // "" or ":" and the port, when the authority is plain
    bool bracketed = false;
};

HostAndPort splitAuthority(std::string_view authority) {
    if (authority.starts_with('[')) {
        if (const std::size_t close = authority.find(']'); close != std::string_view::npos) {
            return {authority.substr(1, close - 1), authority.substr(close + 1), true};
        }
    }
    const std::size_t colon = std::min(authority.find(':'), authority.size());
    return {authority.substr(0, colon), authority.substr(colon), false};
}

// Judged as written, and as URL parsers read it: percent-decoded and mapped by UTS #46.
void addName(std::string_view host, Names& names) {
    if (auto mapped = mappedName(host)) {
        names.add(std::move(*mapped));
    }
    names.add(lowerLatin1(host));
}

// A host without its port. Brackets are taken off anything but an IPv6 literal, which is
// kept bracketed.
void addHost(std::string_view value, Names& names) {
    const HostAndPort split = splitAuthority(trimmed(value));
    if (split.bracketed && isIPv6(split.host)) {
        names.add("[" + lowerLatin1(split.host) + "]");
        return;
    }
    addName(split.host, names);
}

// Whether an authority is a plain host name or address, with a port or none.
bool plainAuthority(std::string_view authority) {
    const HostAndPort split = splitAuthority(authority);
    const bool port = split.rest.empty() || (split.rest.front() == ':' && split.rest.size() <= 6 &&
                                             isDigits(split.rest.substr(1)));
    if (split.bracketed) {
        return port && isIPv6(split.host);
    }
    return port && !split.host.empty() && wellFormed(split.host);
}

// One reading of a target's authority, past its last "@". One that is not plain is judged
// as written too, which refuses it: proxies read such a name each their own way.
void addAuthority(std::string_view authority, Names& names) {
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    addHost(authority, names);
    if (!plainAuthority(authority)) {
        names.add(lowerLatin1(authority));
    }
}

// The host of an absolute-form ("http://host/...") or authority-form ("host:443") target,
// as every common proxy reads it: the authority ending at the first of "/?#\\" (RFC 3986,
// WHATWG), and the one ending at the first "/" alone, past the last "@" before it.
void addTargetHost(std::string_view target, Names& names) {
    const auto isSlash = [](char c) { return c == '/' || c == '\\'; };
    if (target.size() >= 2 && isSlash(target[0]) && isSlash(target[1])) {
        // A URL reader resolving "//host/" (or "/\host/", "///host/") against the proxy's
        // own base takes it for a scheme-relative URL: what follows the slashes is its host.
        while (!target.empty() && isSlash(target.front())) {
            target.remove_prefix(1);
        }
    } else if (target.empty() || target.front() == '/' || target.front() == '*') {
        return;
    } else if (const auto start = authorityStart(target)) {
        target.remove_prefix(*start);
    }
    addAuthority(target.substr(0, target.find_first_of("/?#\\")), names);
    const std::string_view upToPath = target.substr(0, target.find('/'));
    if (const std::size_t at = upToPath.rfind('@'); at != std::string_view::npos) {
        const std::string_view other = upToPath.substr(at + 1);
        addAuthority(other.substr(0, other.find_first_of("?#\\")), names);
    }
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

bool isConnect(std::string_view line) {
    while (!line.empty() && isSpace(line.front())) {
        line.remove_prefix(1);
    }
    return startsWithCaseless(line, "CONNECT") && line.size() > 7 && isSpace(line[7]);
}

HeadReading hostWithin(std::string_view text) {
    const std::size_t start = requestStart(text);
    std::size_t position = start;
    const auto requestLine = nextLine(text, position);
    if (!requestLine) {
        if (mayBeRequest(text.substr(start))) {
            return {NeedMore{text.size() + 1}};
        }
        return {NotFound{}};
    }
    const auto request = readRequestLine(*requestLine);
    if (!request) {
        return {NotFound{}};
    }
    Names names;
    addTargetHost(request->target, names);
    // Acted on as soon as its line ends: what follows, read or not yet, changes nothing.
    if (request->targetOnly) {
        return {std::move(names).result()};
    }
    // A folded line (one that starts with white space) continues the header before it;
    // servers that do not unfold read it as a line of its own, so both readings count.
    std::string unfolded;
    while (true) {
        const auto line = nextLine(text, position);
        if (!line) {
            // A line without a version may be answered before any header comes: its head
            // is judged whole in one reading or not at all.
            if (!request->versioned) {
                return {Unreadable{}};
            }
            return {NeedMore{text.size() + 1}};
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
    // A head that names no host (no Host line, no absolute target) names no server either:
    // it passes, as what carries no name passes.
    Parse parse = std::move(names).result();
    return {std::move(parse), position, isConnect(*requestLine)};
}

HeadReading read(std::span<const std::uint8_t> bytes) {
    // Every byte is one ISO Latin 1 character, so the bytes are the text.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                          std::min(bytes.size(), maxHeadBytes));
    return hostWithin(text);
}

}  // namespace

Parse host(std::span<const std::uint8_t> bytes) {
    Parse parse = read(bytes).parse;
    if (auto* more = std::get_if<NeedMore>(&parse)) {
        if (bytes.size() >= maxHeadBytes) {
            return Oversized{};
        }
        more->atLeast = std::min(more->atLeast, maxHeadBytes);
    }
    return parse;
}

bool changes(std::span<const std::uint8_t> bytes, std::size_t from) {
    if (from > bytes.size()) {
        return true;
    }
    Scan scan;
    changes(bytes.first(from), scan);
    return changes(bytes, scan);
}

bool changes(std::span<const std::uint8_t> bytes, Scan& scan) {
    if (bytes.size() >= maxHeadBytes || scan.checked > bytes.size()) {
        return true;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool changed = false;
    // Every byte is looked at once, whatever it decides, so that the scan stays true to all
    // the bytes it has seen.
    for (std::size_t i = scan.checked; i < text.size(); ++i) {
        const char c = text[i];
        if (!scan.started) {
            // Empty lines (LF, or CR LF) before the request are passed over.
            if (c == '\n' && !scan.pendingCR) {
                continue;
            }
            if (scan.pendingCR && c == '\n') {
                scan.pendingCR = false;
                continue;
            }
            if (!scan.pendingCR && c == '\r') {
                scan.pendingCR = true;
                continue;
            }
            scan.started = true;  // a CR before it is the line's own: white space
        }
        if (!scan.lineEnded) {
            // Until its LF the answer hangs on the line's first word alone: still a token,
            // or a token ended by white space, may yet be a request.
            if (c == '\n') {
                scan.lineEnded = true;
                changed = true;
            } else if (scan.word == Scan::Word::before) {
                if (isTokenChar(c)) {
                    scan.word = Scan::Word::in;
                } else if (!isSpace(c)) {
                    scan.word = Scan::Word::past;
                    changed = true;
                }
            } else if (scan.word == Scan::Word::in && !isTokenChar(c)) {
                scan.word = Scan::Word::past;
                changed = changed || !isSpace(c);
            }
            continue;
        }
        // Only an empty line can end the head: an LF after an LF, with at most a CR between.
        if (c == '\n' && (text[i - 1] == '\n' || (text[i - 1] == '\r' && text[i - 2] == '\n'))) {
            changed = true;
        }
    }
    scan.checked = text.size();
    return changed;
}

}  // namespace HTTP

namespace {

// A name that is an address, not a host: digits and dots, or anything with a colon.
bool isAddress(std::string_view name) {
    return name.empty() || name.find(':') != std::string_view::npos || name.front() == '[' ||
           isNumericOrDots(name);
}

// What a proxy's request asks for (a host name, or nothing for a bare address) and, once
// the request is whole, where the flight it tunnels starts (the proxy's reply comes back
// before the client sends it).
struct Opening {
    // Made straight from the answer's case: no Parse is moved from, which GCC's flow
    // analysis misreads.
    template <typename Answer>
    Opening(Answer what, std::optional<std::size_t> at = std::nullopt)
        : parse(std::move(what)), tunnel(at) {}

    Parse parse;
    std::optional<std::size_t> tunnel;
};

// The bytes [from, to) of a request's name, as a host or a bare address. A name with a
// byte no address holds is a name, to be judged (and refused) as one.
Opening named(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to,
              std::size_t end) {
    std::string name = loweredName(bytes.subspan(from, to - from));
    if (isAddress(name) && wellFormed(name)) {
        return {NotFound{}, end};
    }
    return {Found{std::move(name), {}}, end};
}

// SOCKS 5: a greeting with its methods, then a user name and password when that method is
// taken, then the request (CONNECT only) with an IPv4 address, a name or an IPv6 address.
Opening socks5(std::span<const std::uint8_t> b) {
    const std::size_t size = b.size();
    if (size < 2) {
        return {NeedMore{2}};
    }
    if (b[1] == 0) {
        return {NotFound{}};
    }
    std::size_t p = 2 + b[1];
    if (size <= p) {
        return {NeedMore{p + 1}};
    }
    if (b[p] == 1) {  // username and password (version 1 of that exchange)
        if (size < p + 2) {
            return {NeedMore{p + 2}};
        }
        const std::size_t passwordLength = p + 2 + b[p + 1];
        if (size <= passwordLength) {
            return {NeedMore{passwordLength + 1}};
        }
        p = passwordLength + 1 + b[passwordLength];
    }
    if (size < p + 5) {
        return {NeedMore{p + 5}};
    }
    if (b[p] != 5 || b[p + 1] != 1) {
        return {NotFound{}};
    }
    switch (b[p + 3]) {
        case 1:
        case 4: {
            const std::size_t end = p + 4 + (b[p + 3] == 1 ? 4 : 16) + 2;
            return size < end ? Opening{NeedMore{end}} : Opening{NotFound{}, end};
        }
        case 3: {
            const std::size_t nameEnd = p + 5 + b[p + 4];
            if (size < nameEnd + 2) {
                return {NeedMore{nameEnd + 2}};
            }
            return named(b, p + 5, nameEnd, nameEnd + 2);
        }
        default:
            return {NotFound{}};
    }
}

// SOCKS 4 and 4a: command, port, address, a user id ended by a zero byte, and for 4a (an
// address 0.0.0.x, x not 0) a host name ended the same way.
Opening socks4(std::span<const std::uint8_t> b) {
    if (b.size() < 8) {
        return {NeedMore{8}};
    }
    if (b[1] != 1) {
        return {NotFound{}};
    }
    const auto zero = [&b](std::size_t from) -> std::optional<std::size_t> {
        const auto found = std::find(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(), 0);
        if (found == b.end()) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(found - b.begin());
    };
    const auto userEnd = zero(8);
    if (!userEnd) {
        return {NeedMore{b.size() + 1}};
    }
    const bool named4a = b[4] == 0 && b[5] == 0 && b[6] == 0 && b[7] != 0;
    if (!named4a) {
        return {NotFound{}, *userEnd + 1};
    }
    const auto nameEnd = zero(*userEnd + 1);
    if (!nameEnd) {
        return {NeedMore{b.size() + 1}};
    }
    return named(b, *userEnd + 1, *nameEnd, *nameEnd + 1);
}

Parse headWithin(std::span<const std::uint8_t> bytes, int depth);

// A proxy request's reading (`request`: Found or NotFound) joined with the first flight it
// tunnels from `start`, read at the next depth.
Parse tunnelled(std::span<const std::uint8_t> bytes, std::size_t start, Parse request,
                int depth) {
    std::vector<std::string> named;
    if (const auto* found = std::get_if<Found>(&request)) {
        const auto names = found->names();
        named.assign(names.begin(), names.end());
    }
    if (depth >= maxTunnels) {
        return Unreadable{};  // what it carries is never read: refused, not let through
    }
    if (bytes.size() <= start) {
        NeedMore more{start + 1, std::move(named)};
        more.flight = start;
        return more;
    }
    Parse inner = headWithin(bytes.subspan(start), depth + 1);
    if (auto* more = std::get_if<NeedMore>(&inner)) {
        more->atLeast += start;
        more->flight += start;
        more->named.insert(more->named.begin(), named.begin(), named.end());
        return inner;
    }
    if (std::holds_alternative<NotFound>(inner)) {
        return request;
    }
    if (const auto* found = std::get_if<Found>(&inner)) {
        Names all;
        for (auto& name : named) {
            all.add(std::move(name));
        }
        for (std::string_view name : found->names()) {
            all.add(std::string(name));
        }
        return std::move(all).result();
    }
    return inner;
}

Parse headWithin(std::span<const std::uint8_t> bytes, int depth) {
    if (bytes.empty()) {
        return NeedMore{1};
    }
    if (looksLikeTLS(bytes)) {
        return TLS::serverName(bytes);
    }
    if (SOCKS::looksLikeSOCKS(bytes)) {
        Opening opening = bytes[0] == 5 ? socks5(bytes) : socks4(bytes);
        if (opening.tunnel) {
            return tunnelled(bytes, *opening.tunnel, std::move(opening.parse), depth);
        }
        return opening.parse;
    }
    HTTP::HeadReading reading = HTTP::read(bytes);
    if (reading.connect && std::holds_alternative<Found>(reading.parse)) {
        return tunnelled(bytes, reading.end, std::move(reading.parse), depth);
    }
    return reading.parse;
}

}  // namespace

namespace SOCKS {
bool looksLikeSOCKS(std::span<const std::uint8_t> bytes) {
    return !bytes.empty() && (bytes[0] == 4 || bytes[0] == 5);
}
}  // namespace SOCKS

bool looksLikeTLS(std::span<const std::uint8_t> bytes) {
    // The record types a ClientHello may come behind: change_cipher_spec, alert, handshake.
    return !bytes.empty() && bytes[0] >= 20 && bytes[0] <= 22;
}

Parse head(std::span<const std::uint8_t> bytes) {
    const auto within = bytes.first(std::min(bytes.size(), maxHeadBytes));
    Parse parse = headWithin(within, 0);
    if (auto* more = std::get_if<NeedMore>(&parse)) {
        if (bytes.size() >= maxHeadBytes || more->atLeast > maxHeadBytes) {
            return Oversized{};
        }
    }
    return parse;
}

bool changes(std::span<const std::uint8_t> bytes, std::size_t from) {
    if (from > bytes.size()) {
        return true;
    }
    const auto before = bytes.first(from);
    const Parse parse = head(before);
    const auto* more = std::get_if<NeedMore>(&parse);
    if (more == nullptr) {
        return true;
    }
    // Only the flight whose end is awaited can change the answer.
    const std::size_t flight = std::min(more->flight, from);
    HTTP::Scan scan;
    FlowRules::changes(before.subspan(flight), scan);
    return FlowRules::changes(bytes.subspan(flight), scan);
}

bool changes(std::span<const std::uint8_t> flight, HTTP::Scan& scan) {
    if (looksLikeTLS(flight) || SOCKS::looksLikeSOCKS(flight)) {
        return true;
    }
    return HTTP::changes(flight, scan);
}

bool wellFormed(std::string_view name) {
    if (name.starts_with('[') && name.ends_with(']')) {
        return isIPv6(name.substr(1, name.size() - 2));
    }
    if (name.find(':') != std::string_view::npos) {
        return isIPv6(name);
    }
    // An empty label (a leading dot, two dots in a row, or two at the end) is read by each
    // resolver and proxy its own way: squid, for one, takes off every trailing dot.
    if (name.starts_with('.') || name.find("..") != std::string_view::npos) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
               (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_';
    });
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

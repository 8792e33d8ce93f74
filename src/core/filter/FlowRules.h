#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kestrova::FlowRules {

// A flow's remote side. The host name is lower-cased; an empty name or an address literal
// (anything with ":", or made only of numeric characters and dots) counts as no name.
struct Endpoint {
    Endpoint() = default;
    Endpoint(const std::optional<std::string>& hostname, int port, bool isUDP);

    std::optional<std::string> hostname;
    int port = 0;
    bool isUDP = false;

    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// The most bytes of a flow's start that are read for its host. A ClientHello must end
// within them; an HTTP request head that does not is given up on.
constexpr std::size_t maxHeadBytes = 65536;

// The result of reading a host from a flow's first bytes.
struct Found {
    std::string host;  // never empty, lower-cased
    // Every further name the same bytes give (a second Host header, the request target's
    // host, a second server name), each never empty, lower-cased and unlike the others. A
    // server may act on any of them, so each is judged.
    std::vector<std::string> others;

    std::vector<std::string_view> names() const;
    friend bool operator==(const Found&, const Found&) = default;
};
struct NeedMore {
    NeedMore() = default;
    NeedMore(std::size_t least, std::vector<std::string> names = {})
        : atLeast(least), named(std::move(names)) {}

    // The answer stays NeedMore until the input holds at least this many bytes.
    std::size_t atLeast = 0;
    // Where the flight whose end is awaited starts: 0, or past a proxy request the tunnel it
    // asks for. Only that flight's new bytes can change the answer.
    std::size_t flight = 0;
    // Names already read that count whatever follows (a proxy request's, while the flight
    // it tunnels is awaited): one that is refused refuses the flow at once.
    std::vector<std::string> named;
    friend bool operator==(const NeedMore&, const NeedMore&) = default;
};
struct NotFound {
    friend bool operator==(const NotFound&, const NotFound&) = default;
};
// A ClientHello or HTTP request head that does not end within maxHeadBytes. Servers take
// such heads, so letting the flow pass would let any name through: the flow is refused.
struct Oversized {
    friend bool operator==(const Oversized&, const Oversized&) = default;
};
// A head a server may act on without a name to judge it by: a request line with no version
// whose head is not whole in one reading, or a proxy request nested deeper than the filter
// reads. The flow is refused.
struct Unreadable {
    friend bool operator==(const Unreadable&, const Unreadable&) = default;
};
using Parse = std::variant<Found, NeedMore, NotFound, Oversized, Unreadable>;

namespace TLS {
// Every host_name of the ClientHello's server_name extension, whatever the records' version
// bytes say. The handshake message may span any number of records (empty ones, alerts and change_cipher_spec records are passed
// over). A name that is not UTF-8 is kept as it came, its ASCII letters lowered. Reads nothing
// beyond `bytes`, whatever they hold.
Parse serverName(std::span<const std::uint8_t> bytes);
}  // namespace TLS

namespace HTTP {
// Every host an HTTP request head names, read as lenient servers and proxies read it: the
// request target's host (absolute, scheme-relative or authority form) and each Host
// header's value, without its port (a bracketed IPv6 literal is kept whole; other brackets
// are taken off; otherwise the host ends at the first colon) and trimmed of any white space. A target's authority is
// read both as URL parsers end it and as proxies that end it at the first "/" do, past the
// last "@"; each name is judged as written and percent-decoded and mapped by UTS #46, and a
// target whose authority is not a plain name or address with an optional port is judged as
// written too, which refuses it. Accepts bare LF line ends, leading empty lines, any method
// token of any length and any run of white space between the request line's words, and
// folded header lines. A request is known by its line: a token, a target and a version
// ("HTTP/..." of any number, or "WORD/d.d"), or a method in capitals and a path, absolute
// target or CONNECT's authority with no version, which a server may answer as soon as the
// line ends; "get" in any letter case and an absolute target, which proxies take, is judged
// by its line alone. A head that names no host is NotFound.
Parse host(std::span<const std::uint8_t> bytes);

// How far a head has been looked at by changes(), so that each call looks at the bytes
// that came since the last one alone.
struct Scan {
    std::size_t checked = 0;  // bytes looked at
    bool started = false;     // a byte other than the empty lines before a request came
    bool pendingCR = false;   // the last of those empty lines' bytes was a CR
    bool lineEnded = false;   // the request line's LF came
    enum class Word { before, in, past } word = Word::before;  // the request line's first
};

// Whether `bytes` can answer otherwise than bytes.first(from), which gave NeedMore. False
// while the new bytes neither end the request line nor break its first word, and once it
// is whole, while they end no empty line, so that a head fed in small pieces is not read
// again from its start for each of them.
bool changes(std::span<const std::uint8_t> bytes, std::size_t from);
// The same answer for bytes.first(scan.checked), looking at the bytes past it alone; `scan`
// then covers `bytes`. A head fed in pieces costs in all what its bytes do.
bool changes(std::span<const std::uint8_t> bytes, Scan& scan);
}  // namespace HTTP

namespace SOCKS {
// Whether a flow's first bytes are read as a SOCKS 4 or 5 client's opening.
bool looksLikeSOCKS(std::span<const std::uint8_t> bytes);
}  // namespace SOCKS

// Whether a flow's first bytes are read as TLS records rather than as an HTTP request.
bool looksLikeTLS(std::span<const std::uint8_t> bytes);
// The hosts a flow's first bytes name whatever its port, read by their content: a TLS
// ClientHello when they start as a TLS record, a cleartext SOCKS 4, 4a or 5 request, an HTTP
// request head (a CONNECT's authority included) otherwise. After every proxy request,
// whatever it names, the first flight it tunnels (which follows the request in the same
// stream) is read as a direct one is, and its names count beside the request's; a proxy
// request deeper than maxTunnels is Unreadable. Anything else is NotFound as soon as its
// first bytes show it.
Parse head(std::span<const std::uint8_t> bytes);
// Proxies inside proxies are read this deep.
constexpr int maxTunnels = 3;

// Whether a name holds only what host names and address literals hold: ASCII letters and
// digits, "-", ".", "_" and bytes past ASCII (an international name as written), with no
// empty label (one trailing dot, an absolute name's mark, is no label), or an IPv6 literal,
// bracketed or not, with or without its zone. Servers cut a name at a NUL, read one with
// another byte or drop its empty labels each their own way, so such a name is refused
// whatever it seems to say.
bool wellFormed(std::string_view name);
// Whether head(bytes) can answer otherwise than head(bytes.first(from)), which gave NeedMore.
bool changes(std::span<const std::uint8_t> bytes, std::size_t from);
// The same for a flight (bytes from a NeedMore's `flight` on), looking past scan.checked
// alone: TLS records and SOCKS requests are short and always read again.
bool changes(std::span<const std::uint8_t> flight, HTTP::Scan& scan);

// The first entry of `hosts` that `host` falls under: equal to it or a subdomain of it,
// after lower-casing and removing one leading "www." and every trailing dot.
std::optional<std::string> match(std::string_view host, const std::vector<std::string>& hosts);

// The same answer as match() over a fixed list, from a hash lookup per label of the host
// rather than a pass over the list.
class HostIndex {
public:
    HostIndex() = default;
    explicit HostIndex(const std::vector<std::string>& hosts);

    std::optional<std::string> match(std::string_view host) const;
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

private:
    // Looks suffixes up as views, without copying them.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    std::vector<std::string> entries_;
    // lower-cased entry -> position of its first occurrence in the list
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> positions_;
};

}  // namespace kestrova::FlowRules

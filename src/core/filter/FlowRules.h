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
    // The answer stays NeedMore until the input holds at least this many bytes.
    std::size_t atLeast = 0;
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
// An HTTP/1.x request line that cannot be read (its version is there, its shape is not): a
// server may still take it, so the flow is refused.
struct Unreadable {
    friend bool operator==(const Unreadable&, const Unreadable&) = default;
};
using Parse = std::variant<Found, NeedMore, NotFound, Oversized, Unreadable>;

namespace TLS {
// Every host_name of the ClientHello's server_name extension. The handshake message may
// span any number of records (empty ones, alerts and change_cipher_spec records are passed
// over). A name that is not UTF-8 is kept as it came, its ASCII letters lowered. Reads nothing
// beyond `bytes`, whatever they hold.
Parse serverName(std::span<const std::uint8_t> bytes);
}  // namespace TLS

namespace HTTP {
// Every host an HTTP/1.x request head names, read as lenient servers read it: the request
// target's host (absolute or authority form) and each Host header's value, without its port
// (a bracketed IPv6 literal is kept whole; otherwise the host ends at the first colon) and
// trimmed of any white space. Accepts bare LF line ends, leading empty lines,
// any method token of any length and any run of white space between the request line's
// words, and folded header lines. A request is known by its line's shape: a token, a target
// and an HTTP/1.x version.
Parse host(std::span<const std::uint8_t> bytes);

// Whether `bytes` can answer otherwise than bytes.first(from), which gave NeedMore. False
// while the request line is whole and the new bytes end no empty line, so that a head fed
// in small pieces is not read again from its start for each of them.
bool changes(std::span<const std::uint8_t> bytes, std::size_t from);
}  // namespace HTTP

namespace SOCKS {
// Whether a flow's first bytes are read as a SOCKS 4 or 5 client's opening.
bool looksLikeSOCKS(std::span<const std::uint8_t> bytes);
}  // namespace SOCKS

// Whether a flow's first bytes are read as TLS records rather than as an HTTP request.
bool looksLikeTLS(std::span<const std::uint8_t> bytes);
// The hosts a flow's first bytes name whatever its port, read by their content: a TLS
// ClientHello when they start as a TLS record, a cleartext SOCKS 4a or 5 request's host
// name, an HTTP request head (a CONNECT's authority included) otherwise. A proxy asked for
// a bare address (SOCKS 4 or 5, or CONNECT) is judged by the first flight it tunnels, which
// follows the request in the same stream. Anything else is NotFound as soon as its first
// bytes show it.
Parse head(std::span<const std::uint8_t> bytes);
// Whether `bytes` can answer otherwise than bytes.first(from), which gave NeedMore.
bool changes(std::span<const std::uint8_t> bytes, std::size_t from);

// The first entry of `hosts` that `host` falls under: equal to it or a subdomain of it,
// after lower-casing and removing one leading "www." and one trailing dot.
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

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

// The result of reading a host from a flow's first bytes.
struct Found {
    std::string host;  // never empty, lower-cased
    friend bool operator==(const Found&, const Found&) = default;
};
struct NeedMore {
    friend bool operator==(const NeedMore&, const NeedMore&) = default;
};
struct NotFound {
    friend bool operator==(const NotFound&, const NotFound&) = default;
};
using Parse = std::variant<Found, NeedMore, NotFound>;

namespace TLS {
// The server_name of a ClientHello, which may span several TLS records. Reads nothing
// beyond `bytes`, whatever they hold.
Parse serverName(std::span<const std::uint8_t> bytes);
}  // namespace TLS

namespace HTTP {
// The Host header of an HTTP/1.x request, without its port (a bracketed IPv6 literal is
// kept whole).
Parse host(std::span<const std::uint8_t> bytes);
}  // namespace HTTP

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

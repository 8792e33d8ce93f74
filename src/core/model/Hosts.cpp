/*
 * Extracts the host from an address and, for `normalize`, reduces typed text to a bare lower-case
 * host name. `urlHost` does the parsing for both entry points: it cuts the text into scheme,
 * authority and tail, then the authority into user part, host and port, and gives nothing as soon
 * as a piece is malformed. `normalize` prepares the text before that and applies stricter rules to
 * the host afterwards. `hostOfAddress` returns the parsed host unchanged.
 */
#include "core/model/Hosts.h"

#include <algorithm>

#include "foundation/Unicode.h"

namespace kestrova::Hosts {

namespace {

// Character classes of the generic URL syntax (RFC 3986), ASCII only.
bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Every character is unreserved, a sub-delimiter, one of `extra`, or part of a "%XX".
bool isEncodedRun(std::string_view text, std::string_view extra) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both hex digits must lie inside the text: "%4" at the end is refused, while in
            // "a%41" the last digit sits at index 3 of 4 and passes.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
                return false;
            }
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isScheme(std::string_view scheme) {
    return !scheme.empty() && isAlpha(scheme.front()) &&
           std::all_of(scheme.begin(), scheme.end(), [](char c) {
               return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
           });
}

bool isIpLiteral(std::string_view host) {
    // The minimum of three characters refuses "[]", which has nothing between its brackets.
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') {
        return false;
    }
    const std::string_view inside = host.substr(1, host.size() - 2);
    return std::all_of(inside.begin(), inside.end(),
                       [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; });
}

// The host of an absolute URL with an authority, or nothing when the text is no such
// URL or its host is empty.
std::optional<std::string> urlHost(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || !isScheme(url.substr(0, colon))) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) {
        return std::nullopt;
    }
    rest.remove_prefix(2);
    // When none of these characters is found, the position is `npos` and the whole rest is the
    // authority.
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view tail =
        authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

    // The tail is checked in two runs, before and after the first '#'. A second '#' is in neither
    // permitted set, so it makes the address invalid.
    const std::size_t fragment = tail.find('#');
    if (!isEncodedRun(tail.substr(0, fragment), ":@/?") ||
        (fragment != std::string_view::npos && !isEncodedRun(tail.substr(fragment + 1), ":@/?"))) {
        return std::nullopt;
    }

    // The user part ends at the first '@' and is dropped. A further '@' would stay in the host or
    // port, and both checks below refuse it.
    if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
        if (!isEncodedRun(authority.substr(0, at), ":")) {
            return std::nullopt;
        }
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    std::string_view port;
    // Bracketed hosts are handled apart because they contain colons, which would otherwise be
    // taken for the start of the port.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || !isIpLiteral(authority.substr(0, close + 1))) {
            return std::nullopt;
        }
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            return std::nullopt;
        }
        port = after.empty() ? after : after.substr(1);
    } else {
        const std::size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        port = portColon == std::string_view::npos ? std::string_view()
                                                   : authority.substr(portColon + 1);
        if (!isEncodedRun(host, "")) {
            return std::nullopt;
        }
    }
    if (!std::all_of(port.begin(), port.end(), isDigit) || host.empty()) {
        return std::nullopt;
    }
    return std::string(host);
}

bool hasEmptyLabel(std::string_view host) {
    return host.empty() || host.front() == '.' || host.back() == '.' ||
           host.find("..") != std::string_view::npos;
}

}  // namespace

std::optional<std::string> normalize(std::string_view text) {
    std::string candidate = Unicode::lowercased(Unicode::trimmed(text));
    if (candidate.empty()) {
        return std::nullopt;
    }
    // Without the added scheme, "example.com:8080" would be split at its colon and "example.com"
    // taken for the scheme. With it, 8080 is read as the port and dropped.
    if (candidate.find("://") == std::string::npos) {
        candidate.insert(0, "https://");
    }
    std::optional<std::string> host = urlHost(candidate);
    // A host needs a dot, so a single name such as "localhost" is refused.
    if (!host || host->find('.') == std::string::npos) {
        return std::nullopt;
    }
    if (host->starts_with("www.")) {
        host->erase(0, 4);
    }
    // This is narrower than what `urlHost` accepts: percent escapes, underscores, brackets and
    // non-ASCII letters end here.
    constexpr std::string_view allowed = "abcdefghijklmnopqrstuvwxyz0123456789-.";
    if (host->find_first_not_of(allowed) != std::string::npos) {
        return std::nullopt;
    }
    // "www." alone, or a name with an empty label, would match hosts it does not name.
    if (hasEmptyLabel(*host)) {
        return std::nullopt;
    }
    return host;
}

std::optional<std::string> hostOfAddress(std::string_view address) {
    return urlHost(address);
}

}  // namespace kestrova::Hosts

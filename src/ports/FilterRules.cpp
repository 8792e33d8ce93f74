/*
 * Converts filter rules between JSON and a struct, and judges whether a set of rules may be taken.
 * Reading checks only the document's shape: text is parsed, then its three fields are
 * type-checked, so malformed host names or a stale version still come through. Callers need
 * refusal() for the rules taken alone and refusalAfter() for their version against the stored
 * rules; both return the reason, or none when acceptable. Writing builds an ordered document,
 * which text() then serialises.
 */
#include "ports/FilterRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>


namespace kestrova {

std::optional<FilterRules> FilterRules::fromConfiguration(
    const std::optional<nlohmann::json>& document) {
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    auto hosts = document->find("hosts");
    auto until = document->find("until");
    auto version = document->find("version");
    if (hosts == document->end() || until == document->end() || version == document->end() ||
        !hosts->is_array() || !until->is_string() || !version->is_number_integer()) {
        return std::nullopt;
    }
    FilterRules rules;
    // One entry that is not a string rejects the whole document, so a damaged list never yields a
    // shorter one.
    for (const auto& host : *hosts) {
        if (!host.is_string()) {
            return std::nullopt;
        }
        rules.hosts.push_back(host.get<std::string>());
    }
    auto moment = Iso8601::parse(until->get<std::string>());
    if (!moment) {
        return std::nullopt;
    }
    rules.until = *moment;
    // The parser stores non-negative integers as unsigned, and get() converts without a range
    // check: 9223372036854775808 would turn into a negative version.
    if (version->is_number_unsigned() &&
        version->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    rules.version = version->get<std::int64_t>();
    return rules;
}

std::optional<FilterRules> FilterRules::read(std::string_view text) {
    // With exceptions off, bad JSON comes back as a discarded value instead of throwing.
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    return fromConfiguration(document);
}

bool FilterRules::isNormalHost(std::string_view host) {
    if (host.empty() || host.size() > maxHostLength || host.starts_with("www.")) {
        return false;
    }
    std::size_t start = 0;
    // The bound includes size() so that a trailing dot is seen: for "a." the second pass starts at
    // 2 and finds an empty label, which is refused.
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (const char c : label) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::string> FilterRules::refusal() const {
    if (hosts.size() > maxHosts) {
        return std::to_string(hosts.size()) + " hosts, more than " +
               std::to_string(maxHosts);
    }
    if (!std::isfinite(until.secondsSince1970)) {
        return std::string("until is not a moment");
    }
    for (const auto& host : hosts) {
        if (!isNormalHost(host)) {
            // Escapes non-ASCII characters and replaces invalid UTF-8, which dump() would
            // otherwise throw on.
            return "a host is not a plain host name: " + nlohmann::json(host).dump(
                -1, ' ', true, nlohmann::json::error_handler_t::replace);
        }
    }
    return std::nullopt;
}

std::optional<std::string> FilterRules::refusalAfter(
    const std::optional<FilterRules>& kept) const {
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max() - maxVersionStep;
    const bool followable = kept && kept->version <= highest;
    const std::int64_t from = followable ? kept->version : 0;
    // With v5 kept, 6 to 1000005 pass; with nothing to follow, 0 to 1000000 do.
    if (followable && version <= from) {
        return "not above v" + std::to_string(from);
    }
    // With nothing to follow, the empty rules switching on writes (v0) are a start.
    if (!followable && version < 0) {
        return std::string("below v0");
    }
    if (version - from > maxVersionStep) {
        return "more than " + std::to_string(maxVersionStep) + " above v" + std::to_string(from);
    }
    return std::nullopt;
}

nlohmann::ordered_json FilterRules::configuration() const {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["hosts"] = hosts;
    document["until"] = Iso8601::format(until);
    document["version"] = version;
    return document;
}

std::string FilterRules::text() const {
    // Invalid UTF-8 in a host is replaced rather than thrown on, so such a host does not read back
    // unchanged.
    return configuration().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kestrova

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Unicode.h"
#include "core/model/Hosts.h"
#include "core/model/Target.h"
#include "core/model/Utility.h"

namespace kestrova::AppUtility {

// What the system suggests for a well-known application or website.
struct Advice {
    Utility utility = Utility::useful;
    std::optional<std::string> detail;  // why blocking it is risky

    friend bool operator==(const Advice&, const Advice&) = default;
};

template <class Value>
using KeyedTable = std::unordered_map<std::string, Value>;
// Order decides ties between keys of equal length.
template <class Value>
using OrderedTable = std::vector<std::pair<std::string, Value>>;

// The built-in tables; keys are lower case.
const KeyedTable<Advice>& names();
const KeyedTable<Advice>& bundleIDs();
const OrderedTable<Advice>& bundleIDPrefixes();
const OrderedTable<Advice>& hosts();
const KeyedTable<std::string>& properNameByBundleID();
// Read through properName(); open here only so the table can be checked.
const KeyedTable<std::string>& properNames();

namespace detail {
std::size_t characterCount(std::string_view text);

// `host` is `parent` or one of its subdomains.
inline bool isHostOrSubdomain(std::string_view host, std::string_view parent) {
    return host == parent || (host.size() > parent.size() && host.ends_with(parent) &&
                              host[host.size() - parent.size() - 1] == '.');
}
}  // namespace detail

// The exact row of the lower-cased identifier, else the longest prefix row it lies
// under ("prefix" or "prefix.…"); equal lengths go to the earlier row.
template <class Value>
std::optional<Value> match(std::string_view bundleID, const KeyedTable<Value>& exact,
                           const OrderedTable<Value>& prefixes) {
    const std::string id = Unicode::lowercased(bundleID);
    if (!exact.empty()) {
        if (auto found = exact.find(id); found != exact.end()) {
            return found->second;
        }
    }
    const Value* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [prefix, value] : prefixes) {
        const bool under = id == prefix || (id.starts_with(prefix) && id.size() > prefix.size() &&
                                            id[prefix.size()] == '.');
        const std::size_t length = detail::characterCount(prefix);
        if (under && (best == nullptr || length > bestLength)) {
            best = &value;
            bestLength = length;
        }
    }
    return best ? std::optional<Value>(*best) : std::nullopt;
}

// The row of the host or of the nearest parent domain listed; the longest row wins
// whatever its place, equal lengths go to the earlier row.
template <class Value>
std::optional<Value> match(const std::optional<std::string>& host,
                           const OrderedTable<Value>& rows) {
    if (!host) {
        return std::nullopt;
    }
    std::optional<std::string> normalized = Hosts::normalize(*host);
    if (!normalized) {
        return std::nullopt;
    }
    std::string_view query = *normalized;
    if (query.starts_with("www.")) {
        query.remove_prefix(4);
    }
    const Value* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [rowHost, value] : rows) {
        const bool covers = detail::isHostOrSubdomain(query, rowHost);
        const std::size_t length = detail::characterCount(rowHost);
        if (covers && (best == nullptr || length > bestLength)) {
            best = &value;
            bestLength = length;
        }
    }
    return best ? std::optional<Value>(*best) : std::nullopt;
}

// Built-in advice for a target, by its own kind, then by its nickname.
std::optional<Advice> suggestion(const Target& target);

// A display name for an application identifier.
std::optional<std::string> name(std::string_view bundleID);

// The display spelling of a lower-case name.
std::string properName(const std::string& name);

// The name the rule editor offers as a nickname, when it improves on what shows now.
std::optional<std::string> offeredNickname(const Target& target);

}  // namespace kestrova::AppUtility

#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"

namespace kestrova {

// What the filter blocks, as the application publishes it: the blocked hosts (sorted, lower
// case, no scheme, port, path or leading "www."), the moment until which they hold, and the
// number of the write. The daemon never reads the application's state, only this.
struct FilterRules {
    std::vector<std::string> hosts;
    Date until;
    std::int64_t version = 0;

    // The most hosts one publication may hold, and the longest host name; the link's
    // largest frame is sized for both.
    static constexpr std::size_t maxHosts = 10'000;
    static constexpr std::size_t maxHostLength = 253;

    // Foundation's distant past, 0001-01-01T00:00:00Z.
    static constexpr Date distantPast = Date::fromSeconds(-62135596800.0);

    // No hosts, until the distant past, version 0: blocks nothing.
    static FilterRules empty() { return FilterRules{{}, distantPast, 0}; }

    // The configuration document, a JSON object with exactly "hosts" (array of strings),
    // "until" (ISO 8601 text) and "version" (integer). Gives rules only when all three are
    // present with those types; extra keys are ignored. No document gives none.
    static std::optional<FilterRules> fromConfiguration(
        const std::optional<nlohmann::json>& document);
    // The same from the document's text; text that is not JSON gives none.
    static std::optional<FilterRules> read(std::string_view text);

    // Whether a host is in the form the filter matches: lower-case LDH labels of 1 to 63
    // characters (no hyphen at either end) joined by dots, 253 characters at most, without
    // a leading "www.".
    static bool isNormalHost(std::string_view host);
    // Why the daemon must not take these rules, or none when it may: at most
    // maxHosts hosts, each normal, and a finite `until`.
    std::optional<std::string> refusal() const;

    // The most a publication may count up from the stored one. The application counts by
    // one, so no run of publications comes near the largest version, past which none could
    // follow.
    static constexpr std::int64_t maxVersionStep = 1'000'000;
    // Why these rules may not replace `kept` (the stored ones; none when nothing is stored):
    // the version must be above kept's, by at most maxVersionStep (from 0 up when none). Kept
    // rules no publication could follow count as none.
    std::optional<std::string> refusalAfter(const std::optional<FilterRules>& kept) const;

    // Writes the three keys only, in the order hosts, until, version.
    nlohmann::ordered_json configuration() const;
    // Compact JSON text of configuration().
    std::string text() const;

    friend bool operator==(const FilterRules&, const FilterRules&) = default;
};

}  // namespace kestrova

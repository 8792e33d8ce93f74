/*
 * Matches applications and hosts against a fixed table of pairs. Applications are compared by
 * lowercased identifier or by trimmed, lowercased whole name, and the first matching row is the
 * answer. Hosts go through `Hosts::normalize` first, and the longest covering pair host is chosen.
 * Both lookups return copies of a row, while `pairs` gives out a reference to the shared table
 * itself. The hash at the end covers the same three lists that equality compares.
 */
#include "core/model/Companions.h"

#include <algorithm>

#include "foundation/Unicode.h"
#include "core/model/AppUtility.h"
#include "core/model/Hosts.h"

namespace kestrova::Companions {

namespace {

const std::vector<Pair>& table() {
    // Built on the first call and constant afterwards, so references and pointers to its rows stay
    // valid for the callers below.
    static const std::vector<Pair> rows = {
#include "core/model/tables/CompanionPairs.inc"
    };
    return rows;
}

std::string foldedName(std::string_view name) {
    return Unicode::lowercased(Unicode::trimmed(name));
}

// `name` must already be folded by the caller, since only the pair's own names are folded here. An
// empty name matches nothing.
bool matchesName(const Pair& pair, const std::string& name) {
    return !name.empty() &&
           std::any_of(pair.names.begin(), pair.names.end(),
                       [&](const std::string& own) { return foldedName(own) == name; });
}

bool matchesIdentifier(const Pair& pair, const std::string& id) {
    return std::find(pair.bundleIDs.begin(), pair.bundleIDs.end(), id) != pair.bundleIDs.end();
}

// Lowercasing comes first so that the prefix is found in any case: "MacCatalyst.com.Example.App"
// becomes "com.example.app".
std::string withoutCatalyst(std::string_view bundleID) {
    std::string id = Unicode::lowercased(bundleID);
    constexpr std::string_view catalyst = "maccatalyst.";
    if (std::string_view(id).starts_with(catalyst)) {
        id.erase(0, catalyst.size());
    }
    return id;
}

}  // namespace

bool Pair::matches(std::string_view bundleID, std::string_view name) const {
    return matchesIdentifier(*this, withoutCatalyst(bundleID)) ||
           matchesName(*this, foldedName(name));
}

const std::vector<Pair>& pairs() {
    return table();
}

std::optional<Pair> pair(std::string_view bundleID, std::string_view name) {
    // The table's names, folded once.
    static const std::vector<std::vector<std::string>> foldedNames = [] {
        std::vector<std::vector<std::string>> all;
        for (const Pair& candidate : table()) {
            std::vector<std::string> folded;
            for (const std::string& own : candidate.names) {
                folded.push_back(foldedName(own));
            }
            all.push_back(std::move(folded));
        }
        return all;
    }();
    const std::string id = withoutCatalyst(bundleID);
    const std::string folded = foldedName(name);
    // `foldedNames[i]` belongs to `table()[i]`, so the two must keep the same order. Each row is
    // tested by identifier and by name before the next, so an earlier row's name match beats a
    // later row's identifier match.
    for (std::size_t i = 0; i < table().size(); ++i) {
        const std::vector<std::string>& names = foldedNames[i];
        if (matchesIdentifier(table()[i], id) ||
            (!folded.empty() && std::find(names.begin(), names.end(), folded) != names.end())) {
            return table()[i];
        }
    }
    return std::nullopt;
}

std::optional<Pair> pair(std::string_view host) {
    std::optional<std::string> normalized = Hosts::normalize(host);
    if (!normalized) {
        return std::nullopt;
    }
    std::string_view query = *normalized;
    if (query.starts_with("www.")) {
        query.remove_prefix(4);
    }
    const Pair* best = nullptr;
    std::size_t bestLength = 0;
    for (const Pair& candidate : table()) {
        for (const std::string& own : candidate.hosts) {
            const bool covers = AppUtility::detail::isHostOrSubdomain(query, own);
            const std::size_t length = AppUtility::detail::characterCount(own);
            // Strictly greater keeps the earlier pair on equal lengths. For "music.example.com", a
            // pair listing that host (17 characters) beats one listing "example.com" (11),
            // whichever comes first.
            if (covers && (best == nullptr || length > bestLength)) {
                best = &candidate;
                bestLength = length;
            }
        }
    }
    return best ? std::optional<Pair>(*best) : std::nullopt;
}

}  // namespace kestrova::Companions

std::size_t std::hash<kestrova::Companions::Pair>::operator()(
    const kestrova::Companions::Pair& pair) const noexcept {
    std::size_t seed = 0;
    auto feed = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    for (const auto* list : {&pair.names, &pair.bundleIDs, &pair.hosts}) {
        // Feeding each list's size marks where it ends, so moving an element from the end of one
        // list to the start of the next changes the sequence that is hashed.
        feed(list->size());
        for (const std::string& element : *list) {
            feed(std::hash<std::string>{}(element));
        }
    }
    return seed;
}

/*
 * Answers questions about a configuration by walking its targets in order and returning a copy of
 * the one found, so results stay valid when the configuration changes. Identifier, kind and
 * application lookups stop at the first match, while the host lookup scores every target before
 * choosing. The Anchor check combines the profile's state at a given time with its scope and its
 * list of kinds.
 */
#include "core/model/ConfigLookup.h"

#include <algorithm>
#include <string>

#include "foundation/Unicode.h"
#include "core/model/AppUtility.h"

namespace kestrova::ConfigLookup {

namespace {

bool listed(const std::vector<TargetKind>& kinds, const TargetKind& kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

std::optional<Target> target(const Config& config, const Uuid& id) {
    for (const Target& candidate : config.targets) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<Target> target(const Config& config, const TargetKind& kind) {
    for (const Target& candidate : config.targets) {
        if (listed(candidate.kinds(), kind)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<Target> targetForHost(const Config& config, std::string_view host) {
    std::string query = Unicode::lowercased(host);
    if (query.starts_with("www.")) {
        query.erase(0, 4);
    }
    const Target* best = nullptr;
    std::size_t bestScore = 0;
    for (const Target& candidate : config.targets) {
        // A target's score is the length of its longest matching host, taken over its own kind and
        // its further ones.
        std::size_t score = 0;
        bool matched = false;
        auto consider = [&](const TargetKind& kind) {
            if (kind.isHost() && AppUtility::detail::isHostOrSubdomain(query, kind.text())) {
                matched = true;
                score = std::max(score, AppUtility::detail::characterCount(kind.text()));
            }
        };
        consider(candidate.kind);
        if (candidate.also) {
            std::for_each(candidate.also->begin(), candidate.also->end(), consider);
        }
        // `matched` is kept apart from the score, so a target without a covering host is never
        // chosen. Strictly greater leaves ties with the earlier target: for "a.example.com", a
        // target storing "example.com" (11) loses to a later one storing "a.example.com" (13).
        if (matched && (best == nullptr || score > bestScore)) {
            best = &candidate;
            bestScore = score;
        }
    }
    return best ? std::optional<Target>(*best) : std::nullopt;
}

std::optional<Target> targetForBundleID(const Config& config, std::string_view bundleID) {
    for (const Target& candidate : config.targets) {
        // The text is compared as it stands, with no folding of case or prefix, unlike
        // `Companions::pair`.
        if (candidate.kind.isMacApp() && candidate.kind.text() == bundleID) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool hasAnyHost(const Config& config) {
    const bool targetHost = std::any_of(config.targets.begin(), config.targets.end(),
                                        [](const Target& t) { return !t.hosts().empty(); });
    // The Anchor's list counts whatever its scope is and whether or not it is down.
    const bool anchorHost = std::any_of(config.anchor.kinds.begin(), config.anchor.kinds.end(),
                                        [](const TargetKind& kind) { return kind.isHost(); });
    return targetHost || anchorHost;
}

bool isAnchored(const Config& config, const Target& target, Date at) {
    const AnchorProfile& anchor = config.anchor;
    if (!anchor.holds(at)) {
        return false;
    }
    const std::vector<TargetKind> kinds = target.kinds();
    // One kind is enough to hold the whole target. With kinds A and B and only A on the list, the
    // target is held under `chosen` because of A, and under the other scope because of B. Under
    // that other scope a target escapes only when all its kinds are listed.
    if (anchor.scope == AnchorProfile::Scope::chosen) {
        return std::any_of(kinds.begin(), kinds.end(),
                           [&](const TargetKind& kind) { return listed(anchor.kinds, kind); });
    }
    return std::any_of(kinds.begin(), kinds.end(),
                       [&](const TargetKind& kind) { return !listed(anchor.kinds, kind); });
}

}  // namespace kestrova::ConfigLookup

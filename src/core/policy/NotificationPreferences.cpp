/*
 * Reads and writes the list of muted kinds, with the older digest switch as the fallback.
 */
#include "core/policy/NotificationPreferences.h"

#include <algorithm>

#include "ports/DefaultsStore.h"

namespace kestrova::NotificationPreferences {

NotificationKindSet muted(const DefaultsStore& store) {
    return muted(store.stringList(mutedKey), store.boolean(legacyDigestKey));
}

NotificationKindSet muted(const std::optional<std::vector<std::string>>& stored,
                          std::optional<bool> legacyDigest) {
    NotificationKindSet kinds;
    if (stored) {
        for (const std::string& raw : *stored) {
            if (auto kind = NotificationKinds::fromRawValue(raw))
                kinds.insert(*kind);
        }
    } else if (legacyDigest == false) {
        // An absent switch does not equal false, so with neither key stored nothing is muted.
        kinds.insert(NotificationKind::weeklyDigest);
    }
    return kinds;
}

void set(DefaultsStore& store, NotificationKind kind, bool on) {
    // Starting from the effective set carries an old digest mute into the first list written.
    // Stored names that match no kind are dropped by the rewrite.
    NotificationKindSet kinds = muted(store);
    if (on) {
        kinds.erase(kind);
    } else {
        kinds.insert(kind);
    }
    std::vector<std::string> raw;
    for (NotificationKind each : kinds)
        raw.emplace_back(NotificationKinds::rawValue(each));
    // Sorting by name keeps the stored order independent of the enum's order.
    std::ranges::sort(raw);
    store.set(mutedKey, raw);
    if (kind == NotificationKind::weeklyDigest)
        store.set(legacyDigestKey, on);
}

}  // namespace kestrova::NotificationPreferences

/*
 * Ends the starting period and old undo records, with the same two tests behind the check and the
 * change so that both agree at a given moment.
 */
#include "core/policy/Forgiveness.h"

#include <algorithm>

namespace kestrova::Forgiveness {

namespace {

bool trialOver(const Config& config, Date now) {
    return config.isInTrial && config.trialEndsAt && now >= *config.trialEndsAt;
}

// The end is inclusive: a record saved at second 1000 is over from 1900 on, the moment nextExpiry
// gives for it.
bool undoOver(const Target& target, Date now) {
    return target.undo && target.undo->savedAt.adding(undoLifetime) <= now;
}

}  // namespace

bool expires(const Config& config, Date now) {
    return trialOver(config, now) ||
           std::ranges::any_of(config.targets,
                               [now](const Target& target) { return undoOver(target, now); });
}

std::optional<Date> nextExpiry(const Config& config) {
    std::optional<Date> first;
    const auto take = [&first](Date at) {
        if (!first || at < *first) {
            first = at;
        }
    };
    if (config.isInTrial && config.trialEndsAt) {
        take(*config.trialEndsAt);
    }
    for (const Target& target : config.targets) {
        if (target.undo) {
            take(target.undo->savedAt.adding(undoLifetime));
        }
    }
    return first;
}

bool expire(Config& config, Date now) {
    bool changed = false;
    if (trialOver(config, now)) {
        // The flag is cleared and `trialEndsAt` stays; trialOver needs both, so a second call at
        // the same `now` changes nothing.
        config.isInTrial = false;
        changed = true;
    }
    for (Target& target : config.targets) {
        if (undoOver(target, now)) {
            target.undo.reset();
            changed = true;
        }
    }
    return changed;
}

}  // namespace kestrova::Forgiveness

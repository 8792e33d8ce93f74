#include "core/store/StateCache.h"

namespace kestrova {

namespace {

void floorMoment(Date& date) {
    date = date.wholeSeconds();
}

void floorMoment(std::optional<Date>& date) {
    if (date)
        floorMoment(*date);
}

// The document as a decode of its stored text gives it back: the text keeps every
// moment to the whole second and nothing else is lost. A new moment in the document's
// JSON forms belongs here too.
void keepWholeSeconds(SharedState& state) {
    Config& config = state.config;
    floorMoment(config.trialStartedAt);
    floorMoment(config.trialEndsAt);
    floorMoment(config.anchor.anchoredAt);
    floorMoment(config.anchor.until);
    for (Target& target : config.targets) {
        floorMoment(target.addedAt);
        if (target.undo)
            floorMoment(target.undo->savedAt);
    }
    for (PendingChange& change : state.pending) {
        floorMoment(change.createdAt);
        floorMoment(change.effectiveAt);
    }
    RuntimeState& runtime = state.runtime;
    for (auto& [key, moment] : runtime.warnedAt)
        floorMoment(moment);
    if (runtime.clock)
        floorMoment(runtime.clock->wall);
    if (runtime.zone)
        floorMoment(runtime.zone->movedAt);
    floorMoment(runtime.lastReconcile);
    floorMoment(runtime.lastRegistration);
    floorMoment(runtime.recordedThrough);
}

}  // namespace

std::shared_ptr<const SharedState> StateCache::load() {
    // Read before loading: a write that lands during the load moves the version
    // past this reading, so the next call decodes again and misses nothing.
    const auto version = store_.defaults().contentVersion();
    if (!version || !state_ || version != version_) {
        state_ = std::make_shared<const SharedState>(store_.load(scratch_));
        version_ = version;
        ++decodes_;
    }
    return state_;
}

bool StateCache::save(const SharedState& state) {
    const auto before = store_.defaults().contentVersion();
    SharedStore::SaveResult result = store_.saveReporting(state);
    const auto after = store_.defaults().contentVersion();
    // A log line of the save, or another writer, moves the version further: decode then.
    if (result.stored && before && after && state_ && version_ == before &&
        *after == *before + 1) {
        auto stored = std::make_shared<SharedState>(std::move(result.state));
        keepWholeSeconds(*stored);
        state_ = std::move(stored);
        version_ = after;
    }
    return result.stored;
}

bool StateCache::writeBeside(const std::function<bool()>& write) {
    const auto before = store_.defaults().contentVersion();
    const bool stored = write();
    const auto after = store_.defaults().contentVersion();
    // Exactly one step from the version the cache holds: only this write happened.
    if (before && after && version_ == before && *after == *before + 1) {
        version_ = after;
    }
    return stored;
}

}  // namespace kestrova

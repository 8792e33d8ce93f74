#include "core/store/StateCache.h"

namespace kestrova {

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

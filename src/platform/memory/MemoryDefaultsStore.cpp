/*
 * Keeps defaults in a map guarded by one mutex, with a counter that serves as the content version.
 * Changes go through set(), remove() or update(), and these raise the counter while still holding
 * the lock, so a reader never sees a new value with an old version.
 */
#include "platform/memory/MemoryDefaultsStore.h"

namespace kestrova {

std::optional<DefaultsValue> MemoryDefaultsStore::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

bool MemoryDefaultsStore::set(std::string_view key, const DefaultsValue& value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), value);
    ++writes_;
    return true;
}

bool MemoryDefaultsStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (const auto found = values_.find(key); found != values_.end())
        values_.erase(found);
    // Counted even when the key was absent, so the version can rise without a change in content.
    ++writes_;
    return true;
}

bool MemoryDefaultsStore::update(std::string_view key, const Change& change) {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    std::optional<DefaultsValue> current;
    if (found != values_.end())
        current = found->second;
    // The callback gets a copy, or nullopt for an absent key, and its result decides: a value is
    // stored, nullopt erases the key. The lock spans both steps, so no other write can come
    // between and found stays valid.
    auto next = change(std::move(current));
    if (next) {
        values_.insert_or_assign(std::string(key), std::move(*next));
    } else if (found != values_.end()) {
        values_.erase(found);
    }
    ++writes_;
    return true;
}

std::optional<std::int64_t> MemoryDefaultsStore::contentVersion() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace kestrova

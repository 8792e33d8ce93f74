#pragma once

#include <map>
#include <mutex>
#include <string>

#include "ports/DefaultsStore.h"

namespace kestrova {

// A store held in memory; usable from several threads.
class MemoryDefaultsStore final : public DefaultsStore {
public:
    std::optional<DefaultsValue> value(std::string_view key) const override;
    bool set(std::string_view key, const DefaultsValue& value) override;
    bool remove(std::string_view key) override;
    // `change` runs under the store's lock: it must not use the store.
    bool update(std::string_view key, const Change& change) override;
    // Counts the writes.
    std::optional<std::int64_t> contentVersion() const override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue, std::less<>> values_;
    std::int64_t writes_ = 0;
};

}  // namespace kestrova

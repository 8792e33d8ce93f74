/*
 * Writes and removes values in the cloud store, asking it to synchronise only after it has
 * accepted the change, and recognises account changes by their reason code.
 */
#include "core/link/AnchorCloud.h"

namespace kestrova::AnchorCloud {

bool writeText(CloudKeyValueStore& store, std::string_view key, const std::string& json) {
    if (!store.set(key, Bytes(json.begin(), json.end())))
        return false;
    store.synchronize();
    return true;
}

bool remove(CloudKeyValueStore& store, std::string_view key) {
    if (!store.remove(key))
        return false;
    store.synchronize();
    return true;
}

bool isAccountChange(const CloudChange& change) {
    return change.reason == static_cast<std::int64_t>(CloudChangeReason::accountChange);
}

}  // namespace kestrova::AnchorCloud

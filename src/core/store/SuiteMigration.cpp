/*
 * Copies a fixed list of keys from one defaults store to another; the state document is among
 * them, so once copied it makes a later run stop at the first check.
 */
#include "core/store/SuiteMigration.h"

#include <array>
#include <string_view>

#include "core/store/SharedStore.h"

namespace kestrova::SuiteMigration {

namespace {

constexpr std::array<std::string_view, 4> carriedKeys{
    SharedStore::stateKey, "kestrova.log.v1", "kestrova.mac.usage.v1", "kestrova.mac.onboarded"};

}  // namespace

bool run(DefaultsStore& suite, const DefaultsStore& standard) {
    if (suite.data(SharedStore::stateKey) || !standard.data(SharedStore::stateKey)) {
        return false;
    }
    for (std::string_view key : carriedKeys) {
        // A key absent from `standard` is skipped, leaving the suite's own value.
        if (auto value = standard.value(key)) {
            suite.set(key, *value);
        }
    }
    suite.set(SharedStore::migratedKey, true);
    return true;
}

}  // namespace kestrova::SuiteMigration

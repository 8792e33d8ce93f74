/*
 * Adapts the application catalogue to the name function heldName() calls; that function holds a
 * reference, so info must outlive it.
 */
#include "app/views/list/KindLookups.h"

#include "app/catalogue/AppInfo.h"

namespace kestrova::app {

HeldListRows::InstalledName installedName(AppInfo& info) {
    return [&info](const std::string& bundleID) -> std::optional<std::string> {
        const auto entry = info.lookup(bundleID);
        return entry ? std::optional<std::string>(entry->name) : std::nullopt;
    };
}

}  // namespace kestrova::app

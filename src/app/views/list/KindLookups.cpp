#include "app/views/list/KindLookups.h"

#include "app/catalogue/AppInfo.h"

namespace kestrova::app {

AppLookup tileLookup(AppInfo& info) {
    return [&info](const QString& appId) -> std::optional<AppFace> {
        const auto entry = info.lookup(appId.toStdString());
        if (!entry) {
            return std::nullopt;
        }
        return AppFace{QString::fromStdString(entry->name),
                           QString::fromStdString(entry->icon.value_or(""))};
    };
}

HeldListRows::InstalledName installedName(AppInfo& info) {
    return [&info](const std::string& bundleID) -> std::optional<std::string> {
        const auto entry = info.lookup(bundleID);
        return entry ? std::optional<std::string>(entry->name) : std::nullopt;
    };
}

}  // namespace kestrova::app

/*
 * Wraps the catalogue in a callable that looks an application up afresh each time; it holds info
 * by reference, so info must outlive it.
 */
#include "app/views/sheetkit/TileLookup.h"

#include "app/catalogue/AppInfo.h"

namespace kestrova::app {

AppLookup tileLookup(AppInfo& info) {
    return [&info](const QString& appId) -> std::optional<AppFace> {
        const auto entry = info.lookup(appId.toStdString());
        if (!entry) {
            return std::nullopt;
        }
        // A missing icon becomes an empty string.
        return AppFace{QString::fromStdString(entry->name),
                       QString::fromStdString(entry->icon.value_or(""))};
    };
}

}  // namespace kestrova::app

#pragma once

#include <map>
#include <optional>
#include <string>

#include "ports/AppCatalogue.h"

namespace kestrova::app {

// Name and icon of an application by id, for rows, logs and the shield card. Each
// answer is kept for the life of the object, a miss as well: the enforcer asks every
// second, and a read of every desktop entry is far too slow for that.
class AppInfo {
public:
    struct Entry {
        std::string name;
        std::optional<std::string> icon;  // an icon-theme name or a file path
        std::string unseen = {};          // as CatalogueEntry::unseen

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit AppInfo(AppCatalogue& catalogue);

    // None when the system knows no application with this id.
    std::optional<Entry> lookup(const std::string& bundleID);

private:
    AppCatalogue& catalogue_;
    std::map<std::string, std::optional<Entry>, std::less<>> cache_;
};

}  // namespace kestrova::app

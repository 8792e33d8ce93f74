#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// One installed application as the desktop describes it.
struct CatalogueEntry {
    std::string id;    // its desktop-entry id: "org.mozilla.firefox"
    std::string name;  // in the user's language when the entry has it
    std::string path;  // the entry's file
    std::string icon;  // an icon-theme name or a file path; "" without one
    std::vector<std::string> exec;  // its command as arguments, field codes dropped
    // Why Kestrova cannot tell this application's processes from other programs'; ""
    // when it can.
    std::string unseen = {};

    friend bool operator==(const CatalogueEntry&, const CatalogueEntry&) = default;
};

// Every application the system knows, from one read of the entries.
struct KnownApplications {
    std::vector<CatalogueEntry> listed;    // what applications() gives, in its order
    std::vector<CatalogueEntry> unlisted;  // the others application(id) finds
};

// The installed applications. Reading them may take a while (files), so screens ask
// from a pool thread: calls are safe from any thread.
class AppCatalogue {
public:
    virtual ~AppCatalogue() = default;

    // Every application the desktop's menus offer, ids unique, a fresh read each call.
    virtual std::vector<CatalogueEntry> applications() = 0;
    // The application with this id, listed in menus or not; none when the system
    // knows none (an entry marked deleted included).
    virtual std::optional<CatalogueEntry> application(std::string_view id) = 0;
    // What applications() and application(id) together answer, for every id at once.
    virtual KnownApplications known() = 0;
};

}  // namespace kestrova

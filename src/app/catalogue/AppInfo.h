#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ports/AppCatalogue.h"

namespace kestrova::app {

// Name and icon of an application by id, for rows, logs and the shield card, from one
// read of the whole catalogue on a pool thread: the enforcer and the lists ask on the
// main thread, and a read of every desktop entry is far too slow for that.
class AppInfo {
public:
    struct Entry {
        std::string name;
        std::optional<std::string> icon;  // an icon-theme name or a file path
        std::string unseen = {};          // as CatalogueEntry::unseen

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit AppInfo(AppCatalogue& catalogue);
    // Waits for a read still running: it uses the catalogue.
    ~AppInfo();
    AppInfo(const AppInfo&) = delete;
    AppInfo& operator=(const AppInfo&) = delete;

    // Reads the catalogue again on a pool thread, for a start or a change of the
    // application folders; until it is done the answers are the last read's. Asked
    // during a read, one more read follows it, as that one may have missed the change.
    void refresh();
    // None when the last read found no application with this id. Asked before any read
    // is done, it waits for the first one (starting it on the pool when none runs).
    std::optional<Entry> lookup(const std::string& bundleID);
    // Every application the last read found, waiting for the first read as lookup() does.
    std::shared_ptr<const KnownApplications> known();

private:
    struct Reads;
    struct Found;

    std::shared_ptr<const Found> found();
    static void read(const std::shared_ptr<Reads>& reads);

    std::shared_ptr<Reads> reads_;
};

}  // namespace kestrova::app

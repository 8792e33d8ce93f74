#pragma once

#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ports/AppCatalogue.h"

namespace kestrova::app {

// Name and icon of an application by id, for rows, logs and the shield card, from one
// read of the whole catalogue on a thread of its own: the enforcer and the lists ask on the
// main thread, and a read of every desktop entry is far too slow for that, or never ends
// when an entry lies on a mount that never answers. The main thread asks and gets what
// has landed, never waiting; landed() follows each read.
class AppInfo : public QObject {
    Q_OBJECT
public:
    struct Entry {
        std::string name;
        std::optional<std::string> icon;  // an icon-theme name or a file path
        std::string unseen = {};          // as CatalogueEntry::unseen

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Shares the catalogue with its reads: going, it leaves a read still running (one held
    // by a mount that never answers) to end on its own, and quitting waits for none.
    explicit AppInfo(std::shared_ptr<AppCatalogue> catalogue);
    // Borrows the catalogue: going, it waits for a read still running, which uses it.
    explicit AppInfo(AppCatalogue& catalogue);
    ~AppInfo() override;
    AppInfo(const AppInfo&) = delete;
    AppInfo& operator=(const AppInfo&) = delete;

    // Reads the catalogue again on a thread of its own, for a start or a change of the
    // application folders; until it is done the answers are the last read's. Asked
    // during a read, one more read follows it, as that one may have missed the change.
    void refresh();
    // Whether a read has landed; until then nothing is known of any application.
    bool ready();
    // None when the last read found no application with this id, or while none has landed
    // (asked then, a read is started when none runs).
    std::optional<Entry> lookup(const std::string& bundleID);
    // Every application the last read found; none while no read has landed, as lookup().
    std::shared_ptr<const KnownApplications> known();
    // Waits until no read runs; for tests and the previews' samples.
    void settle();

signals:
    // A read has landed, on the thread this lives on: ask again.
    void landed();

private:
    struct Reads;
    struct Found;

    std::shared_ptr<const Found> found();
    void read();

    std::shared_ptr<Reads> reads_;
};

}  // namespace kestrova::app

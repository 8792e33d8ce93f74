#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ports/AppCatalogue.h"
#include "platform/linux/DesktopEntry.h"

namespace kestrova {

// Installed applications from XDG desktop entries: an id in an earlier folder
// hides the same id later, but the user's own entry never hides or replaces a system
// one (readDesktopEntries); menus offer what is neither NoDisplay nor Hidden and
// whose TryExec program exists. Each read is bounded: a folder or entry on a mount that
// never answers is left out after a few seconds, and what the last read found there stands
// in for it.
class XdgAppCatalogue final : public AppCatalogue {
public:
    // `locale`: POSIX-style ("de_DE") for the entries' translated names.
    XdgAppCatalogue(std::vector<std::filesystem::path> folders, std::string locale);
    // The user's folders, with the Flatpak and Snap export folders a session may not
    // have put in $XDG_DATA_DIRS, and the locale from the environment.
    static XdgAppCatalogue fromSystem();

    std::vector<CatalogueEntry> applications() override;
    std::optional<CatalogueEntry> application(std::string_view id) override;
    KnownApplications known() override;

    // applicationFolders() followed by the Flatpak and Snap exports not among them.
    static std::vector<std::filesystem::path> systemFolders();
    // Whether a TryExec value names a program that exists ("" always does).
    static bool tryExecFound(const std::string& tryExec);

private:
    // What was read last, behind its lock: one read at a time, each taking up the last.
    struct LastRead {
        std::mutex mutex;
        std::vector<DesktopEntry> entries;
    };

    std::vector<DesktopEntry> read();
    static CatalogueEntry describe(const DesktopEntry& entry);
    // Whether application(id) answers for the entry holding the id: a deleted one hides it.
    static bool isApplication(const DesktopEntry& entry);

    std::vector<std::filesystem::path> folders_;
    std::string locale_;
    std::unique_ptr<LastRead> last_ = std::make_unique<LastRead>();
};

}  // namespace kestrova

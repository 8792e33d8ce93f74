/*
 * Answers which applications are installed by reading desktop entries from a list of folders. Each
 * query starts with a fresh read(), which takes the lock and hands over the entries of the
 * previous read, then filters the result and converts it with describe(). Listing, looking up one
 * id and sorting into listed and unlisted differ only in the filter they apply.
 */
#include "platform/linux/XdgAppCatalogue.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/linux/AppIdentifier.h"
#include "platform/linux/SearchFolders.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

bool executable(const fs::path& path) {
    std::error_code error;
    // Folders usually carry the execute permission too, so access() alone would accept them.
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The locale names are looked up by: LC_ALL, LC_MESSAGES, LANG.
std::string environmentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable set to an empty value counts as unset and the next one is tried.
        if (const char* value = std::getenv(name); value && *value)
            return value;
    }
    return "";
}

}  // namespace

XdgAppCatalogue::XdgAppCatalogue(std::vector<fs::path> folders, std::string locale)
    : folders_(std::move(folders)), locale_(std::move(locale)) {}

XdgAppCatalogue XdgAppCatalogue::fromSystem() {
    return XdgAppCatalogue(systemFolders(), environmentLocale());
}

std::vector<fs::path> XdgAppCatalogue::systemFolders() {
    auto folders = applicationFolders();
    std::vector<fs::path> exports{"/var/lib/flatpak/exports/share/applications",
                                  "/var/lib/snapd/desktop/applications"};
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The user's own Flatpak folder goes ahead of the system-wide exports, as earlier folders take
    // precedence. The default under HOME is used only when XDG_DATA_HOME is unset or not absolute.
    if (dataHome && *dataHome == '/')
        exports.insert(exports.begin(), fs::path(dataHome) / "flatpak/exports/share/applications");
    else if (home && *home == '/')
        exports.insert(exports.begin(), fs::path(home) / ".local/share/flatpak/exports/share/applications");
    for (auto& folder : exports) {
        // A folder already in the list keeps its earlier place and is not added again, so its
        // precedence does not change.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    return folders;
}

bool XdgAppCatalogue::tryExecFound(const std::string& tryExec) {
    if (tryExec.empty())
        return true;
    // A value with a slash is taken as a path and checked as it stands; a bare name such as
    // "firefox" is looked for in each program folder.
    if (tryExec.find('/') != std::string::npos)
        return executable(tryExec);
    return std::ranges::any_of(programFolders(),
                               [&tryExec](const fs::path& folder) { return executable(folder / tryExec); });
}

// An entry without a name is shown under its id, and the last field is empty when there is no
// reason to give.
CatalogueEntry XdgAppCatalogue::describe(const DesktopEntry& entry) {
    return CatalogueEntry{entry.id,
                          entry.name.empty() ? entry.id : entry.name,
                          entry.path.string(),
                          entry.icon,
                          DesktopEntry::execArguments(entry.exec),
                          AppIdentifier::unseenReason(entry).value_or("")};
}

std::vector<DesktopEntry> XdgAppCatalogue::read() {
    // Held for the whole read, because last_->entries is passed along to be used by it. The
    // callers work on the returned vector after the lock is released.
    std::lock_guard lock(last_->mutex);
    // The call needs somewhere to put the folders it left out; they are not passed on.
    std::vector<fs::path> leftOut;
    return readDesktopEntries(folders_, locale_, leftOut, &last_->entries);
}

std::vector<CatalogueEntry> XdgAppCatalogue::applications() {
    std::vector<CatalogueEntry> found;
    for (const auto& entry : read()) {
        if (entry.shown() && tryExecFound(entry.tryExec))
            found.push_back(describe(entry));
    }
    return found;
}

std::optional<CatalogueEntry> XdgAppCatalogue::application(std::string_view id) {
    for (const auto& entry : read()) {
        if (entry.id == id) {
            // The first entry with the id settles the answer: if it is hidden or of another type,
            // the search ends with none.
            if (!isApplication(entry))
                return std::nullopt;
            return describe(entry);
        }
    }
    return std::nullopt;
}

KnownApplications XdgAppCatalogue::known() {
    KnownApplications found;
    // Both lists come from one read, so they describe the same moment.
    for (const auto& entry : read()) {
        if (!isApplication(entry))
            continue;
        // An application that is not shown, or whose TryExec program is missing, is kept as
        // unlisted rather than dropped.
        auto& list = entry.shown() && tryExecFound(entry.tryExec) ? found.listed : found.unlisted;
        list.push_back(describe(entry));
    }
    return found;
}

bool XdgAppCatalogue::isApplication(const DesktopEntry& entry) {
    return !entry.hidden && entry.type == "Application";
}

}  // namespace kestrova

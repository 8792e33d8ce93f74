/*
 * Turns a colon-separated environment variable into an ordered list of absolute folders without
 * repeats, then appends the fixed system folders it lacks. The environment is read afresh on each
 * call, and no folder is checked to exist.
 */
#include "platform/linux/SearchFolders.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace kestrova {
namespace fs = std::filesystem;

namespace {

// The absolute folders of a colon-separated list, then each of `always` not among them.
std::vector<fs::path> foldersOf(const char* variable, std::string_view fallback,
                                std::initializer_list<std::string_view> always) {
    const char* value = std::getenv(variable);
    std::string_view list = value && *value ? value : fallback;
    std::vector<fs::path> folders;
    auto add = [&folders](std::string_view folder) {
        fs::path path = fs::path(folder).lexically_normal();
        // The root "/" has no file name either, but no relative part, so it stays as it is.
        if (!path.has_filename() && path.has_relative_path())
            path = path.parent_path();  // "/usr/share/" is "/usr/share"
        // Relative and empty entries are dropped here; of two equal folders the earlier keeps its
        // place.
        if (folder.starts_with('/') && std::ranges::find(folders, path) == folders.end())
            folders.push_back(std::move(path));
    };
    while (!list.empty()) {
        const auto colon = list.find(':');
        add(list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
    for (const auto folder : always)
        add(folder);
    return folders;
}

}  // namespace

std::vector<fs::path> programFolders() {
    // With PATH "/opt/bin:/usr/bin/:bin" this gives /opt/bin, /usr/bin and then the other five
    // fixed folders.
    return foldersOf("PATH", "", {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"});
}

std::vector<fs::path> dataFolders() {
    return foldersOf("XDG_DATA_DIRS", "/usr/local/share:/usr/share", {"/usr/local/share", "/usr/share"});
}

}  // namespace kestrova

#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrova {

// Says when the entries of the application folders may have changed (inotify): one
// written, renamed or removed anywhere under them, a folder made or taken away. A
// folder not there yet is watched through the nearest folder above it, so the user's
// own folder made by a first install counts too.
class ApplicationFolderWatch {
public:
    // Folders under them in `passedBy` (one that did not answer a read) are neither
    // watched nor looked into.
    explicit ApplicationFolderWatch(std::vector<std::filesystem::path> folders,
                                    std::vector<std::filesystem::path> passedBy = {});
    ~ApplicationFolderWatch();
    ApplicationFolderWatch(const ApplicationFolderWatch&) = delete;
    ApplicationFolderWatch& operator=(const ApplicationFolderWatch&) = delete;

    // Readable when something may have changed; -1 when the kernel gave no inotify.
    int descriptor() const { return inotify_; }
    // Whether anything changed since last asked; never blocks. The watches then follow
    // the folders as they now are.
    bool changed();

private:
    // What a watch stands for: a folder of entries, where every change counts, or the
    // folder above missing ones, where only those being made count.
    struct Watched {
        bool entries = false;
        std::set<std::string, std::less<>> awaited;
    };

    void watch();
    void watchEntries(const std::filesystem::path& folder);
    void watchAwaited(const std::filesystem::path& folder);
    // `awaited`: "" for a folder of entries.
    void add(const std::filesystem::path& folder, const std::string& awaited);

    std::vector<std::filesystem::path> folders_;
    std::vector<std::filesystem::path> passedBy_;
    int inotify_ = -1;
    std::map<int, Watched> watches_;
};

}  // namespace kestrova

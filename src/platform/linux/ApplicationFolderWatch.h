#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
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
    // Whether anything changed since last asked. The watches then follow the folders as
    // they now are: the walk over them is a thread's of its own, waited for up to
    // kWalkBound, as a folder under them may lie on a mount that stopped answering.
    bool changed();

    static constexpr std::chrono::seconds kWalkBound{2};

private:
    // What a watch stands for: a folder of entries, where every change counts, or the
    // folder above missing ones, where only those being made count.
    struct Watched {
        bool entries = false;
        std::set<std::string, std::less<>> awaited;
    };
    using Watches = std::map<int, Watched>;
    struct Shared;

    void rewalk();
    static Watches walk(const Shared& shared);
    static void watchEntries(const Shared& shared, const std::filesystem::path& folder, Watches& watches);
    static void watchAwaited(const Shared& shared, const std::filesystem::path& folder, Watches& watches);
    // `awaited`: "" for a folder of entries.
    static void add(const Shared& shared, const std::filesystem::path& folder, const std::string& awaited,
                    Watches& watches);

    // Shared with a walk under way, which may outlive the watch.
    std::shared_ptr<Shared> shared_;
    int inotify_ = -1;
};

}  // namespace kestrova

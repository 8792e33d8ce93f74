#include "platform/linux/ApplicationFolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace kestrova {
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR;
// Entries may sit in subfolders ("kde4/"); a user's deep tree gets no more than this.
constexpr std::size_t kMostWatches = 512;

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

}  // namespace

ApplicationFolderWatch::ApplicationFolderWatch(std::vector<fs::path> folders, std::vector<fs::path> passedBy)
    : folders_(std::move(folders)), passedBy_(std::move(passedBy)), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    watch();
}

ApplicationFolderWatch::~ApplicationFolderWatch() {
    if (inotify_ >= 0)
        ::close(inotify_);
}

void ApplicationFolderWatch::watch() {
    if (inotify_ < 0)
        return;
    auto before = std::exchange(watches_, {});
    for (const auto& folder : folders_) {
        if (isFolder(folder))
            watchEntries(folder);
        else
            watchAwaited(folder);
    }
    for (const auto& [descriptor, watched] : before) {
        if (!watches_.contains(descriptor))
            ::inotify_rm_watch(inotify_, descriptor);
    }
}

void ApplicationFolderWatch::watchEntries(const fs::path& folder) {
    add(folder, "");
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied,
                                          error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (watches_.size() >= kMostWatches)
            return;
        // Looking into it would hold this thread as it held the read.
        if (std::ranges::find(passedBy_, walk->path()) != passedBy_.end()) {
            walk.disable_recursion_pending();
            continue;
        }
        if (walk->is_directory(error))
            add(walk->path(), "");
    }
}

void ApplicationFolderWatch::watchAwaited(const fs::path& folder) {
    fs::path missing = folder;
    while (missing.has_parent_path() && missing.parent_path() != missing) {
        const fs::path above = missing.parent_path();
        if (isFolder(above)) {
            add(above, missing.filename().string());
            return;
        }
        missing = above;
    }
}

void ApplicationFolderWatch::add(const fs::path& folder, const std::string& awaited) {
    // One folder met twice has one watch: what it stands for adds up.
    const int descriptor = ::inotify_add_watch(inotify_, folder.c_str(), kChanges);
    if (descriptor < 0)
        return;
    Watched& watched = watches_[descriptor];
    if (awaited.empty())
        watched.entries = true;
    else
        watched.awaited.insert(awaited);
}

bool ApplicationFolderWatch::changed() {
    if (inotify_ < 0)
        return false;
    bool changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    ssize_t length = 0;
    while ((length = ::read(inotify_, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto watched = watches_.find(event->wd);
            if (event->mask & IN_Q_OVERFLOW) {
                changed = true;
            } else if (watched != watches_.end()) {
                const Watched& what = watched->second;
                changed = changed || what.entries ||
                          (event->len > 0 && what.awaited.contains(std::string_view(event->name)));
            }
        }
    }
    if (changed)
        watch();
    return changed;
}

}  // namespace kestrova

/*
 * Tells whether anything in the application folders changed since the last call, through inotify.
 * The constructor walks the folders and sets the watches; changed() drains the event queue and, on
 * a relevant event, calls rewalk() to bring the watches up to date. That walk runs on a detached
 * thread and is waited for only up to a bound, so a stuck folder can't hold the caller for good.
 * State used by both sides lives in Shared, with the mutex guarding the watches and the walk's
 * flags.
 */
#include "platform/linux/ApplicationFolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace kestrova {
namespace fs = std::filesystem;

namespace {

// IN_MOVED_TO catches a file written elsewhere and renamed into place, IN_CLOSE_WRITE one edited
// in place. IN_ONLYDIR makes adding a watch fail for anything but a folder.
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

// Owned jointly by the watch and a walking thread, so the descriptor stays open until the last of
// them lets go. The const members are read without the lock.
struct ApplicationFolderWatch::Shared {
    // IN_NONBLOCK lets the read loop in changed() end once the queue is empty.
    Shared(std::vector<fs::path> watched, std::vector<fs::path> passed)
        : folders(std::move(watched)), passedBy(std::move(passed)), inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~Shared() {
        if (inotify >= 0)
            ::close(inotify);
    }
    // A copy would close the same descriptor twice.
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    const std::vector<fs::path> folders;
    const std::vector<fs::path> passedBy;
    const int inotify;
    std::mutex mutex;
    std::condition_variable walked;
    Watches watches;       // guarded by mutex
    bool walking = false;  // guarded by mutex
    bool again = false;    // a change came while walking: guarded by mutex
};

// The first walk runs on the caller's thread and needs no lock, as no other thread knows Shared
// yet. If inotify couldn't start, no folder is walked and changed() answers false.
ApplicationFolderWatch::ApplicationFolderWatch(std::vector<fs::path> folders, std::vector<fs::path> passedBy)
    : shared_(std::make_shared<Shared>(std::move(folders), std::move(passedBy))), inotify_(shared_->inotify) {
    if (inotify_ >= 0)
        shared_->watches = walk(*shared_);
}

ApplicationFolderWatch::~ApplicationFolderWatch() = default;

// At most one walk runs at a time; a change during it sets `again`, and the walker goes round once
// more.
void ApplicationFolderWatch::rewalk() {
    std::unique_lock lock(shared_->mutex);
    if (shared_->walking) {
        shared_->again = true;
        return;
    }
    shared_->walking = true;
    try {
        std::thread([shared = shared_] {
            for (;;) {
                // Walks without the lock, so changed() can go on reading events meanwhile.
                auto fresh = walk(*shared);
                std::lock_guard held(shared->mutex);
                for (const auto& [descriptor, watched] : shared->watches) {
                    // inotify gives a folder already watched its old descriptor again, so one
                    // absent from the fresh walk belongs to a folder no longer wanted.
                    if (!fresh.contains(descriptor))
                        ::inotify_rm_watch(shared->inotify, descriptor);
                }
                shared->watches = std::move(fresh);
                // Testing `again` and clearing `walking` under one lock leaves no gap in which a
                // change could go unnoticed.
                if (!std::exchange(shared->again, false)) {
                    shared->walking = false;
                    shared->walked.notify_all();
                    return;
                }
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started: the old watches stay, and the next change may try again.
        shared_->walking = false;
        return;
    }
    // The lock is held from before the thread starts until this wait, so its notification can't be
    // missed. After the bound the walk carries on alone.
    shared_->walked.wait_for(lock, kWalkBound, [&] { return !shared_->walking; });
}

ApplicationFolderWatch::Watches ApplicationFolderWatch::walk(const Shared& shared) {
    Watches watches;
    for (const auto& folder : shared.folders) {
        if (isFolder(folder))
            watchEntries(shared, folder, watches);
        else
            watchAwaited(shared, folder, watches);
    }
    return watches;
}

void ApplicationFolderWatch::watchEntries(const Shared& shared, const fs::path& folder, Watches& watches) {
    add(shared, folder, "", watches);
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied,
                                          error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        // The count covers the folders walked before this one too.
        if (watches.size() >= kMostWatches)
            return;
        // Looking into it would hold the walk as it held the read.
        if (std::ranges::find(shared.passedBy, walk->path()) != shared.passedBy.end()) {
            walk.disable_recursion_pending();
            continue;
        }
        // A link to a folder is watched itself, but the iterator doesn't descend into it.
        if (walk->is_directory(error))
            add(shared, walk->path(), "", watches);
    }
}

// Watches the nearest existing folder above for the next missing part. If "/home/u/.local" exists
// but "share/applications" doesn't, it awaits "share"; once that appears, the next walk moves one
// level down.
void ApplicationFolderWatch::watchAwaited(const Shared& shared, const fs::path& folder, Watches& watches) {
    fs::path missing = folder;
    while (missing.has_parent_path() && missing.parent_path() != missing) {
        const fs::path above = missing.parent_path();
        if (isFolder(above)) {
            add(shared, above, missing.filename().string(), watches);
            return;
        }
        missing = above;
    }
}

void ApplicationFolderWatch::add(const Shared& shared, const fs::path& folder, const std::string& awaited,
                                 Watches& watches) {
    // One folder met twice has one watch: what it stands for adds up.
    const int descriptor = ::inotify_add_watch(shared.inotify, folder.c_str(), kChanges);
    if (descriptor < 0)
        return;
    Watched& watched = watches[descriptor];
    if (awaited.empty())
        watched.entries = true;
    else
        watched.awaited.insert(awaited);
}

bool ApplicationFolderWatch::changed() {
    if (inotify_ < 0)
        return false;
    bool changed = false;
    // Events are read in place through a cast, hence the alignment.
    alignas(inotify_event) std::array<char, 4096> buffer{};
    ssize_t length = 0;
    while ((length = ::read(inotify_, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // Each event is followed by a name of `len` bytes, so the step to the next one varies.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            std::lock_guard lock(shared_->mutex);
            const auto watched = shared_->watches.find(event->wd);
            if (event->mask & IN_Q_OVERFLOW) {
                // The queue overflowed and events were lost, so a change has to be assumed.
                changed = true;
            } else if (watched != shared_->watches.end()) {
                // In a folder holding entries any event counts; in one watched for a missing
                // child, only an event carrying that child's name.
                const Watched& what = watched->second;
                changed = changed || what.entries ||
                          (event->len > 0 && what.awaited.contains(std::string_view(event->name)));
            } else if (shared_->walking) {
                changed = true;  // a folder the walk under way has just watched
            }
        }
    }
    // rewalk() takes the mutex itself, so it is called after the loop's lock is released, and once
    // for the whole batch.
    if (changed)
        rewalk();
    return changed;
}

}  // namespace kestrova

/*
 * Admits a read by counting it on every mount its paths lie on, then runs the work with mutex_
 * released, so that a held read does not block the checks of others.
 */
#include "platform/linux/MountReads.h"

#include <algorithm>

namespace kestrova {

bool MountReads::read(const std::vector<std::string>& paths, const std::function<void()>& work) {
    // A set, so that two paths on one mount count once.
    std::set<std::string> mounts;
    {
        std::lock_guard lock(mutex_);
        for (const auto& path : paths)
            mounts.insert(points_.of(path));
        if (std::ranges::any_of(mounts, [&](const auto& mount) {
                const auto busy = busy_.find(mount);
                return busy != busy_.end() && busy->second >= kPerMount;
            }))
            return false;
        for (const auto& mount : mounts)
            ++busy_[mount];
    }
    // Gives the counts back even when work() throws.
    struct Leave {
        MountReads& reads;
        const std::set<std::string>& mounts;
        ~Leave() {
            std::lock_guard lock(reads.mutex_);
            for (const auto& mount : mounts) {
                if (--reads.busy_[mount] == 0)
                    reads.busy_.erase(mount);
            }
        }
    } leave{*this, mounts};
    work();
    return true;
}

}  // namespace kestrova

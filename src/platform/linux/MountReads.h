#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/MountPoints.h"

namespace kestrova {

// Reads of files counted by the mounts they lie on. A mount that stopped answering holds
// every read on it until the connection is cut; were they let in without bound, it would
// take every worker and leave reads elsewhere waiting for ever. So at most a few run on
// one mount at once (a healthy mount ends each in a moment, so only held ones pile up),
// and a read on a mount that has its few under way is not let in: it is asked again later.
// The workers' bound is many times this, kept for reads on other mounts. A read whose
// paths lie on several mounts counts on each, not knowing which one holds it.
class MountReads {
public:
    static constexpr int kPerMount = 4;

    // Runs `work` unless a mount one of `paths` lies on has its reads under way; false then.
    bool read(const std::vector<std::string>& paths, const std::function<void()>& work);

private:
    std::mutex mutex_;
    MountPoints points_;               // guarded by mutex_
    std::map<std::string, int> busy_;  // reads under way, by mount point
};

}  // namespace kestrova

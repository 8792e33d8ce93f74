#include "filter/RefusedPeers.h"

#include <unistd.h>

#include <algorithm>

#include "filter/PeerCheck.h"

namespace kestrova {

RefusedPeers::~RefusedPeers() {
    for (auto& [pid, entry] : entries_) {
        close(entry.pidfd);
    }
}

void RefusedPeers::remember(pid_t pid, int pidfd, const std::string& reason,
                            Clock::time_point now) {
    if (auto found = entries_.find(pid); found != entries_.end()) {
        forget(found);
    }
    if (entries_.size() >= capacity) {
        forget(std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.since < b.second.since;
        }));
    }
    entries_.emplace(pid, Entry{pidfd, now, reason});
}

std::optional<std::string> RefusedPeers::refused(pid_t pid, Clock::time_point now) {
    const auto found = entries_.find(pid);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    if (now - found->second.since >= memory || exited(found->second.pidfd)) {
        forget(found);
        return std::nullopt;
    }
    return found->second.reason;
}

void RefusedPeers::forget(std::map<pid_t, Entry>::iterator entry) {
    close(entry->second.pidfd);
    entries_.erase(entry);
}

}  // namespace kestrova

#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace kestrova {

// Programs the link refused a moment ago, each held by a pidfd: while that process lives its
// pid names no other, so its next connections are refused on its pid alone, without reading
// its executable again and without spending the listener's accepts. A program connecting in
// a loop then costs the daemon a lookup per connection, and the application's connection,
// waiting behind its crowd, is reached within moments. Each entry holds for a short while
// only (a process may exec something else), and the list is bounded.
class RefusedPeers {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t capacity = 64;
    static constexpr auto memory = std::chrono::seconds(2);

    RefusedPeers() = default;
    ~RefusedPeers();
    RefusedPeers(const RefusedPeers&) = delete;
    RefusedPeers& operator=(const RefusedPeers&) = delete;

    // Keeps `pidfd` (this takes it over) as a refusal of `pid` for `reason`.
    void remember(pid_t pid, int pidfd, const std::string& reason, Clock::time_point now);
    // Why `pid` was refused, while that refusal holds.
    std::optional<std::string> refused(pid_t pid, Clock::time_point now);
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        int pidfd = -1;
        Clock::time_point since;
        std::string reason;
    };
    void forget(std::map<pid_t, Entry>::iterator entry);

    std::map<pid_t, Entry> entries_;
};

}  // namespace kestrova

#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace kestrova {

// Lets through at most one line of a kind per interval and counts the rest, so a peer that
// connects in a loop costs the log a line every few seconds, not one per connection.
class LogThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // `kind` begins the line that counts what was held back, as in "refused a peer".
    LogThrottle(std::string kind, Clock::duration interval);

    // The line to write now, carrying the count held back before it; none while holding back.
    std::optional<std::string> pass(const std::string& line, Clock::time_point now);
    // Once the interval is over, the count of what was held back and nothing came after.
    std::optional<std::string> flush(Clock::time_point now);
    // When flush() will have something to say; none while nothing is held back.
    std::optional<Clock::time_point> due() const;

private:
    std::string kind_;
    Clock::duration interval_;
    std::optional<Clock::time_point> quietUntil_;
    std::size_t held_ = 0;
};

}  // namespace kestrova

/*
 * Limits log lines by time: pass() lets a line through and opens a quiet interval, and flush()
 * reports what that interval swallowed if no later line has carried the count.
 */
#include "filter/LogThrottle.h"

namespace kestrova {

LogThrottle::LogThrottle(std::string kind, Clock::duration interval)
    : kind_(std::move(kind)), interval_(interval) {}

std::optional<std::string> LogThrottle::pass(const std::string& line, Clock::time_point now) {
    if (quietUntil_ && now < *quietUntil_) {
        ++held_;
        return std::nullopt;
    }
    quietUntil_ = now + interval_;
    if (held_ == 0) {
        return line;
    }
    const std::size_t held = held_;
    held_ = 0;
    return line + " (" + std::to_string(held) + " more not logged)";
}

std::optional<std::string> LogThrottle::flush(Clock::time_point now) {
    // A count above zero means pass() has set quietUntil_, so it can be read here.
    if (held_ == 0 || now < *quietUntil_) {
        return std::nullopt;
    }
    const std::size_t held = held_;
    held_ = 0;
    // The count is itself a line, so it opens a new interval.
    quietUntil_ = now + interval_;
    return kind_ + ": " + std::to_string(held) + " more not logged";
}

std::optional<LogThrottle::Clock::time_point> LogThrottle::due() const {
    if (held_ == 0) {
        return std::nullopt;
    }
    return quietUntil_;
}

}  // namespace kestrova

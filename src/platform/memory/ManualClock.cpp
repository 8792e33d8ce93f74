/*
 * Holds a wall time, an uptime, a time zone and a locale that change only when a setter or
 * advance() is called. One mutex guards all four, so the clock can be moved from one thread while
 * others read it.
 */
#include "platform/memory/ManualClock.h"

#include <utility>

namespace kestrova {

ManualClock::ManualClock(Date now, double uptime, std::string zone, std::string locale)
    : now_(now), uptime_(uptime), zone_(std::move(zone)), locale_(std::move(locale)) {}

Date ManualClock::now() const {
    std::lock_guard lock(mutex_);
    // The copy to return is made before the lock is released.
    return now_;
}

double ManualClock::uptime() const {
    std::lock_guard lock(mutex_);
    return uptime_;
}

std::string ManualClock::timeZoneIdentifier() const {
    std::lock_guard lock(mutex_);
    return zone_;
}

std::string ManualClock::localeIdentifier() const {
    std::lock_guard lock(mutex_);
    return locale_;
}

void ManualClock::setNow(Date now) {
    // Only the wall time changes and uptime stays put, which imitates a user or a time service
    // setting the clock.
    std::lock_guard lock(mutex_);
    now_ = now;
}

void ManualClock::setUptime(double uptime) {
    std::lock_guard lock(mutex_);
    uptime_ = uptime;
}

void ManualClock::setTimeZoneIdentifier(std::string zone) {
    std::lock_guard lock(mutex_);
    zone_ = std::move(zone);
}

void ManualClock::setLocaleIdentifier(std::string locale) {
    std::lock_guard lock(mutex_);
    locale_ = std::move(locale);
}

void ManualClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    // Both values move under one lock: with an uptime of 10, advance(30) leaves 40 and a wall time
    // 30 seconds later.
    now_ = now_.adding(seconds);
    uptime_ += seconds;
}

}  // namespace kestrova

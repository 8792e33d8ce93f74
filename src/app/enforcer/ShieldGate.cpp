/*
 * Limits cards per target by the last admitted moment; a refused call leaves that moment alone, so
 * repeated attempts never extend the wait, and exactly 8 s is still refused.
 */
#include "app/enforcer/ShieldGate.h"

namespace kestrova::app {

bool ShieldGate::admit(const Uuid& target, Date now) {
    auto found = lastShield_.find(target);
    if (found != lastShield_.end() && now.secondsSince1970 - found->second.secondsSince1970 <= interval) {
        return false;
    }
    lastShield_[target] = now;
    return true;
}

std::optional<Date> ShieldGate::last(const Uuid& target) const {
    auto found = lastShield_.find(target);
    if (found == lastShield_.end()) return std::nullopt;
    return found->second;
}

}  // namespace kestrova::app

// The loosening-delay rule of Config: base hours scaled by the target's tier.

#include <algorithm>
#include <array>

#include "core/model/Config.h"
#include "core/model/Saturating.h"

namespace kestrova {

namespace {

constexpr std::array<double, 4> delayFactors{0.25, 1.0, 2.0, 4.0};

}  // namespace

std::int64_t Config::fullDelayHours(Utility level) const {
    const double hours = delayFactors[std::size_t(level.rawValue())] * double(loosenDelayHours);
    // std::round takes halves away from zero; the conversion saturates for huge bases.
    return std::max<std::int64_t>(1, Saturating::roundedInteger(hours));
}

std::int64_t Config::delayHours(const std::optional<Target>& target) const {
    if (target) {
        return delayHours(*target);
    }
    return isInTrial ? 1 : fullDelayHours(Utility::useful);
}

std::int64_t Config::delayHours(const Target& target) const {
    return isInTrial ? 1 : fullDelayHours(target.utilityLevel.value_or(Utility::useful));
}

double Config::longestDelay() const {
    std::int64_t hours = targets.empty() ? delayHours() : 0;
    for (const Target& target : targets) {
        hours = std::max(hours, delayHours(target));
    }
    return double(hours) * 3600.0;
}

}  // namespace kestrova

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "core/model/Config.h"
#include "core/model/RuntimeState.h"
#include "core/model/Target.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {

class Calendar;

// Internals of the policy, shared by its source files only.
namespace PolicyDetail {

// What one evaluation pass needs of the moment, worked out once for all targets.
struct Today {
    std::int64_t minute = 0;
    std::int64_t weekday = 1;
    std::string dayKey;
    bool anchorHolds = false;
    // Targets whose budget is marked spent on this day, sorted.
    std::vector<Uuid> exhausted;

    static Today of(const Config& config, const RuntimeState& runtime, Date now,
                    const Calendar& calendar);
    bool isExhausted(const Uuid& id) const;
};

// Whether a holding Anchor covers the target, by its scope and list.
bool anchorHolds(const AnchorProfile& anchor, const Target& target);

TargetStatus evaluate(const Target& target, const Config& config, const Today& today);

}  // namespace PolicyDetail

}  // namespace kestrova

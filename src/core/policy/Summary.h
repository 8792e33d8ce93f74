#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "core/model/Config.h"
#include "core/model/SharedState.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {

class Calendar;
class SystemClock;

namespace Policy {

// The whole configuration at one moment, as the tray icon, the widget, the status
// command and the home view show it. Names are display names in configuration order.
struct Summary {
    std::vector<std::string> openNames;  // open inside a window of their rule
    // Of the open target whose window ends first (ties: the earlier target):
    std::optional<Date> openUntil;
    std::optional<Date> openStart;
    bool openWarned = false;
    std::optional<std::int64_t> openBudgetMinutes;  // none: no budget
    std::optional<Date> openWarnedAt;
    std::vector<std::string> allDayNames;  // open, with a budget-only rule
    bool allDayWarned = false;
    // The earliest next opening among closed and exhausted targets:
    std::optional<Date> nextOpenAt;
    std::optional<Date> nextOpenUntil;
    std::vector<std::string> nextOpenNames;
    std::optional<std::int64_t> nextOpenBudgetMinutes;
    // Each of nextOpenNames' budgets on that day, in the same order (none: no budget).
    std::vector<std::optional<std::int64_t>> nextOpenBudgets;
    bool nextOpenIsExhausted = false;
    std::int64_t blockedCount = 0;
    std::int64_t exhaustedCount = 0;
    std::int64_t unconfiguredCount = 0;
    std::int64_t pendingCount = 0;  // still ahead
    bool isAnchored = false;
    std::int64_t anchoredCount = 0;
    bool anchorsEverything = false;
    std::optional<Date> anchorUntil;
    bool canDropAnchor = false;

    // Nothing to show.
    bool isEmpty() const;
    // A copy with every date that is set moved by `seconds`; names, counts and flags
    // unchanged. Turns a summary worked out in trusted time into wall-clock terms.
    Summary shifted(double seconds) const;

    friend bool operator==(const Summary&, const Summary&) = default;
};

// The summary of `config` (the state's own, after landing) from statuses already
// evaluated for it at `now`. Consumers call currentSummary instead.
Summary summary(const SharedState& state, const Config& config, Date now, const Calendar& calendar,
                const TargetStatuses& statuses);

// The one way every consumer gets the summary: reads the trusted now from the state's
// clock mark and `clock`, reads the zone reading for the system's current zone, lands
// what is due on a copy of the state (never saved), evaluates that copy in both zones
// while one is held, and summarises it. `calendar` is the user's current calendar.
Summary currentSummary(const SharedState& state, const SystemClock& clock,
                       const Calendar& calendar);

}  // namespace Policy

}  // namespace kestrova

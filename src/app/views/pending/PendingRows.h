#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/kit/ClockBannerText.h"
#include "core/model/SharedState.h"
#include "core/model/TargetKind.h"
#include "core/policy/PendingText.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What the pending changes sheet shows, from the state and the trusted now.
namespace PendingRows {

inline constexpr std::string_view title = "Pending";
inline constexpr std::string_view emptyTitle = "Nothing pending";
inline constexpr std::string_view emptyDetail = "Loosening edits wait here until they take effect.";
inline constexpr std::string_view cancelTitle = "Cancel change";
// A change of a target that no longer exists: its target's name is gone with it.
inline constexpr std::string_view removedTitle = "Something removed";
inline constexpr std::string_view dueNow = "due now";

struct Card {
    Uuid id;
    std::optional<TargetKind> tile;  // none: the clock symbol stands in its place
    std::string title;
    PendingText::Delta delta;
    Date effectiveAt;

    friend bool operator==(const Card&, const Card&) = default;
};

// One card per waiting change, soonest first; changes due at the same moment keep
// their stored order. A change already due but not landed yet is still listed.
std::vector<Card> cards(const SharedState& state, const Calendar& calendar);

// The time left until `moment`, its two largest units ("1 day, 3 hr", "2 hr, 5 min",
// "4 min, 30 sec", "12 sec"); none once the moment has come.
std::optional<std::string> remaining(Date now, Date moment);

// "Takes effect Dec 15, 2026, 10:00 AM · 23 hr, 59 min from now", counted from the
// trusted now; "… · due now" once the moment has passed.
std::string timeLine(Date effectiveAt, Date now, const Calendar& calendar);

// The banners above the list: the drift first, then the held zone.
std::vector<ClockBannerText::Reason> banners(const SharedState& state, Date wall, double uptime,
                                             const std::string& currentZone);

}  // namespace PendingRows

}  // namespace kestrova::app

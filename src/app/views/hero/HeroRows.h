#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/views/sheetkit/HomeRows.h"
#include "core/hourglass/HourglassState.h"
#include "core/model/RuntimeState.h"
#include "core/model/Target.h"
#include "core/policy/TargetStatus.h"
#include "foundation/Date.h"
#include "foundation/Uuid.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What the large card of one target and the pager over all targets show, worked out
// from values alone: the widgets only draw these.
namespace HeroRows {

// A running countdown to a moment.
struct Countdown {
    Date to;
    friend bool operator==(const Countdown&, const Countdown&) = default;
};
// A short word shown instead of a countdown.
struct Quiet {
    std::string word;
    friend bool operator==(const Quiet&, const Quiet&) = default;
};
using Big = std::variant<Countdown, Quiet>;

// What the card says for a status.
struct Line {
    std::string eyebrow;
    HomeRows::Tint tint = HomeRows::Tint::cream;
    Big big;
    std::string sub;

    friend bool operator==(const Line&, const Line&) = default;
};

// The budget warning's line shows while this many minutes of budget are left, or fewer.
inline constexpr std::int64_t warningMinutes = 5;

struct Facts {
    const Target* target = nullptr;
    TargetStatus status = TargetStatus::unconfigured();
    const RuntimeState* runtime = nullptr;
    std::int64_t usedSeconds = 0;
    Date now;  // the trusted now: every day and weekday is read from it
    // Why Kestrova cannot tell the application's processes apart; "" when it can.
    std::string unseen = {};
};

// Today's budget in minutes; 0 without a rule.
std::int64_t todayBudget(const Target& target, Date now, const Calendar& calendar);
// Whole minutes of today's budget still to use, rounded up; none without a budget.
std::optional<std::int64_t> budgetMinutesLeft(const Target& target, std::int64_t usedSeconds,
                                              Date now, const Calendar& calendar);
// "12 of 60 min used today".
std::string usedLine(const Target& target, std::int64_t usedSeconds, Date now,
                     const Calendar& calendar);
Line line(const Facts& facts, const Calendar& calendar);
// The countdown's text at `now`, or the quiet word.
std::string bigText(const Big& big, Date now);
// The host "and its subdomains", or the application id.
std::string address(const Target& target);

// Everything one card draws.
struct Card {
    Uuid id;
    std::string name;
    TargetKind kind;
    std::string address;
    HourglassState glass;
    Line line;
    std::string bigText;
    std::string help;  // the page's tooltip

    friend bool operator==(const Card&, const Card&) = default;
};
Card card(const Facts& facts, const Calendar& calendar);

// --- The pager -----------------------------------------------------------------------

// The status the pager uses for a target: unconfigured when the map has none.
TargetStatus statusOf(const Uuid& id, const TargetStatuses& statuses);
// The first open target, else the first; none without targets.
std::optional<Uuid> landing(const std::vector<Target>& targets, const TargetStatuses& statuses);
// The featured target, else the first; none without targets.
const Target* current(const std::vector<Target>& targets, const std::optional<Uuid>& featured);
// Every target's figure.
std::unordered_map<Uuid, HourglassState> glasses(const std::vector<Target>& targets,
                                                 const TargetStatuses& statuses,
                                                 const RuntimeState& runtime, Date now,
                                                 const Calendar& calendar);
// One chevron's step, wrapping at both ends; unchanged when there is nothing to turn.
std::optional<Uuid> turn(const std::vector<Target>& targets, const std::optional<Uuid>& featured,
                         int by);
// The featured target after the list changed: the landing page when it left the list;
// an empty one stays empty.
std::optional<Uuid> follow(const std::vector<Target>& targets, const TargetStatuses& statuses,
                           const std::optional<Uuid>& featured);
// What the pager shows when it comes on screen.
std::optional<Uuid> appear(const std::vector<Target>& targets, const TargetStatuses& statuses,
                           const std::optional<Uuid>& featured);
// Two or more pages turn and show the strip of glasses.
bool turns(std::size_t count);
std::string caption(std::size_t count);

}  // namespace HeroRows

}  // namespace kestrova::app

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/LandedState.h"
#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/hourglass/HourglassState.h"
#include "core/model/AnchorProfile.h"
#include "core/model/SharedState.h"
#include "core/model/Target.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What the Rules half's list shows, worked out afresh from the model at every tick:
// the targets grouped by when they next open, one row each. Pure: the list widget
// only draws what these give.
namespace RulesListRows {

struct Row {
    Uuid id;
    TargetKind kind;
    std::string name;
    std::string detail;                  // today's rule in one line
    bool held = false;                   // the Anchor's list would hold it
    std::optional<std::string> pending;  // the line of a change still waiting
    TargetStatus status = TargetStatus::unconfigured();
    HourglassState glass;
    bool allDay = false;  // a rule without windows
    bool selected = false;

    friend bool operator==(const Row&, const Row&) = default;
};

struct Section {
    std::string title;
    std::vector<Row> rows;

    friend bool operator==(const Section&, const Section&) = default;
};

// What stands in for the sections when nothing is listed.
enum class Empty { none, noMatches, invitation };

struct Content {
    std::vector<Section> sections;
    Empty empty = Empty::none;
    bool foot = false;  // the record and the usage close the list while nothing filters it
};

struct Facts {
    const SharedState* state = nullptr;
    Date now;
    std::string zone;  // the system's current time zone
    std::string_view filter;
    std::optional<Uuid> selection;
};

inline constexpr std::string_view invitationTitle = "Nothing yet.";
inline constexpr std::string_view invitationBody =
    "Add the apps and websites that eat your time, then give each one allowed windows and "
    "a daily budget.";

// Due changes are landed on a copy first; the stored pending list still gives each
// row's pending line. Only the targets the filter keeps are evaluated.
Content content(const Facts& facts, const Calendar& calendar);
// The same from the state already landed for `facts.state` at `facts.now`.
Content content(const Facts& facts, const LandedState& landed, const Calendar& calendar);

// --- A row's context menu --------------------------------------------------------------

enum class MenuAction {
    takeOff,      // the Anchor's list without the target's own kind
    addToAnchor,  // the target's own kind onto the Anchor's list
};

struct MenuItem {
    std::string title;
    MenuAction action = MenuAction::addToAnchor;

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// None while the Anchor holds; only the target's own kind is looked at.
std::optional<MenuItem> anchorMenu(const AnchorProfile& anchor, const Target& target, Date now);

// The list without every entry equal to `kind`, the others in order.
std::vector<TargetKind> kindsWithout(const std::vector<TargetKind>& kinds, const TargetKind& kind);

}  // namespace RulesListRows

}  // namespace kestrova::app

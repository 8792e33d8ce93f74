#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/LandedState.h"
#include "core/kit/AddChoice.h"
#include "core/model/AnchorProfile.h"
#include "core/model/Config.h"
#include "core/model/Half.h"
#include "core/model/SharedState.h"
#include "core/policy/Summary.h"
#include "foundation/Date.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What the main window shows, worked out from the model's fields: which screen the
// root holds, the toolbar's items, the sidebar header's lines and the filter. Pure:
// the widgets only draw what these give.
namespace HomeRows {

enum class RootScreen { onboarding, home };
// Onboarding until it is finished, then the home.
RootScreen rootScreen(bool isOnboarded);

// The overall status over a copy of the state with its due changes landed; the
// model's own state is never touched.
Policy::Summary toolbarSummary(const SharedState& state, Date now, const std::string& zone,
                               const Calendar& calendar);
Policy::Summary toolbarSummary(const LandedState& landed, const Calendar& calendar);

// The named colours the home draws its texts in.
enum class Tint { cream, pending, amber, ember, moss, muted };

struct ToolbarItem {
    std::string title;     // the label, or the whole text when there is no symbol
    std::string symbol;    // empty: text only
    Tint tint = Tint::cream;
    std::string help;

    friend bool operator==(const ToolbarItem&, const ToolbarItem&) = default;
};

// The pending-changes button: the clock symbol with nothing pending, else the count.
ToolbarItem pendingItem(const Policy::Summary& summary);
ToolbarItem settingsItem();
ToolbarItem helpItem();
ToolbarItem addItem(Half half, Half anchorHalfAdds);

// Where an add started from the toolbar or a menu goes.
Half addDestination(Half half, Half anchorHalfAdds);

// The add-choice popover's captions for a destination.
AddChoices::Captions addCaptions(Half destination);

// --- Sidebar header ------------------------------------------------------------------

std::string headline(const Policy::Summary& summary, Date now);
std::optional<std::string> subline(const Policy::Summary& summary, Date now,
                                   const Calendar& calendar);
// "since …" with the day added when the Anchor went down on another day.
std::string since(Date anchoredAt, Date now, const Calendar& calendar);
std::string anchorSubline(const AnchorProfile& anchor, Date now, bool cloudAvailable, bool hasKey,
                          const Calendar& calendar);

struct HeaderLine {
    std::string text;
    Tint tint = Tint::muted;

    friend bool operator==(const HeaderLine&, const HeaderLine&) = default;
};

struct Header {
    HeaderLine eyebrow;
    std::string headline;
    std::optional<HeaderLine> subline;
    std::optional<HeaderLine> anchored;  // the Rules half's "Anchored · " row

    friend bool operator==(const Header&, const Header&) = default;
};

struct HeaderFacts {
    Half half = Half::rules;
    const SharedState* state = nullptr;
    Date now;
    bool cloudAvailable = false;
    bool hasKey = false;
    std::string zone;  // the system's current time zone
    // toolbarSummary of the above, when the caller has it already.
    const Policy::Summary* summary = nullptr;
};
Header header(const HeaderFacts& facts, const Calendar& calendar);

// --- Filter --------------------------------------------------------------------------

// Shown once the current half lists more than eight items.
inline constexpr std::size_t filterThreshold = 8;
bool showsFilter(Half half, const Config& config);
// Case-insensitive containment; an empty filter keeps everything.
bool matches(std::string_view name, std::string_view filter);
// The card for a filter that matches no target.
std::string noMatches(std::string_view filter);

}  // namespace HomeRows

}  // namespace kestrova::app

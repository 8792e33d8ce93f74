#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/views/sheetkit/HomeRows.h"
#include "core/link/AnchorSync.h"
#include "core/model/AnchorProfile.h"
#include "core/model/AnchorSchedule.h"
#include "core/model/HalfGuide.h"
#include "foundation/Date.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What the Anchor pane shows, worked out from the model's fields: what fills the
// pane, the state card, the footnote, the set-up guide's action and the settings
// rows. Pure: the widgets only draw what these give.
namespace AnchorPaneRows {

using Tint = HomeRows::Tint;

// The sub-screens the pane shows in its own place.
enum class Screen { schedule, scope, phone };
// "schedule", "scope", "phone"; none for any other text.
std::optional<Screen> screen(std::string_view raw);
std::string rawValue(Screen screen);

// What fills the pane: a sub-screen while one is open, else the guide while a step
// is not done, else the set-up pane.
enum class Body { guide, setUp, subScreen };
Body body(std::optional<Screen> screen, const HalfGuide& guide);

// A moment near `now`, in the words of the next drop: the time alone today,
// "yesterday at …" / "tomorrow at …", the weekday within the week, else the date.
std::string momentWords(Date moment, Date now, const Calendar& calendar);

// "3 items since 9:30 AM · lifts 5:00 PM", "3 items · ready".
std::string stateLine(const AnchorProfile& anchor, Date now, bool cloudAvailable,
                      const Calendar& calendar);
std::string listFootnote(const AnchorProfile& anchor, Date now);

struct StateCard {
    bool holding = false;
    std::string eyebrow;
    Tint eyebrowTint = Tint::moss;
    std::string line;
    bool showsDrop = false;

    friend bool operator==(const StateCard&, const StateCard&) = default;
};
StateCard stateCard(const AnchorProfile& anchor, Date now, bool cloudAvailable,
                    const Calendar& calendar);

inline constexpr std::string_view dropTitle = "Drop anchor";
inline constexpr std::string_view alertTitle = "Anchor";
inline constexpr std::string_view settingsLabel = "Settings";

// --- The set-up guide ----------------------------------------------------------------

// What stands under the guide's live step.
enum class GuideAction { checkAgain, chooseApps, drop, none };
GuideAction guideAction(std::optional<std::size_t> liveIndex);
// The severe caution above the guide while the sync folder cannot be reached.
std::optional<std::string> guideCaution(bool cloudAvailable);
// The link's detail under "Check again" is drawn in this tint.
Tint linkDetailTint(bool cloudAvailable);

inline constexpr std::string_view checkAgainTitle = "Check again";
inline constexpr std::string_view chooseAppsTitle = "Choose apps";

// --- Settings --------------------------------------------------------------------------

// "No drop times", "3 drop times", "7:00 AM weekdays · lifts 5:00 PM".
std::string scheduleSummary(const std::vector<AnchorSchedule>& schedules,
                            const Calendar& calendar);
std::string scopeSummary(AnchorProfile::Scope scope);
std::string phoneSummary(const AnchorSync::LinkStatus& link, std::size_t devices,
                         const Calendar& calendar);
Tint phoneDot(const AnchorSync::LinkStatus& link);

struct SettingsRow {
    std::string title;
    std::string detail;
    std::optional<Tint> dot;
    Screen opens = Screen::schedule;

    friend bool operator==(const SettingsRow&, const SettingsRow&) = default;
};
// Schedule, Scope and Devices, in that order.
std::vector<SettingsRow> settingsRows(const AnchorProfile& anchor,
                                      const AnchorSync::LinkStatus& link, std::size_t devices,
                                      const Calendar& calendar);

}  // namespace AnchorPaneRows

}  // namespace kestrova::app

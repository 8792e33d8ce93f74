#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/views/sheetkit/HomeRows.h"
#include "app/views/sheetkit/LinkTrafficRows.h"
#include "core/link/AnchorSync.h"
#include "core/link/DeviceRecords.h"
#include "core/model/LinkChoice.h"
#include "core/model/LinkPreferences.h"
#include "foundation/Date.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What the devices screen and its two frames show, worked out from the model's link
// fields: the layout, the link card, the roster, the three link preferences, the join
// section, the confirmations and the frames' leads. Pure: the widgets only draw these.
namespace DevicesRows {

using Tint = HomeRows::Tint;

// Not on the link: the steps and the join section; on it: the link card, the roster
// and what crosses.
enum class Layout { join, linked };
Layout layout(bool isEnrolled);

struct LinkCard {
    Tint dot = Tint::ember;
    std::string headline;
    std::string detail;
    friend bool operator==(const LinkCard&, const LinkCard&) = default;
};
LinkCard linkCard(const AnchorSync::LinkStatus& link, Date now, const Calendar& calendar);

// The name field's first value: the stored name while on the link, else (and when
// none is stored) `defaultName`, the host's name or "Computer".
std::string initialName(bool isEnrolled, const std::optional<std::string>& storedName,
                        const std::string& defaultName);
// This computer's row, built as joining builds its record: the stored name trimmed,
// `defaultName` when that leaves nothing; heard from at `now`; holds no key.
LinkedDevice thisDevice(const std::string& id, const std::optional<std::string>& storedName,
                        const std::string& defaultName, Date now);

struct RosterRow {
    LinkedDevice device;
    bool isThisDevice = false;
    friend bool operator==(const RosterRow&, const RosterRow&) = default;
};
// This computer first, then the others in the model's order.
std::vector<RosterRow> roster(const LinkedDevice& self, const std::vector<LinkedDevice>& others);
std::string rosterFootnote(bool hasKey);

// The three preferences of "What crosses", in their order.
enum class Preference { companionSite, sendAdditions, acceptAdditions };
struct ChoiceRow {
    Preference preference = Preference::companionSite;
    std::string title;
    std::string detail;
    LinkChoice selection = LinkChoice::ask;
    friend bool operator==(const ChoiceRow&, const ChoiceRow&) = default;
};
// `others` names the devices other than this one; `otherCount` is how many there are.
std::vector<ChoiceRow> choiceRows(const LinkPreferences& preferences, const std::string& others,
                                  std::size_t otherCount);
// The preferences last drawn with one of them replaced by the pick.
LinkPreferences picked(LinkPreferences drawn, Preference preference, LinkChoice choice);

// "Link this computer": joins while the sync folder is there, else explains why not.
enum class JoinAction { enroll, explainCloud };
JoinAction joinAction(bool cloudAvailable);

// "Take Pocket off the link?"; "this device" once nobody is waiting to be removed.
std::string removeTitle(const std::optional<std::string>& name);

// The leads of the two frames: the sync folder first, then whether this computer is on
// the link.
std::string phoneLead(bool cloudAvailable, bool isEnrolled);
std::string settingsLead(bool cloudAvailable, bool isEnrolled);

inline constexpr std::string_view alertTitle = LinkTrafficRows::alertTitle;
inline constexpr std::string_view okTitle = "OK";
inline constexpr std::string_view checkNowTitle = "Check now";
inline constexpr std::string_view rosterLabel = "On the link";
inline constexpr std::string_view crossesLabel = "What crosses";
inline constexpr std::string_view joinLabel = "This computer";
inline constexpr std::string_view namePlaceholder = "Computer";
inline constexpr std::string_view joinTitle = "Link this computer";
inline constexpr std::string_view settingsBackTitle = "Settings";
inline constexpr std::string_view phoneTitle = "Devices";
inline constexpr std::string_view chooseFolderTitle = "Choose a sync folder…";

// Names cross with their hours and whether they are anchored; saying rules never
// cross would be wrong, since an addition carries its sender's rule.
inline constexpr std::string_view crossesFootnote =
    "Ask puts a card in the sidebar, on the half it is about. Names cross, with the hours given "
    "to them, and whether a name is anchored, so a phone that takes what this computer adds "
    "blocks the site at once and is offered the app in the phone's picker.";
// Joining writes more than the one record once additions and the Anchor cross, and
// leaving takes the additions away too.
inline constexpr std::string_view joinFootnote =
    "Joining writes this computer's record to your sync folder; what else crosses is set under "
    "What crosses. Leaving deletes this computer's record and the additions it wrote. An iPhone "
    "has to be on the link too before this computer will drop the anchor, since only its tag "
    "could release one.";
inline constexpr std::string_view cloudMessage =
    "Kestrova cannot reach the sync folder, so the Anchor stops at this computer. Your iPhone's "
    "tag is the only thing that can release an anchor dropped here, and it cannot reach this "
    "computer \u2014 so Kestrova will not drop one until the sync folder is back. Choose a sync "
    "folder under Settings > Devices \u2014 the Anchor travels on it.";

inline constexpr std::string_view removeMessage =
    "It stops hearing the Anchor and stops sending or taking what is added, the next time it "
    "reads the sync folder. It can join again from its own Devices screen.";
inline constexpr std::string_view removeButton = "Take it off the link";
inline constexpr std::string_view leaveTitle = "Take this computer off the link?";
inline constexpr std::string_view leaveMessage =
    "The Anchor stops at this computer \u2014 and this computer will not drop one on its own, "
    "since no tag could reach it. Your rules and your list stay exactly as they are.";
inline constexpr std::string_view leaveButton = "Leave the link";

}  // namespace DevicesRows

}  // namespace kestrova::app

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/Config.h"
#include "core/model/TargetKind.h"

namespace kestrova::app {

// What the Anchor half's list shows: the kinds on the Anchor's list as a titled card
// of rows, the add button and the offer under an empty list. Pure: the held list
// widget only draws what these give.
namespace HeldListRows {

// The installed application's name for an identifier; none when it is not installed.
using InstalledName = std::function<std::optional<std::string>(const std::string& bundleID)>;

enum class MenuAction {
    openRule,     // the row's target, in the Rules half
    openNewRule,  // the kind made into a target first
};

struct Menu {
    std::string title;
    MenuAction action = MenuAction::openNewRule;
    std::optional<Uuid> target;  // the target openRule opens

    friend bool operator==(const Menu&, const Menu&) = default;
};

struct Row {
    TargetKind kind;
    std::string name;
    bool ruled = false;      // some target covering the kind has a rule
    bool removable = false;  // the Anchor does not hold
    Menu menu;

    friend bool operator==(const Row&, const Row&) = default;
};

struct Content {
    std::string label;                     // the section's title
    std::vector<Row> rows;                 // identified by position
    std::optional<std::string> emptyText;  // when no row is shown
    std::optional<std::string> addButton;  // none while the Anchor holds
    bool offer = false;                    // "Add everything you already block"

    friend bool operator==(const Content&, const Content&) = default;
};

inline constexpr std::string_view offerTitle = "Add everything you already block";
inline constexpr std::string_view removeHelp = "Take it off the list";

// A host as stored; an application by its own target's name, else the installed
// application's name, else its identifier.
std::string heldName(const Config& config, const TargetKind& kind, const InstalledName& installed);

Content content(const Config& config, Date now, std::string_view filter,
                const InstalledName& installed);

// The Anchor's list after the offer: every kind of every target with a rule appended.
std::vector<TargetKind> offeredKinds(const Config& config);

}  // namespace HeldListRows

}  // namespace kestrova::app

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/browser/BrowserReach.h"
#include "app/filtercontrol/WebFilterStatus.h"

namespace kestrova::app {

// What the web-filter offer shows for a website just added and the filter's status.
// Pure: no Qt.
namespace OfferRows {

// The palette colours the offer names.
enum class Colour { ember, muted, moss, pending };

struct Button {
    enum class Role { install, notNow, done };
    Role role;
    std::string title;
    bool prominent = false;
    std::optional<Colour> tint;  // none: the glass's own accent
    bool isDefault = false;      // Return presses it

    friend bool operator==(const Button&, const Button&) = default;
};

struct StatusLine {
    std::string text;
    Colour colour;

    friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

struct Offer {
    std::string eyebrow;
    std::string headline;
    std::vector<std::string> paragraphs;  // none once the filter is on
    std::optional<StatusLine> status;     // none before anything was tried
    std::vector<Button> buttons;
    std::optional<std::string> footnote;
    // Closing records that the offer was made; not from outside the installed copy,
    // where nothing could be installed.
    bool recordsOffer = false;

    friend bool operator==(const Offer&, const Offer&) = default;
};

inline constexpr const char* sheetTitle = "The web filter";
inline constexpr int sheetWidth = 560;
inline constexpr int sheetHeight = 620;
inline constexpr const char* footnoteText =
    "Settings > Web has these buttons whenever you want them. Kestrova will not ask again.";
// The directions' base text size on this sheet.
inline constexpr double directionsSize = 12.5;

// What the offer knows when it speaks: the browsers whose add-on answers now, and whether
// the site has a rule yet.
struct Reach {
    std::vector<std::string> answering;
    bool ruled = false;
};

// `found`: the browsers installed here, which the first paragraph names; `reach`: where the
// site is said to be held.
Offer of(const std::string& host, const WebFilterStatus& status,
         const BrowserReach::Found& found = {}, const Reach& reach = {});

}  // namespace OfferRows

}  // namespace kestrova::app

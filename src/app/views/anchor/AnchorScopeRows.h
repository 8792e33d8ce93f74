#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Date.h"
#include "core/model/AnchorProfile.h"

namespace kestrova::app {

// What the Anchor's scope screen shows and does, worked out from the Anchor profile
// and the trusted now: its lead, the two scope chips, the explanation of the scope in
// force, what a click on a chip leads to and the question before a switch. Pure.
namespace AnchorScopeRows {

using Scope = AnchorProfile::Scope;

inline constexpr std::string_view title = "Scope";
inline constexpr std::string_view lockedLead =
    "The anchor is down. Scan your tag on your iPhone to change how far it reaches.";
inline constexpr std::string_view switchingLead =
    "Switching starts the list again: what it holds now is not carried over, because the two "
    "scopes read the same list opposite ways round.";

// Locked while the Anchor holds, else what a switch does to the list.
std::string_view lead(const AnchorProfile& anchor, Date now);

struct Chip {
    Scope scope = Scope::chosen;
    std::string_view title;
    bool selected = false;  // the scope in force
    bool enabled = true;    // off while the Anchor holds

    friend bool operator==(const Chip&, const Chip&) = default;
};
// "Chosen apps", then "Everything except".
std::array<Chip, 2> chips(const AnchorProfile& anchor, Date now);

// What the scope in force does, whatever a question open asks about.
std::string_view explanation(Scope inForce);

// What a click on the chip of `scope` leads to.
enum class Click {
    nothing,    // the scope in force, or the Anchor holds
    switchNow,  // an empty list loses nothing: the model is asked at once
    ask,        // the list would start again: confirm first
};
Click click(const AnchorProfile& anchor, Scope scope, Date now);

struct Confirmation {
    std::string_view title;
    std::string_view message;
    std::string_view confirm;  // switches to the scope asked about
    std::string_view keep;     // the cancel button: changes nothing

    friend bool operator==(const Confirmation&, const Confirmation&) = default;
};
Confirmation confirmation(Scope switchingTo);

}  // namespace AnchorScopeRows

}  // namespace kestrova::app

/*
 * Supplies the words and choices for switching between the Anchor's two scopes. While the Anchor
 * holds, the lead changes, the chips are disabled and click() refuses, all on the same test.
 * Otherwise click() decides whether a switch happens at once or needs the text from confirmation()
 * first.
 */
#include "app/views/anchor/AnchorScopeRows.h"

#include "app/views/anchor/AnchorScheduleSummaries.h"

namespace kestrova::app::AnchorScopeRows {

std::string_view lead(const AnchorProfile& anchor, Date now) {
    return AnchorScheduleSummaries::isHolding(anchor, now) ? lockedLead : switchingLead;
}

std::array<Chip, 2> chips(const AnchorProfile& anchor, Date now) {
    // Holding disables both chips, but the scope in force still shows as selected.
    const bool enabled = !AnchorScheduleSummaries::isHolding(anchor, now);
    return {
        Chip{Scope::chosen, "Chosen apps", anchor.scope == Scope::chosen, enabled},
        Chip{Scope::everythingExcept, "Everything except",
             anchor.scope == Scope::everythingExcept, enabled},
    };
}

std::string_view explanation(Scope inForce) {
    return inForce == Scope::everythingExcept
               ? "Every app and website is held. Only what is listed stays open."
               : "Only what is listed is held. Everything else keeps its own rules.";
}

Click click(const AnchorProfile& anchor, Scope scope, Date now) {
    // Checks holding again rather than relying on the chips being disabled.
    if (scope == anchor.scope || AnchorScheduleSummaries::isHolding(anchor, now)) {
        return Click::nothing;
    }
    // Switching starts the list again. An empty list has nothing to lose, so it switches at once;
    // a single entry is enough to ask.
    return anchor.kinds.empty() ? Click::switchNow : Click::ask;
}

// Takes the scope being switched to, unlike explanation(), which takes the one in force.
Confirmation confirmation(Scope switchingTo) {
    const bool toEverything = switchingTo == Scope::everythingExcept;
    return {
        "Start the list again?",
        toEverything ? "The list becomes what stays open, starting from every app you tiered "
                       "Essential. What it holds now is not carried over."
                     : "The list becomes what is held, starting empty.",
        toEverything ? "Anchor everything except a list" : "Anchor chosen apps only",
        "Keep it as it is",
    };
}

}  // namespace kestrova::app::AnchorScopeRows

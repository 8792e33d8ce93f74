/*
 * Maps each choice to its title and symbol, and supplies two sets of captions: the Anchor's
 * wording adds that the thing is held while anchored.
 */
#include "core/kit/AddChoice.h"

namespace kestrova::AddChoices {

std::string title(AddChoice choice) {
    return choice == AddChoice::application ? "Application" : "Website";
}

std::string symbol(AddChoice choice) {
    return choice == AddChoice::application ? "square.grid.2x2.fill" : "globe";
}

Captions rulesCaptions() {
    return {"Any app on this computer", "A site and its subdomains, in any browser"};
}

Captions anchorCaptions() {
    return {"Any app on this computer, held while anchored",
            "A site and its subdomains, held while anchored"};
}

}  // namespace kestrova::AddChoices

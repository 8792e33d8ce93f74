// What the Anchor's scope screen shows and what a click on a chip leads to.
#include <gtest/gtest.h>

#include "app/views/anchor/AnchorScopeRows.h"
#include "foundation/Calendar.h"

namespace kestrova::app {
namespace {
namespace anchorscoperowstest {

using Scope = AnchorProfile::Scope;
using AnchorScopeRows::Chip;
using AnchorScopeRows::Click;

// Must stand before `now`, which is computed from it: namespace-scope values in one file are
// initialised from top to bottom.
const Calendar calendar{"America/New_York", "en_US"};
// 10:00 on Monday 14 December 2026.
const Date now = *calendar.date({2026, 12, 14, 10, 0, 0, 0});

// Only `down` and `downUntilAhead` count as holding. The last two are still marked as anchored,
// but their end has come.
enum class Hold { up, down, downUntilAhead, downUntilNow, downUntilPassed };

// Builds a profile with `listed` distinct websites; 0 gives the empty list that lets a switch go
// through without a question.
AnchorProfile anchor(Scope scope, std::size_t listed, Hold hold = Hold::up) {
    AnchorProfile profile;
    profile.scope = scope;
    for (std::size_t i = 0; i < listed; ++i) {
        profile.kinds.push_back(TargetKind::host("site" + std::to_string(i) + ".example"));
    }
    // True for the ended states too, so the code under test has to compare `until` with now and
    // cannot rely on this flag alone.
    profile.isAnchored = hold != Hold::up;
    // `up` and `down` fall to the default and leave `until` unset, which for `down` means held
    // without an end.
    switch (hold) {
        case Hold::downUntilAhead: profile.until = now.adding(60); break;
        case Hold::downUntilNow: profile.until = now; break;
        case Hold::downUntilPassed: profile.until = now.adding(-3600); break;
        default: break;
    }
    return profile;
}

// Written out in full here, so a change to the wording on the screen has to be made in this test
// as well.
const std::string_view locked =
    "The anchor is down. Scan your tag on your iPhone to change how far it reaches.";
const std::string_view switching =
    "Switching starts the list again: what it holds now is not carried over, because the two "
    "scopes read the same list opposite ways round.";

// Selection follows the scope alone, while the lead and `enabled` follow whether the Anchor holds.
// A locked screen therefore still shows which scope is in force.
TEST(AnchorScopeScreenRows, LeadAndChipsFollowTheScopeAndWhetherTheAnchorHolds) {
    struct Case {
        const char* name;
        AnchorProfile anchor;
        std::string_view lead;
        bool chosenSelected;
        bool enabled;
    };
    const Case cases[] = {
        {"chosen, up", anchor(Scope::chosen, 2), switching, true, true},
        {"everything except, up", anchor(Scope::everythingExcept, 0), switching, false, true},
        {"down without an end", anchor(Scope::chosen, 2, Hold::down), locked, true, false},
        {"down, end ahead", anchor(Scope::everythingExcept, 1, Hold::downUntilAhead), locked,
         false, false},
        // An end that has come no longer holds, even before the model lifts it.
        {"down, end now", anchor(Scope::chosen, 2, Hold::downUntilNow), switching, true, true},
        {"down, end passed", anchor(Scope::everythingExcept, 2, Hold::downUntilPassed),
         switching, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnchorScopeRows::lead(c.anchor, now), c.lead) << c.name;
        // The order is part of the contract: the chosen scope comes first and everything except
        // second, whichever is selected.
        const auto chips = AnchorScopeRows::chips(c.anchor, now);
        EXPECT_EQ(chips[0], (Chip{Scope::chosen, "Chosen apps", c.chosenSelected, c.enabled}))
            << c.name;
        // Selection is the negation of the first chip's, so exactly one of the two is selected in
        // each case.
        EXPECT_EQ(chips[1], (Chip{Scope::everythingExcept, "Everything except",
                                  !c.chosenSelected, c.enabled}))
            << c.name;
    }
}

// Takes the scope and nothing else, so the words are the same whether or not the Anchor holds.
TEST(AnchorScopeScreenRows, TheExplanationNamesTheScopeInForce) {
    EXPECT_EQ(AnchorScopeRows::explanation(Scope::everythingExcept),
              "Every app and website is held. Only what is listed stays open.");
    EXPECT_EQ(AnchorScopeRows::explanation(Scope::chosen),
              "Only what is listed is held. Everything else keeps its own rules.");
}

// A click does nothing while the Anchor holds or when it lands on the scope in force. Otherwise
// the list decides: empty switches at once, and even one entry asks first, because switching would
// discard it.
TEST(AnchorScopeScreenRows, AClickSwitchesAtOnceAsksOrDoesNothing) {
    struct Case {
        const char* name;
        AnchorProfile anchor;
        Scope clicked;
        Click click;
    };
    // Holding outranks the list: an empty one would switch at once if the Anchor were up, but
    // gives `nothing` while it is down. With the end passed, a list of two asks again although the
    // profile is still marked as anchored.
    const Case cases[] = {
        {"the other scope, empty list", anchor(Scope::chosen, 0), Scope::everythingExcept,
         Click::switchNow},
        {"the other scope, empty list, back", anchor(Scope::everythingExcept, 0), Scope::chosen,
         Click::switchNow},
        {"the other scope, a list", anchor(Scope::chosen, 3), Scope::everythingExcept,
         Click::ask},
        {"the other scope, a list, back", anchor(Scope::everythingExcept, 1), Scope::chosen,
         Click::ask},
        {"the selected chip, a list", anchor(Scope::chosen, 3), Scope::chosen, Click::nothing},
        {"the selected chip, no list", anchor(Scope::everythingExcept, 0),
         Scope::everythingExcept, Click::nothing},
        {"holding, empty list", anchor(Scope::chosen, 0, Hold::down), Scope::everythingExcept,
         Click::nothing},
        {"holding until ahead, a list", anchor(Scope::chosen, 2, Hold::downUntilAhead),
         Scope::everythingExcept, Click::nothing},
        {"end passed, a list", anchor(Scope::chosen, 2, Hold::downUntilPassed),
         Scope::everythingExcept, Click::ask},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnchorScopeRows::click(c.anchor, c.clicked, now), c.click) << c.name;
    }
}

// The argument is the scope being switched to, not the one in force.
TEST(AnchorScopeScreenRows, TheQuestionNamesTheScopeAskedAbout) {
    using Confirmation = AnchorScopeRows::Confirmation;
    // The strings are the title, the text, the button that switches and the button that keeps. The
    // screen's tests find the buttons by these labels, so a rewording has to reach them too.
    EXPECT_EQ(AnchorScopeRows::confirmation(Scope::everythingExcept),
              (Confirmation{"Start the list again?",
                            "The list becomes what stays open, starting from every app you "
                            "tiered Essential. What it holds now is not carried over.",
                            "Anchor everything except a list", "Keep it as it is"}));
    // This direction starts with an empty list, so nothing is said about Essential apps.
    EXPECT_EQ(AnchorScopeRows::confirmation(Scope::chosen),
              (Confirmation{"Start the list again?",
                            "The list becomes what is held, starting empty.",
                            "Anchor chosen apps only", "Keep it as it is"}));
}

}  // namespace anchorscoperowstest
}  // namespace
}  // namespace kestrova::app

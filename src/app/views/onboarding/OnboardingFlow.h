#pragma once

#include <optional>
#include <string>

#include "core/model/Half.h"

namespace kestrova::app {

// First-run onboarding's own state: which pane shows, whether the notification
// service is being asked, and the half picked on the start pane. It stores nothing;
// what it decides goes to the model through the view.
class OnboardingFlow {
public:
    enum class Pane { promise, start };

    // What the finish button hands to the model.
    struct Choice {
        Half half;
        bool both;
        friend bool operator==(const Choice&, const Choice&) = default;
    };

    Pane pane() const { return pane_; }
    bool requesting() const { return requesting_; }
    Half chosen() const { return chosen_; }
    bool wantsBoth() const { return wantsBoth_; }

    // The Start button: true when the permission should be asked for now; false
    // while an earlier request is still open, so a second click or Return asks
    // nothing.
    bool start();
    // The answer arrived (an error counts as a refusal): the start pane follows
    // whatever it was.
    void answered();
    void pickAnchor();
    void pickRules();
    void pickBoth();
    // Back to the promise pane; the selection stays.
    void back();
    Choice finish() const { return {chosen_, wantsBoth_}; }

    // --- What the panes show ------------------------------------------------------
    std::string startTitle() const { return requesting_ ? "Asking\u2026" : "Start"; }
    bool startEnabled() const { return !requesting_; }
    bool anchorRowOn() const { return chosen_ == Half::anchor && !wantsBoth_; }
    bool rulesRowOn() const { return chosen_ == Half::rules && !wantsBoth_; }
    bool bothTicked() const { return wantsBoth_; }
    std::string finishTitle() const;
    // The mark on the start pane: the chosen half lit, the other dimmed.
    bool anchorLit() const { return chosen_ == Half::anchor; }
    bool hourglassLit() const { return chosen_ == Half::rules; }

private:
    Pane pane_ = Pane::promise;
    bool requesting_ = false;
    Half chosen_ = Half::anchor;
    bool wantsBoth_ = false;
};

// The fixed texts of the two panes, in Linux wording.
namespace OnboardingText {
inline constexpr const char* promiseEyebrow = "Kestrova for Linux";
inline constexpr const char* promiseTitle = "No unblock button.";
inline constexpr const char* promiseLead =
    "Two ways to put an app out of reach. Neither of them has a button that hands it back.";
inline constexpr const char* anchorTitle = "The Anchor";
inline constexpr const char* anchorDetail =
    "One click locks a list, or every app on this computer. The only thing that lifts it is "
    "the tag you paired on your iPhone.";
inline constexpr const char* rulesTitle = "Rules";
inline constexpr const char* rulesDetail =
    "Allowed windows and a daily budget for the apps and websites that eat your time. "
    "Tightening one applies at once; anything that gives you back time waits.";
inline constexpr const char* promiseFootnote =
    "Use either on its own. Neither one needs the other.";
// Where the session runs a user service manager, its watchdog reopens a killed Kestrova;
// without one nothing does, and the note does not promise it.
inline constexpr const char* promiseNote =
    "Linux has no screen-time service, so Kestrova does the blocking itself: it quits blocked "
    "apps, and each browser needs Kestrova's add-on to read the address bar. Kestrova opens at "
    "login, refuses to quit while something is blocked and reopens within about ten seconds if "
    "it is killed (kill, a task manager); switching that off in Settings, then killing it, is "
    "the one escape.";
inline constexpr const char* promiseNoteWithoutWatchdog =
    "Linux has no screen-time service, so Kestrova does the blocking itself: it quits blocked "
    "apps, and each browser needs Kestrova's add-on to read the address bar. Kestrova opens at "
    "login and refuses to quit while something is blocked; killing it (kill, a task manager) "
    "is the one escape.";
inline const char* promiseNoteFor(bool reopens) {
    return reopens ? promiseNote : promiseNoteWithoutWatchdog;
}
inline constexpr const char* startEyebrow = "Two halves";
inline constexpr const char* startTitle = "Where do you want to start?";
inline constexpr const char* startLead =
    "Kestrova opens on the half you pick and walks you through setting it up. The other one is "
    "one click away, whenever you want it.";
inline constexpr const char* startAnchorDetail =
    "Lock a list, or every app on this computer, in one click. Your iPhone's tag is the only "
    "way back.";
inline constexpr const char* startRulesDetail =
    "Give the apps and websites that eat your time allowed windows and a daily budget.";
inline constexpr const char* both = "Both, the Anchor first";
inline constexpr const char* back = "Back";
}  // namespace OnboardingText

}  // namespace kestrova::app

/*
 * Turns plain state into what the settings sheet shows: which page is up, the wording of each
 * card, the tint of a value, and which choices are on. The functions keep no state and touch no
 * widgets; they return strings, flags, tints and row structs for the views to draw, and
 * settingsColor() turns a tint into a real colour. Where several conditions can hold at once, the
 * order of the tests decides which one the user reads about.
 */
#include "app/views/settings/SettingsRows.h"

#include <algorithm>

#include "core/policy/TimeFormat.h"

namespace kestrova::app::SettingsRows {

// --- The sheet's pages -----------------------------------------------------------------

Page page(const Navigation& navigation) {
    if (navigation.showLog) {
        return Page::activityLog;
    }
    if (navigation.showDiagnostics) {
        return Page::diagnostics;
    }
    if (navigation.showDevices) {
        return Page::devices;
    }
    return navigation.reviewing ? Page::review : Page::cards;
}

std::string title(Page page) {
    switch (page) {
        case Page::activityLog: return "Activity log";
        case Page::diagnostics: return "Diagnostics";
        case Page::devices: return "Devices";
        case Page::review: return "Restore from a file";
        case Page::cards: return "Settings";
    }
    return "Settings";
}

// Matches what page() returns once showLog is cleared while diagnostics is still open underneath.
// It looks at that flag alone, so in any other case the title is the settings one.
std::string logBackTitle(const Navigation& navigation) {
    return navigation.showDiagnostics ? "Diagnostics" : "Settings";
}

// --- Start -------------------------------------------------------------------------------

std::vector<Chip> halfChips(Half selection) {
    return {{"Rules", Half::rules, selection == Half::rules},
            {"Anchor", Half::anchor, selection == Half::anchor}};
}

// Exactly one chip is on for either value of `anchorHalfAdds`. The Half stored in a chip is the
// value to set when it is pressed, not the half it is shown on.
std::vector<Chip> addChips(Half anchorHalfAdds) {
    return {{std::string(toAnchorChip), Half::anchor, anchorHalfAdds == Half::anchor},
            {std::string(newRuleChip), Half::rules, anchorHalfAdds == Half::rules}};
}

// Depends on how many halves have finished their checklist: none leaves nothing to bring back, one
// names that half, and more than one is taken as both. The size test comes after the empty test,
// so begin() is only read from a set that holds an element.
std::string guideDetail(const HalfSet& finished) {
    if (finished.empty()) {
        return "Both checklists are showing in the window.";
    }
    if (finished.size() == 1) {
        return std::string("Puts the three steps back on the ") +
               (*finished.begin() == Half::anchor ? "Anchor" : "Rules") + " half.";
    }
    return "Puts the three steps back on both halves.";
}

// Goes with guideDetail() and guideTint(): an empty set disables the action, greys it and says the
// checklists are already showing. Change the condition in all three together.
bool guideEnabled(const HalfSet& finished) {
    return !finished.empty();
}

Tint guideTint(const HalfSet& finished) {
    return finished.empty() ? Tint::faint : Tint::ember;
}

// --- Delay and devices -------------------------------------------------------------------

std::string delayValue(std::int64_t hours) {
    return TimeFormat::delay(hours);
}

namespace {

// One press is worth an hour below 24 and a whole day from 24 on, judged by the value before the
// press.
std::int64_t step(std::int64_t hours) {
    return hours >= 24 ? 24 : 1;
}

}  // namespace

std::int64_t stepUp(std::int64_t hours) {
    // Before clamping, 23 goes to 24 and 24 goes to 48. Values are not rounded to whole days, so
    // 30 goes to 54. The clamp also pulls a value from outside the range back to its nearest end.
    return std::clamp(hours + step(hours), fewestHours, mostHours);
}

std::int64_t stepDown(std::int64_t hours) {
    return std::clamp(hours - step(hours), fewestHours, mostHours);
}

// Compares values rather than remembering edits, so stepping away and back to the stored delay
// leaves nothing to save.
bool canSaveDelay(std::int64_t edited, std::int64_t stored) {
    return edited != stored;
}

// The tests run from the widest obstacle to the narrowest: an unreachable folder hides the
// enrolment state, and a missing enrolment hides the missing key. The count is used only when all
// three are in place.
std::string devicesDetail(bool cloudAvailable, bool isEnrolled, bool hasKey, std::size_t devices) {
    if (!cloudAvailable) {
        return "Not linked \u00b7 the sync folder is unreachable.";
    }
    if (!isEnrolled) {
        return "Off the link. Link this computer to be anchored with your iPhone and told what "
               "you add there.";
    }
    if (!hasKey) {
        return "On the link, with no iPhone on it yet.";
    }
    // The plural is dropped for exactly one: 1 gives "1 other", while 0 and 2 give "0 others" and
    // "2 others".
    return "On the link with " + std::to_string(devices) + " other" + (devices == 1 ? "" : "s") +
           ".";
}

// --- Web filter --------------------------------------------------------------------------

FilterCard filterCard(const WebFilterStatus& status) {
    using Kind = WebFilterStatus::Kind;
    FilterCard card;
    card.value = status.label();
    // The explanation is offered in every state but the working one, failures and pending steps
    // included.
    card.explains = status.kind != Kind::on;
    switch (status.kind) {
        case Kind::filterDenied:
            card.tint = Tint::ember;
            card.action = FilterAction::remove;
            break;
        // A failed install offers install again, whereas a filter that was denied or switched off
        // is already in place and offers removal instead.
        case Kind::failed:
            card.tint = Tint::ember;
            card.action = FilterAction::install;
            break;
        // Sets no action, so the card keeps the default that FilterCard starts with; the
        // installing case does the same.
        case Kind::notInApplications:
            card.tint = Tint::ember;
            break;
        case Kind::unavailable:
            card.tint = Tint::muted;  // nothing to install here, so no action either
            break;
        case Kind::notInstalled:
            card.tint = Tint::muted;
            card.action = FilterAction::install;
            break;
        case Kind::installing:
            card.tint = Tint::pending;
            break;
        // Still pending, but removal is offered, so the user can back out without approving first.
        case Kind::awaitingApproval:
            card.tint = Tint::pending;
            card.action = FilterAction::remove;
            break;
        case Kind::disabledInSettings:
        case Kind::filterOff:
            card.tint = Tint::ember;
            card.action = FilterAction::remove;
            break;
        case Kind::on:
            card.tint = Tint::moss;
            card.action = FilterAction::remove;
            break;
    }
    return card;
}

// `browsers` is dropped in between two finished sentences with only spaces around it, so it must
// itself be whole sentences with their own full stop.
std::string filterExplanation(const std::string& browsers) {
    return "The web filter is a small system service that sees every connection this computer "
           "opens and refuses the ones to a blocked site, whatever opened it. Those get the "
           "floating card rather than the shield page.\n\n"
           "Without it a site is held only in the browsers that run Kestrova's add-on, by "
           "reading the address bar. " +
           browsers +
           " Anything else goes through \u2014 a browser without the add-on, a site installed "
           "as a web app, or an app that loads a page on its own.";
}

// --- Browsers ----------------------------------------------------------------------------

std::vector<BrowserRow> browserRows(const std::vector<BrowserAccess>& access) {
    std::vector<BrowserRow> rows;
    rows.reserve(access.size());
    for (const BrowserAccess& browser : access) {
        // Rows start muted with no value; only a refusal changes the tint, so it is the one that
        // stands out.
        BrowserRow row{browser.appId, browser.name, {}, Tint::muted};
        switch (browser.status) {
            case BrowserAccess::Status::allowed: row.value = "Allowed"; break;
            case BrowserAccess::Status::denied:
                row.value = "Refused";
                row.tint = Tint::ember;
                break;
            case BrowserAccess::Status::notAsked: row.value = "Not asked yet"; break;
            case BrowserAccess::Status::notRunning: row.value = "Not running"; break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// --- Record and notifications ------------------------------------------------------------

std::string_view explanation(NotificationKind kind) {
    switch (kind) {
        case NotificationKind::windowOpened: return "When an app or site becomes usable.";
        case NotificationKind::windowClosing: return "Five minutes before a window shuts.";
        case NotificationKind::budgetWarning: return "Five minutes of a daily budget left.";
        case NotificationKind::budgetSpent: return "A budget is spent and the shield is back.";
        case NotificationKind::anchorDropped:
            return "The anchor dropped on a schedule, or on another device.";
        case NotificationKind::anchorLifted: return "A timed anchor's time came and it lifted.";
        case NotificationKind::looseningWarning:
            return "An hour before a queued loosening lands \u2014 time to cancel it.";
        case NotificationKind::looseningLanded: return "A queued change has landed.";
        case NotificationKind::weeklyDigest: return "Monday morning, the week just gone.";
    }
    return "";
}

// The stored set lists what is muted, so a kind missing from it counts as on, and an empty set
// means everything is on.
bool isOn(const NotificationKindSet& muted, NotificationKind kind) {
    return !muted.contains(kind);
}

// Rows follow the order of NotificationKinds::all, and a kind left out of that list gets no row
// whatever the muted set says.
std::vector<NotificationRow> notificationRows(const NotificationKindSet& muted) {
    std::vector<NotificationRow> rows;
    for (const NotificationKind kind : NotificationKinds::all) {
        rows.push_back({kind, std::string(NotificationKinds::title(kind)),
                        std::string(explanation(kind)), isOn(muted, kind)});
    }
    return rows;
}

std::string digestLine(const NotificationKindSet& muted, std::optional<bool> granted,
                       const Calendar& calendar) {
    // A muted digest returns before the permission is looked at, since a warning about
    // notifications would not matter for one that is not sent.
    if (!isOn(muted, NotificationKind::weeklyDigest)) {
        return "The record stays at the foot of the sidebar.";
    }
    std::string line = "The last seven days, as a notification on Monday at " +
                       TimeFormat::minute(digestMinute, calendar) + ".";
    // An empty optional also differs from true, so an unknown permission gives the same warning as
    // a refused one; only a definite yes leaves it out.
    if (granted != true) {
        line += " Notifications are off, so nothing will arrive until they are allowed.";
    }
    return line;
}

std::string notificationsFootnote(std::optional<bool> granted) {
    std::string text =
        "Muting one blocks nothing and unblocks nothing, so it takes effect at once \u2014 there "
        "is no delay to wait out. This computer's own answers; your iPhone keeps its own.";
    if (granted != true) {
        text += " Notifications are off for Kestrova, so none of them arrive until they are "
                "allowed.";
    }
    return text;
}

// --- Setup and diagnostics ---------------------------------------------------------------

std::string setupNotSaved(const std::string& reason) {
    std::string said = "Your setup was not saved.";
    if (!reason.empty()) {
        const char last = reason.back();
        said += " " + reason + (last == '.' || last == '!' || last == '?' ? "" : ".");
    }
    return said;
}

Tint dotTint(Diagnostics::Level level) {
    switch (level) {
        case Diagnostics::Level::good: return Tint::moss;
        case Diagnostics::Level::attention: return Tint::amber;
        case Diagnostics::Level::problem: return Tint::ember;
    }
    // A level outside the enum is shown as a problem rather than as good.
    return Tint::ember;
}

}  // namespace kestrova::app::SettingsRows

/*
 * Turns the Anchor's profile, the link's status and the time into the words, tints and choices
 * that the pane draws. The functions keep no state and touch no widgets: each result follows from
 * the arguments, with the moment and calendar passed in. stateCard() and settingsRows() gather the
 * smaller summaries into what AnchorPane::refreshSetUp() shows, while body() and guideAction()
 * decide which part is on show. Whether the Anchor holds is always asked of
 * AnchorScheduleSummaries::isHolding, so the card and footnote agree for the same moment.
 */
#include "app/views/anchor/AnchorPaneRows.h"

#include <algorithm>
#include <cctype>

#include "app/views/anchor/AnchorScheduleSummaries.h"
#include "foundation/Calendar.h"
#include "core/policy/DropRefusal.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app::AnchorPaneRows {

namespace {

// A string_view does not join to a std::string with +, hence the std::string(separator) where
// sentences are built.
constexpr std::string_view separator = " \u00B7 ";

// The three sets TimeFormat::days names in words read in lower case inside a sentence.
std::string daysInSentence(Weekdays days, const Calendar& calendar) {
    std::string text = TimeFormat::days(days, calendar);
    if (days == Weekdays::workdays || days == Weekdays::everyDay || days == Weekdays::weekend) {
        // The parameter is unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold for bytes outside ASCII.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
    }
    return text;
}

}  // namespace

// The match is exact, so "Scope" with a capital gives nothing. It is the inverse of rawValue(),
// and a new screen has to be added to both.
std::optional<Screen> screen(std::string_view raw) {
    if (raw == "schedule") {
        return Screen::schedule;
    }
    if (raw == "scope") {
        return Screen::scope;
    }
    if (raw == "phone") {
        return Screen::phone;
    }
    return std::nullopt;
}

std::string rawValue(Screen screen) {
    switch (screen) {
        case Screen::schedule: return "schedule";
        case Screen::scope: return "scope";
        case Screen::phone: return "phone";
    }
    return {};
}

// An open screen wins over an unfinished guide. A guide without steps counts as finished, since
// any_of is false for an empty range.
Body body(std::optional<Screen> screen, const HalfGuide& guide) {
    if (screen) {
        return Body::subScreen;
    }
    const bool unfinished = std::any_of(guide.steps.begin(), guide.steps.end(),
                                        [](const HalfGuide::Step& step) { return !step.isDone; });
    return unfinished ? Body::guide : Body::setUp;
}

std::string momentWords(Date moment, Date now, const Calendar& calendar) {
    const std::int64_t days = Policy::daysAhead(moment, now, calendar);
    const std::string time = TimeFormat::clock(moment, calendar);
    if (days == 0) {
        return time;
    }
    if (days == 1) {
        return "tomorrow at " + time;
    }
    if (days == -1) {
        return "yesterday at " + time;
    }
    // Within the week the weekday names the day unambiguously; further off the date does.
    if (days > -7 && days < 7) {
        // Six days either way still gets the weekday; at seven the name would be today's own, so
        // the date takes over. The weekday alone does not tell past from future: stateLine() adds
        // "since" or "lifts" for that.
        return TimeFormat::weekdayName(days, false, now, calendar) + " at " + time;
    }
    return TimeFormat::day(moment, calendar) + " at " + time;
}

std::string stateLine(const AnchorProfile& anchor, Date now, bool cloudAvailable,
                      const Calendar& calendar) {
    const std::string held = anchor.heldDescription();
    // A holding Anchor always says so; "since" only when the moment is known.
    if (AnchorScheduleSummaries::isHolding(anchor, now)) {
        std::string line = held;
        if (anchor.anchoredAt) {
            line += " since " + momentWords(*anchor.anchoredAt, now, calendar);
        }
        if (anchor.until) {
            line += std::string(separator) + "lifts " + momentWords(*anchor.until, now, calendar);
        }
        return line;
    }
    if (!cloudAvailable) {
        return held + std::string(separator) + "sync folder unreachable";
    }
    return held + std::string(separator) + "ready";
}

std::string listFootnote(const AnchorProfile& anchor, Date now) {
    // Holding is tested before the scope because the advice on releasing applies to either scope.
    if (AnchorScheduleSummaries::isHolding(anchor, now)) {
        return "Scan the paired tag in Kestrova on your iPhone to release it, there and here. "
               "The list cannot change until then.";
    }
    if (anchor.scope == AnchorProfile::Scope::everythingExcept) {
        return "Everything not listed here is blocked while anchored: apps are quit, and sites "
               "go to the shield page. The desktop, the file manager and system settings are "
               "never blocked.";
    }
    return "Anything here is blocked while anchored. Windows and budgets still apply the rest "
           "of the time.";
}

StateCard stateCard(const AnchorProfile& anchor, Date now, bool cloudAvailable,
                    const Calendar& calendar) {
    StateCard card;
    card.holding = AnchorScheduleSummaries::isHolding(anchor, now);
    card.eyebrow = card.holding ? "Anchored" : "Free";
    card.eyebrowTint = card.holding ? Tint::ember : Tint::moss;
    card.line = stateLine(anchor, now, cloudAvailable, calendar);
    // The folder's reach does not hide the button; the line then says it is unreachable, and a
    // drop may come back with a refusal.
    card.showsDrop = !card.holding;
    return card;
}

GuideAction guideAction(std::optional<std::size_t> liveIndex) {
    if (!liveIndex) {
        return GuideAction::none;
    }
    // The numbers are positions in the Anchor guide's steps, so reordering those steps means
    // changing these cases too.
    switch (*liveIndex) {
        case 0: return GuideAction::checkAgain;
        case 1: return GuideAction::chooseApps;
        case 2: return GuideAction::drop;
        default: return GuideAction::none;
    }
}

std::optional<std::string> guideCaution(bool cloudAvailable) {
    if (cloudAvailable) {
        return std::nullopt;
    }
    // The same words a drop is refused with.
    return std::string(Policy::DropRefusal(Policy::DropRefusal::noCloud).message());
}

// Uses the same test as AnchorGuideAction::linkDetail(), which picks between the two coloured
// texts.
Tint linkDetailTint(bool cloudAvailable) { return cloudAvailable ? Tint::muted : Tint::ember; }

// Two or more schedules are only counted, as "2 drop times". A single one is spelled out:
// minuteOfDay 1320 is 22 × 60, so its time is ten in the evening, followed by the days and how it
// lifts.
std::string scheduleSummary(const std::vector<AnchorSchedule>& schedules,
                            const Calendar& calendar) {
    if (schedules.empty()) {
        return "No drop times";
    }
    if (schedules.size() > 1) {
        return std::to_string(schedules.size()) + " drop times";
    }
    const AnchorSchedule& only = schedules.front();
    // This tests whether a lift is set, not its value, so a lift at minute 0, midnight, still
    // reads as "lifts" and a time.
    const std::string lift = only.liftMinuteOfDay
                                 ? "lifts " + TimeFormat::minute(*only.liftMinuteOfDay, calendar)
                                 : std::string("until the tag");
    return TimeFormat::minute(only.minuteOfDay, calendar) + " " +
           daysInSentence(only.days, calendar) + std::string(separator) + lift;
}

std::string scopeSummary(AnchorProfile::Scope scope) {
    return scope == AnchorProfile::Scope::everythingExcept ? "Everything except a list"
                                                           : "Chosen apps";
}

std::string phoneSummary(const AnchorSync::LinkStatus& link, std::size_t devices,
                         const Calendar& calendar) {
    // An unreachable folder is reported first, whatever the enrolment says. Past both tests, one
    // device gives "1 other", and none gives "0 others".
    if (!link.cloudAvailable) {
        return "Not linked" + std::string(separator) + "sync folder unreachable";
    }
    if (!link.enrolled) {
        return "Off the link" + std::string(separator) +
               "link this computer to be locked with your iPhone";
    }
    return link.headline(calendar) + std::string(separator) + std::to_string(devices) + " other" +
           (devices == 1 ? "" : "s");
}

Tint phoneDot(const AnchorSync::LinkStatus& link) {
    if (link.isLinked()) {
        return Tint::moss;
    }
    // Amber means the folder is reachable but the link is not complete; ember means the folder is
    // out of reach.
    return link.cloudAvailable ? Tint::amber : Tint::ember;
}

std::vector<SettingsRow> settingsRows(const AnchorProfile& anchor,
                                      const AnchorSync::LinkStatus& link, std::size_t devices,
                                      const Calendar& calendar) {
    // The pane fills its three buttons from this list by index, so the order and the number of
    // rows have to follow its `screens` array. Only the devices row carries a status dot.
    return {
        {"Schedule", scheduleSummary(anchor.schedules, calendar), std::nullopt, Screen::schedule},
        {"Scope", scopeSummary(anchor.scope), std::nullopt, Screen::scope},
        {"Devices", phoneSummary(link, devices, calendar), phoneDot(link), Screen::phone},
    };
}

}  // namespace kestrova::app::AnchorPaneRows

/*
 * Works out the home view's toolbar items, header lines and list filter as plain values. For the
 * Rules half, header() turns a Policy::Summary into a headline and a subline; for the Anchor half
 * it reads the AnchorProfile directly. The current moment and the calendar are passed in, so the
 * time texts depend on their arguments and not on a clock read here.
 */
#include "app/views/sheetkit/HomeRows.h"

#include "core/policy/Clock.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"
#include "foundation/Calendar.h"
#include "foundation/Unicode.h"

namespace kestrova::app::HomeRows {

namespace {

// " +2" for three names, nothing for one.
std::string morePart(const std::vector<std::string>& names) {
    // The size check also covers an empty list, where size() - 1 would wrap round to a huge
    // number.
    return names.size() > 1 ? " +" + std::to_string(names.size() - 1) : std::string();
}

// Gives the time alone for an opening today and puts the weekday in front for another day.
std::string openingTime(Date at, Date now, const Calendar& calendar) {
    const std::int64_t days = Policy::daysAhead(at, now, calendar);
    if (days == 0) {
        return TimeFormat::clock(at, calendar);
    }
    return TimeFormat::weekdayName(days, false, now, calendar) + " " +
           TimeFormat::clock(at, calendar);
}

// Only the chosen scope can come to nothing; empty kinds under another scope do not count as an
// empty choice.
bool choosesNothing(const AnchorProfile& anchor) {
    return anchor.scope == AnchorProfile::Scope::chosen && anchor.kinds.empty();
}

}  // namespace

RootScreen rootScreen(bool isOnboarded) {
    return isOnboarded ? RootScreen::home : RootScreen::onboarding;
}

Policy::Summary toolbarSummary(const SharedState& state, Date now, const std::string& zone,
                               const Calendar& calendar) {
    return toolbarSummary(LandedState(state, now, zone, calendar), calendar);
}

// State, config, moment and statuses all come from the one LandedState, so the names and counts in
// the summary agree with each other.
Policy::Summary toolbarSummary(const LandedState& landed, const Calendar& calendar) {
    const SharedState& state = landed.landed();
    return Policy::summary(state, state.config, landed.now(), calendar, landed.statuses());
}

// With nothing pending the item is an icon; with 3 it becomes the text "3 pending" and no icon.
// The last field stays the same, so the item keeps one description.
ToolbarItem pendingItem(const Policy::Summary& summary) {
    if (summary.pendingCount < 1) {
        return {"Pending changes", "clock.arrow.circlepath", Tint::cream, "Pending changes"};
    }
    return {std::to_string(summary.pendingCount) + " pending", "", Tint::pending,
            "Pending changes"};
}

ToolbarItem settingsItem() { return {"Settings", "gearshape", Tint::cream, "Settings"}; }

ToolbarItem helpItem() { return {"Help", "questionmark", Tint::cream, "Help"}; }

ToolbarItem addItem(Half half, Half anchorHalfAdds) {
    const bool toAnchor = addDestination(half, anchorHalfAdds) == Half::anchor;
    return {"Add", "plus", Tint::cream, toAnchor ? "Add to the anchor" : "Add an app or website"};
}

// The setting counts on the Anchor half only: there it may send + to either half, while the Rules
// half ignores it.
Half addDestination(Half half, Half anchorHalfAdds) {
    return half == Half::anchor ? anchorHalfAdds : Half::rules;
}

AddChoices::Captions addCaptions(Half destination) {
    return destination == Half::anchor ? AddChoices::anchorCaptions() : AddChoices::rulesCaptions();
}

// The first case that fits wins: a timed opening, then all-day names, then the counts. Three open
// names A, B and C give "A +2 open · " and the countdown.
std::string headline(const Policy::Summary& summary, Date now) {
    if (summary.openUntil && !summary.openNames.empty()) {
        return summary.openNames.front() + morePart(summary.openNames) + " open · " +
               TimeFormat::countdown(now, *summary.openUntil);
    }
    if (!summary.allDayNames.empty()) {
        return summary.allDayNames.front() + morePart(summary.allDayNames) + " open all day";
    }
    if (summary.isEmpty()) {
        return "No unblock button.";
    }
    if (summary.blockedCount >= 1) {
        return std::to_string(summary.blockedCount) + " blocked.";
    }
    // Left for a summary that is not empty but has nothing blocked.
    return "Nothing enforced yet.";
}

std::optional<std::string> subline(const Policy::Summary& summary, Date now,
                                   const Calendar& calendar) {
    // A timed opening takes the headline from the all-day names, so their budget line is passed
    // over and the next opening or the waiting count is told instead.
    if (!summary.openUntil && !summary.allDayNames.empty()) {
        return "Up to the budget · resets at midnight";
    }
    if (summary.nextOpenAt && !summary.nextOpenNames.empty()) {
        return summary.nextOpenNames.front() + " opens " +
               openingTime(*summary.nextOpenAt, now, calendar);
    }
    if (summary.unconfiguredCount >= 1) {
        return std::to_string(summary.unconfiguredCount) + " waiting for a schedule";
    }
    return std::nullopt;
}

std::string since(Date anchoredAt, Date now, const Calendar& calendar) {
    // The arguments are swapped on purpose to count backwards: yesterday gives 1. Six days ago
    // still reads as a weekday, seven would name today's weekday and so gets the date, and a
    // negative count also falls through to the date.
    const std::int64_t daysAgo = Policy::daysAhead(now, anchoredAt, calendar);
    if (daysAgo == 0) {
        return "since " + TimeFormat::clock(anchoredAt, calendar);
    }
    // Within the week the weekday names the day unambiguously; further back the date does.
    if (daysAgo > 0 && daysAgo < 7) {
        return "since " + TimeFormat::weekdayAndTime(anchoredAt, calendar);
    }
    return "since " + TimeFormat::day(anchoredAt, calendar) + ", " +
           TimeFormat::clock(anchoredAt, calendar);
}

std::string anchorSubline(const AnchorProfile& anchor, Date now, bool cloudAvailable, bool hasKey,
                          const Calendar& calendar) {
    // A holding Anchor always says so, also when the moment it went down is unknown.
    if (anchor.holds(now)) {
        const std::string lifts = "your iPhone's tag lifts it";
        return anchor.anchoredAt ? since(*anchor.anchoredAt, now, calendar) + " · " + lifts
                                 : lifts;
    }
    // Only the first obstacle is told: the sync folder, then the missing key, then the empty
    // choice. The Anchor reads as ready when none is left.
    if (!cloudAvailable) {
        return "Sync folder unreachable · nothing can be released";
    }
    if (!hasKey) {
        return "no iPhone on the link";
    }
    if (choosesNothing(anchor)) {
        return "choose what it holds";
    }
    return "ready to drop";
}

// Fills the header for one half. facts.state must not be null, as it is dereferenced at once for
// either half.
Header header(const HeaderFacts& facts, const Calendar& calendar) {
    const AnchorProfile& anchor = facts.state->config.anchor;
    const bool holding = anchor.holds(facts.now);
    Header result;
    if (facts.half == Half::anchor) {
        result.eyebrow = holding ? HeaderLine{"Anchored", Tint::ember} : HeaderLine{"Free", Tint::moss};
        result.headline = choosesNothing(anchor) ? "Nothing held yet" : anchor.heldDescription();
        result.subline = HeaderLine{
            anchorSubline(anchor, facts.now, facts.cloudAvailable, facts.hasKey, calendar),
            Tint::muted};
        return result;
    }
    // A summary the caller already has is used as it is; otherwise one is computed here from the
    // state.
    const Policy::Summary summary =
        facts.summary ? *facts.summary
                      : toolbarSummary(*facts.state, facts.now, facts.zone, calendar);
    result.eyebrow = {"Kestrova", Tint::amber};
    result.headline = headline(summary, facts.now);
    if (auto line = subline(summary, facts.now, calendar)) {
        result.subline = HeaderLine{*line, Tint::muted};
    }
    // Only the Rules half needs this extra line, since the Anchor half says the same in its
    // eyebrow and headline.
    if (holding) {
        result.anchored = HeaderLine{"Anchored · " + anchor.heldDescription(), Tint::ember};
    }
    return result;
}

bool showsFilter(Half half, const Config& config) {
    const std::size_t count =
        half == Half::anchor ? config.anchor.kinds.size() : config.targets.size();
    // Strictly more than the threshold: a list of exactly that length shows no filter.
    return count > filterThreshold;
}

bool matches(std::string_view name, std::string_view filter) {
    if (filter.empty()) {
        return true;
    }
    // Both sides are lowercased and the filter may sit anywhere in the name, so "AI" finds "Mail".
    return Unicode::lowercased(name).find(Unicode::lowercased(filter)) != std::string::npos;
}

std::string noMatches(std::string_view filter) {
    return "Nothing matches \u201C" + std::string(filter) + "\u201D.";
}

}  // namespace kestrova::app::HomeRows

/*
 * Turns a status entry into the texts, tones and hourglass state that the widget shows.
 * StatusWidgetLines::of tries four cases in order: open now, a next opening, open all day, and at
 * rest. The first that holds fills the main lines, and the footers and hourglass are added
 * whichever it was. Nothing here reads a clock: the entry's own date decides the case, and big
 * takes the current moment from its caller.
 */
#include "widget/StatusWidgetLines.h"

#include <algorithm>

#include "foundation/Calendar.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"
#include "foundation/WordList.h"

namespace kestrova::widget {

namespace {

using Summary = Policy::Summary;

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// The main lines of the resting case, which has no big line. An empty `detail` leaves that line
// out.
struct Block {
    std::string eyebrow;
    StatusWidgetLines::Tone tone;
    std::string name;
    std::optional<std::string> detail;
};

std::string waiting(std::int64_t unconfigured) {
    return std::to_string(unconfigured) + " waiting for a schedule";
}

// Nothing open and nothing coming. Targets without a rule block nothing, so "All
// blocked" is only said when every target is blocked (or the Anchor holds alone).
Block restingBlock(const Summary& summary) {
    using Tone = StatusWidgetLines::Tone;
    if (summary.isEmpty()) {
        return {"Kestrova", Tone::amber, "Nothing managed", "Open Kestrova to add apps."};
    }
    const auto unconfigured = summary.unconfiguredCount;
    // From here on something is blocked or the Anchor holds, since this return takes the rest.
    if (summary.blockedCount == 0 && !summary.isAnchored) {
        return {"Kestrova", Tone::amber, "Nothing enforced yet.",
                unconfigured > 0 ? std::optional(waiting(unconfigured)) : std::nullopt};
    }
    const std::string blocked = std::to_string(summary.blockedCount);
    // With 3 blocked and none unconfigured this reads "All blocked" and "3 blocked all day". With
    // 3 blocked and 2 unconfigured it falls through to "3 blocked." and "2 waiting for a
    // schedule".
    if (unconfigured == 0 || summary.blockedCount == 0) {
        return {"Blocked", Tone::muted, "All blocked", blocked + " blocked all day"};
    }
    return {"Blocked", Tone::muted, blocked + " blocked.", waiting(unconfigured)};
}

// One budget is named only when every target opening then has it; differing budgets are
// each named, and where one of them has none, none is named.
std::string nextDetail(const Summary& summary) {
    // Distinct budgets in the order first met: 30, 30 and 60 leave 30 and 60, and both are named.
    // With 30 and a target without a budget, someUnlimited rules out both budget texts and the
    // blocked count is shown instead.
    std::vector<std::int64_t> budgets;
    bool someUnlimited = false;
    for (const auto& budget : summary.nextOpenBudgets) {
        if (!budget) {
            someUnlimited = true;
        } else if (std::find(budgets.begin(), budgets.end(), *budget) == budgets.end()) {
            budgets.push_back(*budget);
        }
    }
    if (budgets.size() > 1 && !someUnlimited) {
        std::vector<std::string> texts;
        for (const std::int64_t minutes : budgets) {
            texts.push_back(TimeFormat::budget(minutes));
        }
        return WordList::joined(texts) + " budgets";
    }
    if (summary.nextOpenBudgetMinutes && budgets.size() <= 1 && !someUnlimited) {
        return TimeFormat::budget(*summary.nextOpenBudgetMinutes) + " budget";
    }
    return std::to_string(summary.blockedCount) + " blocked";
}

std::optional<std::string> pendingText(std::int64_t count) {
    // No text for zero, so the footer is dropped; 1 gives "1 change pending" and 3 gives "3
    // changes pending".
    if (count < 1) {
        return std::nullopt;
    }
    return std::to_string(count) + " change" + (count == 1 ? "" : "s") + " pending";
}

}  // namespace

StatusWidgetLines StatusWidgetLines::of(const StatusEntry& entry, const Calendar& calendar) {
    const Summary& summary = entry.summary;
    // The end is exclusive: an entry dated exactly at openUntil no longer counts as open and goes
    // on to the later cases.
    const bool open = summary.openUntil && *summary.openUntil > entry.date &&
                      !summary.openNames.empty();
    const bool allDay = !open && !summary.nextOpenAt && !summary.allDayNames.empty();

    StatusWidgetLines lines;
    if (open) {
        lines.eyebrow = "Open now";
        lines.name = joined(summary.openNames);
        // Keeps the moment and not a finished text, so the countdown can move on without the lines
        // being worked out again. bigText stays empty in this case.
        lines.countdownTo = summary.openUntil;
        lines.detail = "until " + TimeFormat::clock(*summary.openUntil, calendar);
    } else if (summary.nextOpenAt) {
        lines.eyebrow = "Next";
        lines.name = joined(summary.nextOpenNames);
        lines.bigText = nextText(*summary.nextOpenAt, entry.date, calendar);
        lines.detail = nextDetail(summary);
    } else if (allDay) {
        lines.eyebrow = "Open all day";
        lines.eyebrowTone = Tone::moss;
        lines.name = joined(summary.allDayNames);
        lines.detail = "budget resets at midnight";
    } else {
        Block block = restingBlock(summary);
        lines.eyebrow = std::move(block.eyebrow);
        lines.eyebrowTone = block.tone;
        lines.name = std::move(block.name);
        lines.detail = std::move(block.detail);
    }
    // In the all-day case these names already stand in the name line, so the footer would say them
    // twice.
    if (!summary.allDayNames.empty() && !allDay) {
        lines.allDayFooter = joined(summary.allDayNames) + " open all day";
    }
    lines.pendingFooter = pendingText(summary.pendingCount);
    lines.hourglass = HourglassState::of(summary, entry.date, calendar);
    return lines;
}

std::optional<std::string> StatusWidgetLines::big(Date now) const {
    if (countdownTo) {
        return TimeFormat::countdown(now, *countdownTo);
    }
    return bigText;
}

std::string StatusWidgetLines::nextText(Date moment, Date from, const Calendar& calendar) {
    switch (Policy::daysAhead(moment, from, calendar)) {
        case 0:
            return TimeFormat::clock(moment, calendar);
        case 1:
            return "tmrw " + TimeFormat::clock(moment, calendar);
        // Takes any distance other than today and tomorrow, so a moment before the day of `from`
        // would also read as weekday and time.
        default:
            return TimeFormat::weekdayAndTime(moment, calendar);
    }
}

}  // namespace kestrova::widget

/*
 * Words a target's state and its pending change as single lines. The detail line comes from a
 * chain of tests in which the first match wins, so their order decides what is shown when several
 * apply. Only a rule that is alike on all days gets the general schedule; otherwise today's
 * windows are spelled out.
 */
#include "core/kit/RowCopy.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "foundation/Calendar.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::RowCopy {

namespace {

const std::string separator = " \u00b7 ";

// A rule with no windows passes too, since a test over an empty list holds.
bool everyWindowEveryDay(const Rule& rule) {
    return std::all_of(rule.windows.begin(), rule.windows.end(),
                       [](const TimeWindow& w) { return w.days == Weekdays::everyDay; });
}

// A missing list, or one without exactly seven entries, counts as the same budget daily. Six days
// of 60 minutes and one of 30 do not.
bool sameBudgetEveryDay(const Rule& rule) {
    const auto& budgets = rule.budgetByWeekday;
    if (!budgets || budgets->size() != 7) {
        return true;
    }
    return std::all_of(budgets->begin(), budgets->end(),
                       [&](std::int64_t minutes) { return minutes == budgets->front(); });
}

}  // namespace

std::string detail(const Target& target, const TargetStatus& status, Date now,
                   const Calendar& calendar) {
    if (!target.rule) {
        return "Not enforced yet";
    }
    const Rule& rule = *target.rule;
    if (!rule.isEverAllowed()) {
        return "Blocked all day";
    }
    const int weekday = calendar.weekday(now);
    const std::string budget = TimeFormat::budget(rule.dayBudget(weekday));
    // Tested before the schedule, so a spent budget replaces the hours.
    if (status.isExhausted()) {
        return "Used up today" + separator + budget;
    }
    // Both must hold: the schedule line names no day, yet the budget beside it is the one for
    // today's weekday.
    if (everyWindowEveryDay(rule) && sameBudgetEveryDay(rule)) {
        return TimeFormat::schedule(rule, calendar) + separator + budget;
    }
    const std::vector<TimeWindow> today = rule.windowsOn(weekday);
    if (today.empty()) {
        return "Not today";
    }
    std::string text = "Today ";
    for (std::size_t i = 0; i < today.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += TimeFormat::minute(today[i].startMinute, calendar) + "\u2013" +
                TimeFormat::minute(today[i].endMinute, calendar);
    }
    return text + separator + budget;
}

std::string pendingLine(const PendingChange& change, const Calendar& calendar) {
    return "Change pending" + separator + TimeFormat::dateAndTime(change.effectiveAt, calendar);
}

}  // namespace kestrova::RowCopy

/*
 * Chooses the title and subtitle of the shield card by switching on the kind of the target's
 * status. A missing status is answered first with generic words, so the switch can read the status
 * freely. Openings and budgets are worded by TimeFormat, with budgetOn picking the budget of the
 * weekday that matters: today's for a spent budget, the opening day's for a closed target.
 */
#include "core/policy/ShieldText.h"

#include <algorithm>

#include "foundation/Calendar.h"
#include "core/policy/TargetStatus.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::ShieldText {

namespace {

// A rule's budget on the weekday of `day`; empty without a rule. No budget reads as
// 24 hours.
std::string budgetOn(Date day, const std::optional<Rule>& rule, const Calendar& calendar) {
    if (!rule) {
        return {};
    }
    return TimeFormat::budget(rule->dayBudget(calendar.weekday(day)));
}

}  // namespace

Text text(const std::string& name, const std::optional<TargetStatus>& status,
          const std::optional<Rule>& rule, Date now, const Calendar& calendar) {
    if (!status) {
        return {"Blocked by Kestrova", "This is part of a blocked category."};
    }
    switch (status->kind()) {
        case TargetStatus::Kind::open:
            return {"Opening\u2026", "Kestrova is lifting the shield. Try again in a moment."};
        case TargetStatus::Kind::exhausted: {
            std::string opening;
            if (const auto& next = status->nextOpen()) {
                opening = "Opens " + TimeFormat::nextOpen(*next, now, calendar) + ".";
            }
            return {"Time's up for today", "You used your " + budgetOn(now, rule, calendar) +
                                               " for " + name + ". " + opening};
        }
        case TargetStatus::Kind::closed: {
            const NextOpen next = status->nextOpen().value_or(NextOpen{});
            // The opening's date: its minute is a reading of that day's clock.
            const int days = int(std::clamp<std::int64_t>(next.daysAhead, -1000000, 1000000));
            // Budgets can differ by weekday, so an opening 2 days ahead of a Monday quotes
            // Wednesday's budget. The clamp above keeps the 64-bit day count within int for this
            // call.
            const Date openingDay = calendar.addingDays(days, now);
            return {name + " opens " + TimeFormat::nextOpen(next, now, calendar),
                    "You get " + budgetOn(openingDay, rule, calendar) + " per day."};
        }
        case TargetStatus::Kind::anchored:
            return {name + " is anchored", "Unanchor with your tag in Kestrova."};
        case TargetStatus::Kind::unconfigured:
            return {"Not enforced yet", "Open Kestrova and set a schedule for " + name + "."};
        case TargetStatus::Kind::blockedAllDay:
            return {name + " is blocked", "It is blocked all day."};
    }
    // The switch has no default, which lets a compiler warn when a new kind lacks a case.
    return {};
}

}  // namespace kestrova::ShieldText

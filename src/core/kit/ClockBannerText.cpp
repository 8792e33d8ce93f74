/*
 * Words the reason the clock or zone is not trusted, and picks its symbol. text() looks at which
 * alternative the variant holds and passes it to driftText or zoneText; the latter uses end() to
 * tell when the old zone is given up.
 */
#include "core/kit/ClockBannerText.h"

#include "foundation/Calendar.h"
#include "core/policy/Clock.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::ClockBannerText {

namespace {

std::string driftText(const Drift& drift) {
    return "Your clock is " + Clock::describe(drift.seconds) + " " +
           (drift.seconds > 0 ? "ahead" : "behind") +
           ". Kestrova is keeping its own time until it is back.";
}

// The end of a hold: its time, and its day when that is not today.
std::string end(Date until, Date now, const Calendar& calendar) {
    std::string text = TimeFormat::clock(until, calendar);
    const std::string day = calendar.dayKey(until);
    // Days are compared by calendar key, not by elapsed hours: at 23:30 a hold ending at 00:30 is
    // already "tomorrow".
    if (day == calendar.dayKey(now)) {
        return text;
    }
    if (day == calendar.dayKey(calendar.addingDays(1, now))) {
        return text + " tomorrow";
    }
    return text + " on " + TimeFormat::day(until, calendar);
}

std::string zoneText(const Zone& zone, Date now, const Calendar& calendar) {
    const std::string& locale = calendar.localeIdentifier();
    return "Your time zone is now " + Clock::zoneName(calendar.timeZoneIdentifier(), locale) +
           ". Kestrova is keeping " + Clock::zoneName(zone.from, locale) + " until " +
           end(zone.until, now, calendar) + ".";
}

}  // namespace

std::string text(const Reason& reason, Date now, const Calendar& calendar) {
    if (const auto* drift = std::get_if<Drift>(&reason)) {
        return driftText(*drift);
    }
    // The variant has just two alternatives, so what is not Drift is Zone; a third would make this
    // std::get throw.
    return zoneText(std::get<Zone>(reason), now, calendar);
}

std::string symbol(const Reason& reason) {
    return std::holds_alternative<Drift>(reason) ? "clock.badge.exclamationmark"
                                                 : "globe.badge.chevron.backward";
}

}  // namespace kestrova::ClockBannerText

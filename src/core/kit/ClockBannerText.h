#pragma once

#include <string>
#include <variant>

#include "foundation/Date.h"

namespace kestrova {

class Calendar;

// Why the wall clock or the time zone is not trusted at the moment, in a sentence.
namespace ClockBannerText {

// The wall clock differs from the trusted time by `seconds`, positive when it is ahead.
struct Drift {
    double seconds = 0;
    friend bool operator==(const Drift&, const Drift&) = default;
};

// The time zone changed; `from` stays in force until `until`.
struct Zone {
    std::string from;
    Date until;
    friend bool operator==(const Zone&, const Zone&) = default;
};

using Reason = std::variant<Drift, Zone>;

// `calendar` is the user's current one: its zone is the new zone, its locale names
// zones, times and days, and `now` is the day the end of a hold is told against.
std::string text(const Reason& reason, Date now, const Calendar& calendar);
// The symbol before the sentence.
std::string symbol(const Reason& reason);

}  // namespace ClockBannerText

}  // namespace kestrova

#pragma once

#include <unicode/uversion.h>

#include <memory>
#include <optional>
#include <string>

#include "foundation/Date.h"

// ICU's namespace is versioned (icu is an alias), so declare inside its own macros.
U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace kestrova {

// Wall-clock fields of a moment in one calendar. weekday: 1 = Sunday ... 7 = Saturday.
struct DateComponents {
    int year = 0;
    int month = 0;  // 1 ... 12
    int day = 0;    // 1 ... 31
    int hour = 0;   // 0 ... 23
    int minute = 0;
    int second = 0;
    int weekday = 0;

    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// The Gregorian calendar of one time zone and locale, backed by ICU, so day
// arithmetic and DST behave like the system calendar the rules were written for.
// A value: copies are independent. A Calendar is used by one thread at a time:
// even its const members update internal state (ICU's fields, an offset cache).
// A moved-from Calendar may only be assigned to or destroyed.
class Calendar {
public:
    // zoneIdentifier: an IANA identifier ("Europe/Berlin"); an unknown one
    // means GMT. localeIdentifier: an ICU locale ("en_US", "de_DE").
    // firstWeekday 0 takes the locale's own first day of the week.
    explicit Calendar(const std::string& zoneIdentifier,
                      const std::string& localeIdentifier = "en_US", int firstWeekday = 0);
    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    static bool isKnownZone(const std::string& zoneIdentifier);

    const std::string& timeZoneIdentifier() const { return zone_; }
    const std::string& localeIdentifier() const { return locale_; }
    int firstWeekday() const { return firstWeekday_; }  // 1 = Sunday ... 7 = Saturday

    DateComponents components(Date date) const;
    int weekday(Date date) const;
    int minuteOfDay(Date date) const;  // 0 ... 1439
    // Seconds east of UTC at that moment.
    int utcOffsetSeconds(Date date) const;

    Date startOfDay(Date date) const;
    // Calendar days: keeps the wall time where it exists, as the system calendar does.
    Date addingDays(int days, Date date) const;
    // Elapsed time.
    Date addingMinutes(long long minutes, Date date) const;
    // The moment with these wall-clock fields (weekday ignored); nothing when the
    // fields are out of range (years 1 ... 9999). A wall time skipped by a DST change
    // moves forward by the length of the gap (02:30 -> 03:30); a repeated one is the
    // first occurrence.
    std::optional<Date> date(const DateComponents& components) const;
    // The first moment strictly after `after` whose wall clock reads hour:minute:00;
    // a time skipped by a DST change moves to the next existing minute; a repeated
    // one counts only at its first occurrence.
    std::optional<Date> nextDate(Date after, int hour, int minute) const;

    // "%04d-%02d-%02d" of the local date.
    std::string dayKey(Date date) const;

private:
    // A stretch of time in which the zone's offset does not change. Inside the one
    // last looked up, fields come from plain arithmetic instead of ICU.
    struct OffsetSpan {
        double start = 0;  // seconds since 1970, inclusive
        double end = 0;    // exclusive
        int offset = 0;    // seconds east of UTC
        bool valid = false;
    };

    // Local wall-clock seconds since 1970 of `seconds`, when the fast path covers it.
    std::optional<long long> localSeconds(double seconds) const;
    void findSpan(double seconds) const;
    DateComponents icuComponents(Date date) const;

    std::string zone_;
    std::string locale_;
    int firstWeekday_ = 1;
    std::unique_ptr<icu::Calendar> calendar_;
    mutable OffsetSpan span_;
};

}  // namespace kestrova

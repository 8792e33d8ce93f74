/*
 * Converts between seconds since 1970 and ISO 8601 text with plain integer arithmetic, without
 * asking the C library or a time zone database. Formatting floors and clamps the moment, splits it
 * into a day number and a second of the day, and turns the day number into a civil date. Parsing
 * runs the other way: digits, separators and field ranges are checked in turn, then the fields
 * become a day number and the zone offset is subtracted. Both directions share the same two
 * bounds, and no call leaves state behind for another.
 */
#include "foundation/Date.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kestrova {

namespace {

constexpr std::int64_t secondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // January and February count as the last months of the previous year, which puts the leap day
    // at the very end of the shifted year.
    year -= month <= 2 ? 1 : 0;
    // Integer division truncates toward zero, so negative years are moved down first to get a
    // floor: year -1 gives era -1 and yearOfEra 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days since 1 March: 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5 = 306.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the shifted year is 1969: era 4, yearOfEra 369, dayOfEra 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of daysFromCivil; both must keep the same March-based year and the same day shift.
constexpr Civil civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Leap days are taken out before dividing by 365, or the last day of a leap year would land in
    // the next one. The final day of an era, 146096, becomes 145999 and yields year 399, not 400.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400;
    // Undoes the March-based year: January and February belong to the following civil year.
    return {month <= 2 ? year + 1 : year, month, day};
}

constexpr bool isLeapYear(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr unsigned daysInMonth(std::int64_t year, unsigned month) {
    constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// The range four year digits can hold: 0000-01-01T00:00:00Z ... 9999-12-31T23:59:59Z.
constexpr std::int64_t firstWritableSecond = daysFromCivil(0, 1, 1) * secondsPerDay;
constexpr std::int64_t lastWritableSecond = daysFromCivil(10000, 1, 1) * secondsPerDay - 1;

// Reads exactly `count` decimal digits at `position`.
std::optional<unsigned> digits(std::string_view text, std::size_t position, std::size_t count) {
    if (position + count > text.size()) {
        return std::nullopt;
    }
    unsigned value = 0;
    // Signs and spaces are refused too, which a library number parser might let through.
    for (std::size_t i = position; i < position + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

bool hasAt(std::string_view text, std::size_t position, char expected) {
    return position < text.size() && text[position] == expected;
}

// "Z", or "+HH:MM" / "+HHMM" (either sign), as seconds east of UTC.
std::optional<std::int64_t> offsetSeconds(std::string_view zone) {
    if (zone == "Z") {
        return 0;
    }
    // The length alone chooses the form: six characters need the colon, five must do without it.
    if (zone.size() != 5 && zone.size() != 6) {
        return std::nullopt;
    }
    if (zone[0] != '+' && zone[0] != '-') {
        return std::nullopt;
    }
    const bool colon = zone.size() == 6;
    if (colon && zone[3] != ':') {
        return std::nullopt;
    }
    const auto hours = digits(zone, 1, 2);
    const auto minutes = digits(zone, colon ? 4 : 3, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    // "-0530" gives (5 * 60 + 30) * 60 = 19800, returned as -19800. The value is widened to a
    // signed type before it is negated.
    const std::int64_t seconds = (*hours * 60 + *minutes) * 60;
    return zone[0] == '+' ? seconds : -seconds;
}

}  // namespace

Date Date::wholeSeconds() const {
    return Date{std::floor(secondsSince1970)};
}

namespace Iso8601 {

std::string format(Date date) {
    // Every moment the four-digit form cannot hold is pinned to the nearest one it can
    // (a NaN to the epoch); JsonWrite::date refuses those instead of storing them.
    double seconds = std::floor(date.secondsSince1970);
    if (std::isnan(seconds)) {
        seconds = 0;
    }
    // The bounds are compared as doubles before the cast, because converting a NaN or an
    // out-of-range double to an integer is undefined behaviour.
    std::int64_t whole = 0;
    if (seconds <= static_cast<double>(firstWritableSecond)) {
        whole = firstWritableSecond;
    } else if (seconds >= static_cast<double>(lastWritableSecond)) {
        whole = lastWritableSecond;
    } else {
        whole = static_cast<std::int64_t>(seconds);
    }
    std::int64_t days = whole / secondsPerDay;
    std::int64_t secondOfDay = whole % secondsPerDay;
    // The remainder takes the sign of the dividend. Second -1 starts as day 0, second -1 and
    // becomes day -1, second 86399: 1969-12-31T23:59:59Z.
    if (secondOfDay < 0) {
        secondOfDay += secondsPerDay;
        --days;
    }
    const Civil civil = civilFromDays(days);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(civil.year), civil.month, civil.day,
                  static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60));
    return buffer;
}

// Floors first, as format does, so a fraction within the last second of 9999 still passes. A NaN
// fails both comparisons.
bool isWritable(Date date) {
    const double seconds = std::floor(date.secondsSince1970);
    return seconds >= static_cast<double>(firstWritableSecond) &&
           seconds <= static_cast<double>(lastWritableSecond);
}

std::optional<Date> parse(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS followed by the zone; nothing else (no fraction, no
    // lower-case separators, no sign before the year).
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    if (!hasAt(text, 4, '-') || !hasAt(text, 7, '-') || !hasAt(text, 10, 'T') ||
        !hasAt(text, 13, ':') || !hasAt(text, 16, ':')) {
        return std::nullopt;
    }
    // The month range must be tested before daysInMonth, which uses the month as an array index.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    // substr cannot throw here: reading the seconds proved that at least 19 characters exist. An
    // empty zone is then refused by offsetSeconds.
    const auto offset = offsetSeconds(text.substr(19));
    if (!offset) {
        return std::nullopt;
    }
    const std::int64_t local =
        daysFromCivil(*year, *month, *day) * secondsPerDay + (*hour * 60 + *minute) * 60 + *second;
    // An eastern offset is ahead of UTC, so it is subtracted: 2026-12-14T01:00:00+02:00 is
    // 2026-12-13T23:00:00Z.
    const std::int64_t utc = local - *offset;
    // An offset can carry a moment past the years the writer holds; refusing it here
    // keeps every document that reads also writable.
    if (utc < firstWritableSecond || utc > lastWritableSecond) {
        return std::nullopt;
    }
    return Date{static_cast<double>(utc)};
}

}  // namespace Iso8601

}  // namespace kestrova

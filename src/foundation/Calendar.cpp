#include "foundation/Calendar.h"

#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>
#include <unicode/ucal.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace kestrova {

namespace {

constexpr long long kSecondsPerDay = 86400;

// The arithmetic path is proleptic Gregorian; ICU switches to Julian before 1582,
// so older (and absurdly far) moments always go through ICU.
constexpr double kFastFrom = -8.0e9;  // 1716
constexpr double kFastTo = 2.5e11;    // 9892

constexpr double kInfinity = std::numeric_limits<double>::infinity();

long long floorDiv(long long value, long long divisor) {
    long long quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}

// 1970-01-01 was a Thursday (5).
int weekdayOfDay(long long daysSince1970) {
    return static_cast<int>(((daysSince1970 + 4) % 7 + 7) % 7) + 1;
}

// Proleptic Gregorian date of local seconds since 1970 (days-to-civil over 400-year eras).
DateComponents componentsOfLocal(long long localSeconds) {
    const long long days = floorDiv(localSeconds, kSecondsPerDay);
    const auto secondOfDay = static_cast<uint32_t>(localSeconds - days * kSecondsPerDay);

    // Days since 0000-03-01: positive in the arithmetic path's range, so unsigned
    // 32-bit division does (it is the bulk of the cost).
    const auto shifted = static_cast<uint32_t>(days + 719468);
    const uint32_t era = shifted / 146097;
    const uint32_t dayOfEra = shifted - era * 146097;
    const uint32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const uint32_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 = March
    const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);

    DateComponents result;
    result.year = static_cast<int>(yearOfEra + era * 400) + (month <= 2);
    result.month = month;
    result.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    result.hour = static_cast<int>(secondOfDay / 3600);
    result.minute = static_cast<int>(secondOfDay / 60 % 60);
    result.second = static_cast<int>(secondOfDay % 60);
    result.weekday = weekdayOfDay(days);
    return result;
}

bool inRange(const DateComponents& c, const icu::GregorianCalendar& calendar) {
    if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12) {
        return false;
    }
    if (c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 ||
        c.second > 59) {
        return false;
    }
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int last = kDaysInMonth[c.month - 1] + (c.month == 2 && calendar.isLeapYear(c.year));
    return c.day >= 1 && c.day <= last;
}

// Lenient: a day past the month's end rolls over, which nextDate relies on.
std::optional<double> icuWallTime(icu::Calendar& calendar, int year, int month, int day, int hour,
                                  int minute, int second, UCalendarWallTimeOption skipped) {
    calendar.clear();
    calendar.setSkippedWallTimeOption(skipped);
    calendar.set(year, month - 1, day, hour, minute, second);
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return millis / 1000;
}

icu::UnicodeString unicode(const std::string& text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

Calendar::Calendar(const std::string& zoneIdentifier, const std::string& localeIdentifier,
                   int firstWeekday)
    : zone_(isKnownZone(zoneIdentifier) ? zoneIdentifier : "GMT"), locale_(localeIdentifier) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_ = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(unicode(zone_)), icu::Locale(locale_.c_str()), status);
    // The rules count on the first occurrence of a repeated wall time.
    calendar_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    if (firstWeekday >= UCAL_SUNDAY && firstWeekday <= UCAL_SATURDAY) {
        calendar_->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday));
    }
    status = U_ZERO_ERROR;
    const UCalendarDaysOfWeek first = calendar_->getFirstDayOfWeek(status);
    firstWeekday_ = U_SUCCESS(status) ? static_cast<int>(first) : UCAL_SUNDAY;
}

Calendar::Calendar(const Calendar& other)
    : zone_(other.zone_),
      locale_(other.locale_),
      firstWeekday_(other.firstWeekday_),
      calendar_(other.calendar_ ? other.calendar_->clone() : nullptr),
      span_(other.span_) {}

Calendar& Calendar::operator=(const Calendar& other) {
    if (this != &other) {
        Calendar copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

bool Calendar::isKnownZone(const std::string& zoneIdentifier) {
    const std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(unicode(zoneIdentifier)));
    icu::UnicodeString resolved;
    zone->getID(resolved);
    return resolved != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

void Calendar::findSpan(double seconds) const {
    span_.valid = false;
    const auto* zone = dynamic_cast<const icu::BasicTimeZone*>(&calendar_->getTimeZone());
    if (zone == nullptr) {
        return;
    }
    const UDate millis = seconds * 1000;
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t daylight = 0;
    zone->getOffset(millis, false, raw, daylight, status);
    if (U_FAILURE(status) || (raw + daylight) % 1000 != 0) {
        return;
    }
    icu::TimeZoneTransition transition;
    span_.start = zone->getPreviousTransition(millis, true, transition)
                      ? transition.getTime() / 1000
                      : -kInfinity;
    span_.end = zone->getNextTransition(millis, false, transition) ? transition.getTime() / 1000
                                                                   : kInfinity;
    span_.offset = (raw + daylight) / 1000;
    span_.valid = span_.start <= seconds && seconds < span_.end;
}

std::optional<long long> Calendar::localSeconds(double seconds) const {
    if (!(seconds >= kFastFrom && seconds < kFastTo)) {
        return std::nullopt;
    }
    if (!span_.valid || !(seconds >= span_.start && seconds < span_.end)) {
        findSpan(seconds);
        if (!span_.valid) {
            return std::nullopt;
        }
    }
    return static_cast<long long>(std::floor(seconds)) + span_.offset;
}

DateComponents Calendar::icuComponents(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(date.secondsSince1970 * 1000, status);
    DateComponents result;
    result.year = calendar_->get(UCAL_YEAR, status);
    result.month = calendar_->get(UCAL_MONTH, status) + 1;
    result.day = calendar_->get(UCAL_DATE, status);
    result.hour = calendar_->get(UCAL_HOUR_OF_DAY, status);
    result.minute = calendar_->get(UCAL_MINUTE, status);
    result.second = calendar_->get(UCAL_SECOND, status);
    result.weekday = calendar_->get(UCAL_DAY_OF_WEEK, status);
    return U_SUCCESS(status) ? result : DateComponents{};
}

DateComponents Calendar::components(Date date) const {
    if (const auto local = localSeconds(date.secondsSince1970)) {
        return componentsOfLocal(*local);
    }
    return icuComponents(date);
}

int Calendar::weekday(Date date) const {
    if (const auto local = localSeconds(date.secondsSince1970)) {
        return weekdayOfDay(floorDiv(*local, kSecondsPerDay));
    }
    return icuComponents(date).weekday;
}

int Calendar::minuteOfDay(Date date) const {
    const DateComponents fields = components(date);
    return fields.hour * 60 + fields.minute;
}

int Calendar::utcOffsetSeconds(Date date) const {
    if (localSeconds(date.secondsSince1970)) {
        return span_.offset;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(date.secondsSince1970 * 1000, status);
    const int millis =
        calendar_->get(UCAL_ZONE_OFFSET, status) + calendar_->get(UCAL_DST_OFFSET, status);
    return U_SUCCESS(status) ? millis / 1000 : 0;
}

Date Calendar::startOfDay(Date date) const {
    if (const auto local = localSeconds(date.secondsSince1970)) {
        const long long midnight = floorDiv(*local, kSecondsPerDay) * kSecondsPerDay - span_.offset;
        // Within a day of the span's start, midnight may be skipped or repeated.
        if (static_cast<double>(midnight) >= span_.start + kSecondsPerDay) {
            return Date{static_cast<double>(midnight)};
        }
    }
    const DateComponents day = components(date);
    const auto start =
        icuWallTime(*calendar_, day.year, day.month, day.day, 0, 0, 0, UCAL_WALLTIME_NEXT_VALID);
    return start ? Date{*start} : date;
}

Date Calendar::addingDays(int days, Date date) const {
    const double target = date.secondsSince1970 + static_cast<double>(days) * kSecondsPerDay;
    // Same offset at both ends: ICU's day arithmetic is plain elapsed time.
    if (localSeconds(date.secondsSince1970) && target >= span_.start && target < span_.end &&
        target >= kFastFrom && target < kFastTo) {
        return Date{target};
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    calendar_->setTime(date.secondsSince1970 * 1000, status);
    calendar_->add(UCAL_DATE, days, status);
    const UDate millis = calendar_->getTime(status);
    return U_SUCCESS(status) ? Date{millis / 1000} : date;
}

Date Calendar::addingMinutes(long long minutes, Date date) const {
    return date.adding(static_cast<double>(minutes) * 60);
}

std::optional<Date> Calendar::date(const DateComponents& components) const {
    if (!inRange(components, static_cast<const icu::GregorianCalendar&>(*calendar_))) {
        return std::nullopt;
    }
    const auto seconds =
        icuWallTime(*calendar_, components.year, components.month, components.day, components.hour,
                    components.minute, components.second, UCAL_WALLTIME_LAST);
    if (!seconds) {
        return std::nullopt;
    }
    return Date{*seconds};
}

std::optional<Date> Calendar::nextDate(Date after, int hour, int minute) const {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return std::nullopt;
    }
    const DateComponents day = components(after);
    // Tomorrow's reading is normally later; a day can only fail to be when its
    // midnight is repeated, so a third day settles it.
    for (int ahead = 0; ahead < 3; ++ahead) {
        const auto candidate = icuWallTime(*calendar_, day.year, day.month, day.day + ahead, hour,
                                           minute, 0, UCAL_WALLTIME_NEXT_VALID);
        if (candidate && *candidate > after.secondsSince1970) {
            return Date{*candidate};
        }
    }
    return std::nullopt;
}

std::string Calendar::dayKey(Date date) const {
    const DateComponents day = components(date);
    char text[48];
    const int length =
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return std::string(text, static_cast<size_t>(length));
}

}  // namespace kestrova

/*
 * Checks time zone arithmetic: splitting a moment into local fields, building one from fields,
 * finding day starts and stepping by days or minutes. Expected values are written in UTC through
 * utc(), which uses the C library and not the calendar under test, and one test compares long runs
 * of moments with ICU. Weekdays run from 1 for Sunday to 7 for Saturday. Much of the weight lies
 * on the days when clocks change, where a day has 23 or 25 hours and a wall time may be missing or
 * come twice.
 */
#include <gtest/gtest.h>
#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/tztrans.h>

#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/Calendar.h"

namespace kestrova {

// Readable failures; internal linkage so other suites may print these their own way.
[[maybe_unused]] static void PrintTo(const Date& date, std::ostream* out) {
    *out << std::fixed << date.secondsSince1970 << "s";
}

[[maybe_unused]] static void PrintTo(const DateComponents& c, std::ostream* out) {
    *out << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":"
         << c.second << " weekday " << c.weekday;
}

namespace {
namespace calendartest {

const std::string kNewYork = "America/New_York";
const std::string kBerlin = "Europe/Berlin";
const std::string kTokyo = "Asia/Tokyo";

// A tm counts years from 1900 and months from 0. timegm() reads the fields as UTC, where mktime()
// would apply the zone of the machine running the tests.
Date utc(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return Date{static_cast<double>(timegm(&fields))};
}

// The fraction is cut off for the label, so moments half a second apart can carry the same text.
std::string describe(const std::string& zone, Date date) {
    return zone + " @ " + std::to_string(static_cast<long long>(date.secondsSince1970));
}

TEST(Calendar, ComponentsAndOffsetOfFixedMoments) {
    struct Case {
        std::string zone;
        Date moment;
        DateComponents expected;
        int offset;
    };
    // Read a row as UTC moment, local fields, offset: 13:14:19 less 18000 seconds, or five hours,
    // is 08:14:19 in New York. Several rows cross a day or year boundary on the way, and the
    // Berlin row for 1700 has an offset of 3208 seconds, which is 53 minutes and 28 seconds.
    const std::vector<Case> cases = {
        {kNewYork, utc(2026, 12, 14, 13, 14, 19), {2026, 12, 14, 8, 14, 19, 2}, -18000},
        {kNewYork, utc(2027, 1, 1, 3, 30), {2026, 12, 31, 22, 30, 0, 5}, -18000},
        {kNewYork, utc(2026, 7, 4, 16, 0), {2026, 7, 4, 12, 0, 0, 7}, -14400},
        {kNewYork, utc(1900, 1, 1, 12, 0), {1900, 1, 1, 7, 0, 0, 2}, -18000},
        {kBerlin, utc(2026, 12, 14, 23, 30), {2026, 12, 15, 0, 30, 0, 3}, 3600},
        {kBerlin, utc(2028, 2, 29, 12, 0), {2028, 2, 29, 13, 0, 0, 3}, 3600},
        {kBerlin, utc(2026, 6, 21, 12, 0), {2026, 6, 21, 14, 0, 0, 1}, 7200},
        // Local mean time, before the arithmetic path's range.
        {kBerlin, utc(1700, 3, 1, 0, 0), {1700, 3, 1, 0, 53, 28, 2}, 3208},
        {kTokyo, utc(2026, 12, 31, 15, 0), {2027, 1, 1, 0, 0, 0, 6}, 32400},
        {kTokyo, utc(1969, 12, 31, 23, 59, 59), {1970, 1, 1, 8, 59, 59, 5}, 32400},
        // A fraction never rounds up into the next second.
        {kTokyo,
         Date{utc(2026, 12, 31, 14, 59, 59).secondsSince1970 + 0.999},
         {2026, 12, 31, 23, 59, 59, 5},
         32400},
    };
    for (const Case& c : cases) {
        const Calendar calendar(c.zone);
        SCOPED_TRACE(describe(c.zone, c.moment));
        EXPECT_EQ(calendar.components(c.moment), c.expected);
        EXPECT_EQ(calendar.weekday(c.moment), c.expected.weekday);
        // The shorter queries must agree with the full split: 08:14 is minute 8 * 60 + 14 = 494.
        EXPECT_EQ(calendar.minuteOfDay(c.moment), c.expected.hour * 60 + c.expected.minute);
        EXPECT_EQ(calendar.utcOffsetSeconds(c.moment), c.offset);
    }
}

// The arithmetic path must read exactly as ICU does, around every offset change
// and across the years, including zones with odd offsets and a skipped day.
TEST(Calendar, AgreesWithIcuAcrossZonesAndTransitions) {
    // Havana and Sao Paulo have changed their clocks at midnight, Lord Howe shifts by half an
    // hour, Chatham is 45 minutes off the full hour, and Apia once left out a whole date. GMT has
    // no changes and covers the plain case.
    const std::vector<std::string> zones = {kNewYork,
                                            kBerlin,
                                            kTokyo,
                                            "America/Havana",
                                            "America/Sao_Paulo",
                                            "Australia/Lord_Howe",
                                            "Pacific/Chatham",
                                            "Pacific/Apia",
                                            "Asia/Kolkata",
                                            "Europe/London",
                                            "Europe/Moscow",
                                            "GMT"};
    for (const std::string& zoneName : zones) {
        SCOPED_TRACE(zoneName);
        UErrorCode status = U_ZERO_ERROR;
        // The calendar takes ownership of the zone passed to it, so nothing here deletes it.
        icu::GregorianCalendar reference(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneName)),
            icu::Locale("en_US"), status);
        ASSERT_TRUE(U_SUCCESS(status));
        // By default ICU takes the later of two equal wall times. The calendar under test takes
        // the earlier, so the reference has to be told.
        reference.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        // Only BasicTimeZone can list transitions. The pointer refers to the zone inside the
        // reference calendar and is valid no longer than that.
        const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&reference.getTimeZone());
        ASSERT_NE(basic, nullptr);

        std::vector<double> moments;
        // The odd 4007.25 seconds on top of five days move each sample to another time of day and
        // bring in fractions of a second.
        for (double t = utc(1890, 1, 1, 0, 0).secondsSince1970;
             t < utc(2045, 1, 1, 0, 0).secondsSince1970; t += 5 * 86400 + 4007.25) {
            moments.push_back(t);
        }
        icu::TimeZoneTransition transition;
        // ICU counts in milliseconds, hence the factor 1000 here and the division on the way back.
        UDate cursor = utc(1990, 1, 1, 0, 0).secondsSince1970 * 1000;
        // With false, a transition exactly at the cursor is not returned again, so the loop moves
        // forward. A zone without further changes ends it by returning false.
        while (basic->getNextTransition(cursor, false, transition) &&
               transition.getTime() < utc(2040, 1, 1, 0, 0).secondsSince1970 * 1000) {
            cursor = transition.getTime();
            // Half a second and a second before the change, the change itself and a second after
            // it pin the edge. The larger steps reach into the hour and the day on either side.
            for (double delta : {-86400.0, -3601.0, -1.0, -0.5, 0.0, 1.0, 3600.0, 86399.0}) {
                moments.push_back(cursor / 1000 + delta);
            }
        }

        const Calendar calendar(zoneName);
        for (double t : moments) {
            const Date moment{t};
            reference.setTime(t * 1000, status);
            // ICU months start at 0. All fields are read before add() below, which moves the
            // reference to another day.
            const DateComponents expected{
                reference.get(UCAL_YEAR, status),       reference.get(UCAL_MONTH, status) + 1,
                reference.get(UCAL_DATE, status),       reference.get(UCAL_HOUR_OF_DAY, status),
                reference.get(UCAL_MINUTE, status),     reference.get(UCAL_SECOND, status),
                reference.get(UCAL_DAY_OF_WEEK, status)};
            // The standard offset and the daylight saving part are separate fields in
            // milliseconds. Their sum over 1000 is the offset in seconds.
            const int offset =
                (reference.get(UCAL_ZONE_OFFSET, status) + reference.get(UCAL_DST_OFFSET, status)) /
                1000;
            // Adding to the date field keeps the wall time. If that time is skipped the next day,
            // the LAST setting moves it on by the length of the gap.
            reference.add(UCAL_DATE, 1, status);
            const double nextDay = reference.getTime(status) / 1000;
            // set() with six values leaves the milliseconds alone, so without clear() the fraction
            // of the sample would end up in midnight.
            reference.clear();
            // Where midnight is skipped, the day starts at the first moment after the gap, so this
            // one lookup needs a different rule from add().
            reference.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
            reference.set(expected.year, expected.month - 1, expected.day, 0, 0, 0);
            const double midnight = reference.getTime(status) / 1000;
            // Back to ICU's default before the next round, whose add() depends on it.
            reference.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
            // ICU calls do nothing once the status holds an error, so one check after the whole
            // series is enough.
            ASSERT_TRUE(U_SUCCESS(status));

            SCOPED_TRACE(describe(zoneName, moment));
            // ASSERT ends the test at the first difference. With this many moments, one wrong rule
            // would otherwise print thousands of failures.
            ASSERT_EQ(calendar.components(moment), expected);
            ASSERT_EQ(calendar.utcOffsetSeconds(moment), offset);
            ASSERT_EQ(calendar.startOfDay(moment).secondsSince1970, midnight);
            ASSERT_EQ(calendar.addingDays(1, moment).secondsSince1970, nextDay);
        }
    }
}

TEST(Calendar, StartOfDay) {
    struct Case {
        std::string zone;
        Date moment;
        Date expected;
    };
    // 05:00 UTC is midnight in New York in winter and belongs to the day it opens, while one
    // second earlier still belongs to the day before. On the day of a change, the start uses the
    // offset in force at midnight and not the one at the moment asked about: for 8 March that is
    // 05:00 UTC, and for the 9th 04:00.
    const std::vector<Case> cases = {
        {kNewYork, utc(2026, 12, 14, 5, 0), utc(2026, 12, 14, 5, 0)},
        {kNewYork, utc(2026, 12, 14, 4, 59, 59), utc(2026, 12, 13, 5, 0)},
        {kNewYork, utc(2026, 3, 8, 16, 0), utc(2026, 3, 8, 5, 0)},
        {kNewYork, utc(2026, 3, 9, 4, 30), utc(2026, 3, 9, 4, 0)},
        {kNewYork, utc(2026, 11, 1, 17, 0), utc(2026, 11, 1, 4, 0)},
        {kBerlin, utc(2026, 3, 29, 10, 0), utc(2026, 3, 28, 23, 0)},
        {kBerlin, utc(2026, 10, 25, 11, 0), utc(2026, 10, 24, 22, 0)},
        {kTokyo, utc(2026, 12, 14, 14, 59, 59), utc(2026, 12, 13, 15, 0)},
        // Midnight skipped: the day starts at 01:00.
        {"America/Havana", utc(2026, 3, 8, 16, 0), utc(2026, 3, 8, 5, 0)},
        {"America/Sao_Paulo", utc(2018, 11, 4, 14, 0), utc(2018, 11, 4, 3, 0)},
        // Midnight repeated: the day starts at the first one.
        {"America/Havana", utc(2026, 11, 1, 17, 0), utc(2026, 11, 1, 4, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.zone, c.moment));
        EXPECT_EQ(Calendar(c.zone).startOfDay(c.moment), c.expected);
    }
}

TEST(Calendar, AddingDaysKeepsWallTimeAndMinutesAreElapsed) {
    struct Case {
        std::string zone;
        Date from;
        int days;
        Date expected;
    };
    // Noon stays noon: 17:00 UTC on 7 March is 12:00 at five hours behind, and 16:00 UTC the next
    // day is 12:00 at four. Adding a flat 86400 seconds would be an hour out in such rows.
    // Negative counts go back by the same rule, and 366 days cross a whole year.
    const std::vector<Case> days = {
        {kNewYork, utc(2026, 3, 7, 17, 0), 1, utc(2026, 3, 8, 16, 0)},  // 23 hours
        {kNewYork, utc(2026, 3, 8, 16, 0), -1, utc(2026, 3, 7, 17, 0)},
        {kNewYork, utc(2026, 10, 31, 16, 0), 1, utc(2026, 11, 1, 17, 0)},  // 25 hours
        // 02:30 does not exist the next day: ICU lands on 03:30.
        {kNewYork, utc(2026, 3, 7, 7, 30), 1, utc(2026, 3, 8, 7, 30)},
        // 01:30 comes twice the next day: the first one.
        {kNewYork, utc(2026, 10, 31, 5, 30), 1, utc(2026, 11, 1, 5, 30)},
        {kBerlin, utc(2026, 3, 28, 11, 0), 1, utc(2026, 3, 29, 10, 0)},
        {kBerlin, utc(2026, 3, 25, 11, 0), 7, utc(2026, 4, 1, 10, 0)},
        {kBerlin, utc(2026, 10, 24, 10, 0), 1, utc(2026, 10, 25, 11, 0)},
        {kTokyo, utc(2026, 12, 31, 3, 0), 366, utc(2028, 1, 1, 3, 0)},
    };
    for (const Case& c : days) {
        SCOPED_TRACE(describe(c.zone, c.from));
        const Calendar calendar(c.zone);
        EXPECT_EQ(calendar.addingDays(c.days, c.from), c.expected);
    }

    struct MinuteCase {
        std::string zone;
        Date from;
        long long minutes;
        Date expected;
    };
    // Minutes are real time, so the wall clock may jump or seem to stand still. The last row spans
    // a whole Berlin day of 25 hours: 1500 minutes lead from one local midnight to the next.
    const std::vector<MinuteCase> minutes = {
        {kNewYork, utc(2026, 3, 8, 6, 30), 60, utc(2026, 3, 8, 7, 30)},    // 01:30 -> 03:30
        {kNewYork, utc(2026, 11, 1, 5, 30), 60, utc(2026, 11, 1, 6, 30)},  // 01:30 -> 01:30
        {kBerlin, utc(2026, 3, 29, 1, 30), -60, utc(2026, 3, 29, 0, 30)},  // 03:30 -> 01:30
        {kBerlin, utc(2026, 10, 24, 22, 0), 1500, utc(2026, 10, 25, 23, 0)},
    };
    for (const MinuteCase& c : minutes) {
        SCOPED_TRACE(describe(c.zone, c.from));
        EXPECT_EQ(Calendar(c.zone).addingMinutes(c.minutes, c.from), c.expected);
    }
}

TEST(Calendar, DateFromComponents) {
    struct Case {
        std::string zone;
        DateComponents fields;
        std::optional<Date> expected;
    };
    // A skipped 02:30 in New York is read with the offset from before the change: five hours on is
    // 07:30 UTC, which the clock shows as 03:30. Fields out of range are refused and not carried
    // over, so 29 February 2026 does not become 1 March and hour 24 does not become the next day.
    const std::vector<Case> cases = {
        {kNewYork, {2026, 12, 14, 8, 14, 19, 0}, utc(2026, 12, 14, 13, 14, 19)},
        {kBerlin, {2028, 2, 29, 0, 0, 0, 0}, utc(2028, 2, 28, 23, 0)},
        {kTokyo, {2027, 1, 1, 0, 0, 0, 4}, utc(2026, 12, 31, 15, 0)},  // weekday ignored
        // Skipped: moves forward by the gap. Repeated: the first occurrence.
        {kNewYork, {2026, 3, 8, 2, 30, 0, 0}, utc(2026, 3, 8, 7, 30)},
        {kNewYork, {2026, 11, 1, 1, 30, 0, 0}, utc(2026, 11, 1, 5, 30)},
        {kBerlin, {2026, 3, 29, 2, 30, 0, 0}, utc(2026, 3, 29, 1, 30)},
        {kBerlin, {2026, 10, 25, 2, 30, 0, 0}, utc(2026, 10, 25, 0, 30)},
        // Out of range.
        {kBerlin, {2026, 2, 29, 12, 0, 0, 0}, std::nullopt},
        {kBerlin, {2026, 4, 31, 12, 0, 0, 0}, std::nullopt},
        {kBerlin, {2026, 0, 1, 12, 0, 0, 0}, std::nullopt},
        {kBerlin, {2026, 13, 1, 12, 0, 0, 0}, std::nullopt},
        {kBerlin, {2026, 1, 0, 12, 0, 0, 0}, std::nullopt},
        {kBerlin, {2026, 1, 1, 24, 0, 0, 0}, std::nullopt},
        {kBerlin, {2026, 1, 1, -1, 0, 0, 0}, std::nullopt},
        {kBerlin, {2026, 1, 1, 12, 60, 0, 0}, std::nullopt},
        {kBerlin, {2026, 1, 1, 12, 0, 60, 0}, std::nullopt},
        {kBerlin, {0, 1, 1, 12, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone + " " + std::to_string(c.fields.year) + "-" +
                     std::to_string(c.fields.month) + "-" + std::to_string(c.fields.day) + " " +
                     std::to_string(c.fields.hour) + ":" + std::to_string(c.fields.minute) + ":" +
                     std::to_string(c.fields.second));
        EXPECT_EQ(Calendar(c.zone).date(c.fields), c.expected);
    }
}

TEST(Calendar, NextDate) {
    struct Case {
        std::string zone;
        Date after;
        int hour;
        int minute;
        std::optional<Date> expected;
    };
    // A skipped time gives the end of the gap here, 03:00 for 02:30, whereas date() would give
    // 03:30. From 05:45 UTC on 1 November, the clock will show 01:30 again 45 minutes later. That
    // is the repeat, so the answer is the following day. An hour of 24 or a minute of 60 gives
    // nothing.
    const std::vector<Case> cases = {
        {kBerlin, utc(2026, 12, 14, 6, 59, 30), 8, 0, utc(2026, 12, 14, 7, 0)},
        {kBerlin, utc(2026, 12, 14, 7, 0), 8, 0, utc(2026, 12, 15, 7, 0)},   // strictly after
        {kTokyo, utc(2026, 12, 31, 14, 0), 6, 0, utc(2026, 12, 31, 21, 0)},  // into a new year
        // Spring forward: 02:30 is skipped, so 03:00; other times keep their wall time.
        {kNewYork, utc(2026, 3, 7, 17, 0), 2, 30, utc(2026, 3, 8, 7, 0)},
        {kNewYork, utc(2026, 3, 8, 7, 0), 2, 30, utc(2026, 3, 9, 6, 30)},
        {kNewYork, utc(2026, 3, 7, 17, 0), 8, 0, utc(2026, 3, 8, 12, 0)},
        {kBerlin, utc(2026, 3, 28, 11, 0), 2, 30, utc(2026, 3, 29, 1, 0)},
        // Fall back: a repeated time counts at its first occurrence only.
        {kNewYork, utc(2026, 10, 31, 16, 0), 1, 30, utc(2026, 11, 1, 5, 30)},
        {kNewYork, utc(2026, 11, 1, 5, 45), 1, 30, utc(2026, 11, 2, 6, 30)},
        {kBerlin, utc(2026, 10, 24, 10, 0), 2, 30, utc(2026, 10, 25, 0, 30)},
        {kBerlin, utc(2026, 10, 25, 0, 45), 2, 30, utc(2026, 10, 26, 1, 30)},
        {kBerlin, utc(2026, 12, 14, 7, 0), 24, 0, std::nullopt},
        {kBerlin, utc(2026, 12, 14, 7, 0), 8, 60, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.zone, c.after) + " " + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute));
        EXPECT_EQ(Calendar(c.zone).nextDate(c.after, c.hour, c.minute), c.expected);
    }
}

TEST(Calendar, FirstWeekdayComesFromTheLocaleUnlessGiven) {
    struct Case {
        std::string locale;
        int given;
        int expected;
    };
    // A given value of 0 leaves the choice to the locale: Sunday for en_US, Monday for de_DE and
    // en_GB. Any other value in the table overrides the locale in either direction.
    const std::vector<Case> cases = {
        {"en_US", 0, 1}, {"de_DE", 0, 2}, {"en_GB", 0, 2}, {"en_US", 2, 2}, {"de_DE", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + " " + std::to_string(c.given));
        const Calendar calendar(kBerlin, c.locale, c.given);
        EXPECT_EQ(calendar.firstWeekday(), c.expected);
        EXPECT_EQ(calendar.localeIdentifier(), c.locale);
        // Weekday numbers never depend on it: 2026-12-14 is a Monday.
        EXPECT_EQ(calendar.weekday(utc(2026, 12, 14, 12, 0)), 2);
    }
}

TEST(Calendar, DayKey) {
    struct Case {
        std::string zone;
        Date moment;
        std::string expected;
    };
    // The key follows the local date, so one moment gives two different keys in New York and
    // Tokyo. Month and day are padded to two digits.
    const std::vector<Case> cases = {
        {kNewYork, utc(2027, 1, 1, 3, 30), "2026-12-31"},
        {kTokyo, utc(2027, 1, 1, 3, 30), "2027-01-01"},
        {kBerlin, utc(2026, 3, 4, 12, 0), "2026-03-04"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Calendar(c.zone).dayKey(c.moment), c.expected) << describe(c.zone, c.moment);
    }
}

TEST(Calendar, UnknownZoneIsGmt) {
    struct Case {
        std::string zone;
        bool known;
    };
    // "Etc/Unknown" is the identifier ICU itself uses for a zone it cannot find, so it must not
    // pass as known although ICU has a zone by that name.
    const std::vector<Case> cases = {
        {kNewYork, true},        {"UTC", true}, {"GMT", true},
        {"Mars/Olympus", false}, {"", false},   {"Etc/Unknown", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Calendar::isKnownZone(c.zone), c.known) << c.zone;
    }

    // Building a calendar with an unknown zone succeeds, and the calendar then reports GMT as its
    // identifier. A caller who needs to tell the difference has to ask isKnownZone() first.
    const Calendar calendar("Mars/Olympus");
    EXPECT_EQ(calendar.timeZoneIdentifier(), "GMT");
    const Date moment = utc(2026, 7, 4, 23, 30);
    EXPECT_EQ(calendar.components(moment), (DateComponents{2026, 7, 4, 23, 30, 0, 7}));
    EXPECT_EQ(calendar.utcOffsetSeconds(moment), 0);
    EXPECT_EQ(calendar.startOfDay(moment), utc(2026, 7, 4, 0, 0));
}

TEST(Calendar, CopiesAreIndependent) {
    const Date moment = utc(2026, 12, 14, 23, 30);
    Calendar berlin(kBerlin, "de_DE");
    Calendar copy = berlin;
    EXPECT_EQ(copy.components(moment), berlin.components(moment));
    EXPECT_EQ(copy.firstWeekday(), 2);

    // Assigning over the copy must replace its zone and leave the calendar it was copied from as
    // it was.
    copy = Calendar(kTokyo);
    EXPECT_EQ(copy.timeZoneIdentifier(), kTokyo);
    EXPECT_EQ(copy.dayKey(moment), "2026-12-15");
    // At 22:30 UTC it is 23:30 on the 14th in Berlin but already the 15th in Tokyo, so a zone
    // shared by mistake would show in the key.
    EXPECT_EQ(berlin.dayKey(utc(2026, 12, 14, 22, 30)), "2026-12-14");
    EXPECT_EQ(berlin.timeZoneIdentifier(), kBerlin);
}

}  // namespace calendartest
}  // namespace
}  // namespace kestrova

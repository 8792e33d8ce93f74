/*
 * Tests how a Date, a count of seconds since 1970 held as a double, turns into ISO 8601 text and
 * back. Iso8601::parse gives an empty optional for text it refuses, format writes whole UTC
 * seconds even for infinities and NaN, and isWritable tells whether the moment fits the written
 * form at all. wholeSeconds floors the way format does, which makes the round trip comparable. The
 * tests are tables walked by a loop and share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/Date.h"

namespace kestrova {

namespace {
namespace datetest {

// An empty `seconds` means the text must be refused; otherwise it is the exact UTC moment the text
// names.
struct ParseCase {
    const char* text;
    std::optional<double> seconds;
};

// The offset is subtracted to reach UTC: 14:14:19+01:00 and 07:44:19-0530 both give 13:14:19Z. The
// year range is checked after that step, so 00:30 on the first day of year 0000 at +01:00 lands at
// 23:30 the day before and is refused.
TEST(Iso8601, ParsesOnlyTheWrittenFormAndOffsets) {
    const ParseCase cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2026-12-14T13:14:19Z", 1797254059},
        {"2024-02-29T12:00:00Z", 1709208000},  // leap day
        {"2000-02-29T00:00:00Z", 951782400},   // divisible by 400
        {"1969-12-31T23:59:59Z", -1},
        {"0000-01-01T00:00:00Z", -62167219200},
        {"9999-12-31T23:59:59Z", 253402300799},
        {"2026-12-14T14:14:19+01:00", 1797254059},
        {"2026-12-14T07:44:19-0530", 1797254059},
        {"2026-12-14T13:14:19-00:00", 1797254059},
        {"2026-12-14T13:14:19.5Z", std::nullopt},  // fraction
        {"2026-12-14T13:14:19.000Z", std::nullopt},
        {"2026-12-14T13:14:19", std::nullopt},  // no zone
        {"2026-12-14t13:14:19Z", std::nullopt},
        {"2026-12-14T13:14:19z", std::nullopt},
        {"2026-12-14 13:14:19Z", std::nullopt},
        {"26-12-14T13:14:19Z", std::nullopt},
        {"-2026-12-14T13:14:19Z", std::nullopt},
        {"+2026-12-14T13:14:19Z", std::nullopt},
        {"20261214T131419Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-00-01T00:00:00Z", std::nullopt},
        {"2026-04-31T00:00:00Z", std::nullopt},
        {"2026-01-00T00:00:00Z", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},  // not a leap year
        {"1900-02-29T00:00:00Z", std::nullopt},  // century, not a leap year
        {"2026-12-14T24:00:00Z", std::nullopt},
        {"2026-12-14T23:60:00Z", std::nullopt},
        {"2026-12-14T23:59:60Z", std::nullopt},
        {"2026-12-14T13:14:19+01", std::nullopt},
        {"2026-12-14T13:14:19+1:00", std::nullopt},
        {"2026-12-14T13:14:19+01:60", std::nullopt},
        {"2026-12-14T13:14:19+24:00", std::nullopt},
        {"2026-12-14T13:14:19Z ", std::nullopt},
        {" 2026-12-14T13:14:19Z", std::nullopt},
        {"2026-12-14T13:14:1xZ", std::nullopt},
        {"0000-01-01T00:30:00+01:00", std::nullopt},  // before year 0000 in UTC
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = Iso8601::parse(c.text);
        // Ends the test on a mismatch, so *c.seconds below is not read while empty.
        ASSERT_EQ(date.has_value(), c.seconds.has_value()) << c.text;
        if (date) {
            EXPECT_EQ(date->secondsSince1970, *c.seconds) << c.text;
        }
    }
}

TEST(Iso8601, FormatsWholeSecondsInUtcAndRoundTrips) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1797254059, "2026-12-14T13:14:19Z"},
        {1797254059.999, "2026-12-14T13:14:19Z"},
        {-0.5, "1969-12-31T23:59:59Z"},  // floor, not toward zero
        {-86400, "1969-12-31T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {-62167219200, "0000-01-01T00:00:00Z"},
        {253402300799.9, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        const Date date = Date::fromSeconds(c.seconds);
        EXPECT_EQ(Iso8601::format(date), c.text) << c.seconds;
        // Parsing gives back the floored moment, not the original one: 1797254059.999 returns as
        // 1797254059.
        EXPECT_EQ(Iso8601::parse(c.text), date.wholeSeconds()) << c.seconds;
    }
}

// Negative fractions tell flooring from truncation: -0.25 must become -1, where truncation would
// give 0.
TEST(Date, WholeSecondsFloors) {
    const struct {
        double seconds;
        double whole;
    } cases[] = {{2.75, 2}, {2, 2}, {-0.25, -1}, {-2.5, -3}, {-3, -3}};
    for (const auto& c : cases) {
        EXPECT_EQ(Date::fromSeconds(c.seconds).wholeSeconds().secondsSince1970, c.whole)
            << c.seconds;
    }
}

// The floored second decides: 253402300799.5 still falls in 9999, while -62167219200.5 floors to a
// second before year 0000. Outside the range format clamps to the nearer end, and NaN comes out as
// 1970, so the text alone does not show that the moment was lost.
TEST(Iso8601, MomentsOutsideFourDigitYearsAreNotWritable) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        bool writable;
        const char* formatted;
    } cases[] = {
        {253402300799.5, true, "9999-12-31T23:59:59Z"},
        {253402300800, false, "9999-12-31T23:59:59Z"},
        {-62167219200, true, "0000-01-01T00:00:00Z"},
        {-62167219200.5, false, "0000-01-01T00:00:00Z"},
        {inf, false, "9999-12-31T23:59:59Z"},
        {-inf, false, "0000-01-01T00:00:00Z"},
        {std::nan(""), false, "1970-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        const Date date = Date::fromSeconds(c.seconds);
        EXPECT_EQ(Iso8601::isWritable(date), c.writable) << c.seconds;
        EXPECT_EQ(Iso8601::format(date), c.formatted) << c.seconds;
    }
}

}  // namespace datetest
}  // namespace
}  // namespace kestrova

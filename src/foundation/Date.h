#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// A moment in time: seconds since 1970-01-01T00:00:00Z. Fractions are kept in
// memory; every stored form holds whole seconds.
struct Date {
    double secondsSince1970 = 0;

    static constexpr Date fromSeconds(double seconds) { return Date{seconds}; }

    // Floors to the whole second, which is what a stored form keeps.
    Date wholeSeconds() const;

    constexpr Date adding(double seconds) const { return Date{secondsSince1970 + seconds}; }
    constexpr double secondsSince(Date earlier) const {
        return secondsSince1970 - earlier.secondsSince1970;
    }

    friend constexpr auto operator<=>(const Date&, const Date&) = default;
    friend constexpr bool operator==(const Date&, const Date&) = default;
};

namespace Iso8601 {

// "2026-12-14T13:14:19Z": UTC, whole seconds (a fraction is floored away).
std::string format(Date date);

// Accepts the written form, or a numeric offset ("+01:00", "-0530") in place of
// "Z". Anything else fails, a fractional second included.
std::optional<Date> parse(std::string_view text);

// Whether format() writes the moment itself: finite and within years 0000 ... 9999.
// format() pins any other moment to the nearest one it can write.
bool isWritable(Date date);

}  // namespace Iso8601

}  // namespace kestrova

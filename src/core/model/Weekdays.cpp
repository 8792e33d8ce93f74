/*
 * Works on the seven-bit weekday set: toggling, rotating, ordering by a calendar and conversion to
 * and from JSON. Results are built through the Weekdays constructor, whose mask drops bit 7.
 */
#include "core/model/Weekdays.h"

#include "foundation/Calendar.h"
#include "foundation/Json.h"

namespace kestrova {

// A number outside 1 ... 7 gives an empty set here, so the toggle changes nothing.
void Weekdays::toggle(std::int64_t weekday) {
    *this = Weekdays(std::uint8_t(rawValue ^ Weekdays::weekday(weekday).rawValue));
}

Weekdays Weekdays::shifted(std::int64_t days) const {
    // The remainder of a negative number is negative in C++, so 7 is added: -1 becomes 6.
    const int n = int(((days % 7) + 7) % 7);
    const unsigned bits = rawValue;
    // Saturday moved by one is 64 << 1 = 128, which the mask drops, plus 64 >> 6 = 1, which is
    // Sunday.
    return Weekdays(std::uint8_t((bits << n) | (bits >> (7 - n))));
}

std::array<int, 7> Weekdays::ordered(const Calendar& calendar) {
    const int first = calendar.firstWeekday();
    std::array<int, 7> days{};
    for (int i = 0; i < 7; ++i) {
        days[std::size_t(i)] = (first - 1 + i) % 7 + 1;
    }
    return days;
}

Weekdays Weekdays::fromJson(const JsonReader& reader) {
    const std::int64_t raw = reader.integer();
    if (raw < 0 || raw > 255) {
        reader.fail("expected a weekday number from 0 to 255");
    }
    return Weekdays(std::uint8_t(raw));
}

OrderedJson Weekdays::toJson() const {
    return rawValue;
}

int Weekdays::firstPosition(const Calendar& calendar) const {
    const auto days = ordered(calendar);
    for (int i = 0; i < 7; ++i) {
        if (contains(days[std::size_t(i)])) {
            return i;
        }
    }
    return 7;
}

}  // namespace kestrova

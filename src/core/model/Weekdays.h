#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>

namespace kestrova {

class Calendar;
class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// A set of weekdays in seven bits: weekday w (1 = Sunday ... 7 = Saturday) is bit w - 1.
// Every way of making or changing a set masks it to the low seven bits.
struct Weekdays {
    static constexpr std::uint8_t mask = 127;

    std::uint8_t rawValue = 0;

    constexpr Weekdays() = default;
    constexpr explicit Weekdays(std::uint8_t raw) : rawValue(raw & mask) {}
    // The union of the given sets.
    constexpr Weekdays(std::initializer_list<Weekdays> sets) {
        for (Weekdays set : sets) {
            rawValue |= set.rawValue;
        }
    }

    // The set holding only `weekday`; empty for a number outside 1 ... 7.
    static constexpr Weekdays weekday(std::int64_t weekday) {
        return weekday >= 1 && weekday <= 7 ? Weekdays(std::uint8_t(1U << (weekday - 1)))
                                            : Weekdays();
    }

    static const Weekdays sunday, monday, tuesday, wednesday, thursday, friday, saturday;
    static const Weekdays everyDay, workdays, weekend;

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(Weekdays other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    // A number outside 1 ... 7 names the empty set, which every set contains.
    constexpr bool contains(std::int64_t weekday) const {
        return contains(Weekdays::weekday(weekday));
    }

    void toggle(std::int64_t weekday);
    void insert(Weekdays other) { *this = *this | other; }
    void remove(Weekdays other) { *this = *this - other; }

    // Every day moves n days later, wrapping around the week; -1 moves one day earlier.
    Weekdays shifted(std::int64_t days) const;

    // The seven weekday numbers, starting at the calendar's first day of the week.
    static std::array<int, 7> ordered(const Calendar& calendar);
    // Index in ordered(calendar) of the first weekday this set contains; 7 when empty.
    int firstPosition(const Calendar& calendar) const;

    // A bare JSON integer 0 ... 255, masked to seven bits; written as the raw value.
    static Weekdays fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend constexpr Weekdays operator|(Weekdays a, Weekdays b) {
        return Weekdays(std::uint8_t(a.rawValue | b.rawValue));
    }
    friend constexpr Weekdays operator&(Weekdays a, Weekdays b) {
        return Weekdays(std::uint8_t(a.rawValue & b.rawValue));
    }
    friend constexpr Weekdays operator^(Weekdays a, Weekdays b) {
        return Weekdays(std::uint8_t(a.rawValue ^ b.rawValue));
    }
    friend constexpr Weekdays operator-(Weekdays a, Weekdays b) {
        return Weekdays(std::uint8_t(a.rawValue & ~b.rawValue));
    }
    friend constexpr bool operator==(Weekdays, Weekdays) = default;
};

inline constexpr Weekdays Weekdays::sunday = Weekdays(std::uint8_t(1));
inline constexpr Weekdays Weekdays::monday = Weekdays(std::uint8_t(2));
inline constexpr Weekdays Weekdays::tuesday = Weekdays(std::uint8_t(4));
inline constexpr Weekdays Weekdays::wednesday = Weekdays(std::uint8_t(8));
inline constexpr Weekdays Weekdays::thursday = Weekdays(std::uint8_t(16));
inline constexpr Weekdays Weekdays::friday = Weekdays(std::uint8_t(32));
inline constexpr Weekdays Weekdays::saturday = Weekdays(std::uint8_t(64));
inline constexpr Weekdays Weekdays::everyDay = Weekdays(std::uint8_t(127));
inline constexpr Weekdays Weekdays::workdays = Weekdays(std::uint8_t(62));
inline constexpr Weekdays Weekdays::weekend = Weekdays(std::uint8_t(65));

}  // namespace kestrova

template <>
struct std::hash<kestrova::Weekdays> {
    std::size_t operator()(kestrova::Weekdays days) const noexcept { return days.rawValue; }
};

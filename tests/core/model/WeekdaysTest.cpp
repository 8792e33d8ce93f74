/*
 * Checks a set of weekdays kept as bits in one number, from bit 0 for Sunday to bit 6 for
 * Saturday. Weekday numbers run from 1 to 7, so day n sits at bit n - 1. The tests cover combining
 * and rotating sets, ordering them by a calendar's first day, and storing them as JSON.
 */
#include <gtest/gtest.h>

#include "foundation/Calendar.h"
#include "foundation/Json.h"
#include "core/model/Weekdays.h"

namespace kestrova {
namespace {
namespace weekdaystest {

TEST(Weekdays, SetsAreMaskedToSevenBits) {
    // The eighth bit is dropped, so 255 becomes 127.
    EXPECT_EQ(Weekdays(255).rawValue, 127);
    // Monday is 2 and Friday is 32, which makes 34.
    EXPECT_EQ((Weekdays{Weekdays::monday, Weekdays::friday}).rawValue, 34);
    EXPECT_EQ(Weekdays::workdays | Weekdays::weekend, Weekdays::everyDay);
    EXPECT_EQ(Weekdays::everyDay - Weekdays::weekend, Weekdays::workdays);
    EXPECT_EQ(Weekdays::everyDay ^ Weekdays::sunday, Weekdays(126));
    EXPECT_EQ(Weekdays::workdays & Weekdays::weekend, Weekdays());
    EXPECT_EQ(Weekdays::weekday(7), Weekdays::saturday);
    EXPECT_EQ(Weekdays::weekday(8), Weekdays());

    // Toggling 8 or 0 must leave the set as it was, in line with weekday(8) being empty.
    Weekdays days = Weekdays::monday;
    days.toggle(8);
    days.toggle(0);
    EXPECT_EQ(days, Weekdays::monday);
    days.toggle(3);
    EXPECT_EQ(days, (Weekdays{Weekdays::monday, Weekdays::tuesday}));
    days.toggle(2);
    EXPECT_EQ(days, Weekdays::tuesday);

    // A number outside 1 to 7 counts as contained even in the empty set, so a true result does not
    // prove that the number is a real weekday.
    for (Weekdays set : {Weekdays(), Weekdays::monday, Weekdays::everyDay}) {
        EXPECT_TRUE(set.contains(0));
        EXPECT_TRUE(set.contains(8));
    }
    EXPECT_TRUE(Weekdays::weekend.contains(1));
    EXPECT_FALSE(Weekdays::weekend.contains(2));
}

// Shifting rotates the week, so days that leave one end come back at the other. The distance
// counts modulo 7: -15 acts as -1 and turns Saturday and Sunday into Friday and Saturday. Workdays
// shifted by 1 run from Tuesday to Saturday, 62 doubled to 124.
TEST(Weekdays, Shifted) {
    const struct {
        Weekdays days;
        std::int64_t by;
        Weekdays expected;
    } cases[] = {
        {Weekdays::saturday, 1, Weekdays::sunday},
        {Weekdays::sunday, -1, Weekdays::saturday},
        {Weekdays::sunday, 6, Weekdays::saturday},
        {Weekdays::workdays, 7, Weekdays::workdays},
        {Weekdays::workdays, 1, Weekdays(124)},
        {Weekdays::weekend, -15, Weekdays{Weekdays::friday, Weekdays::saturday}},
        {Weekdays::monday, 9, Weekdays::wednesday},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.days.shifted(c.by), c.expected) << int(c.days.rawValue) << " by " << c.by;
    }
}

TEST(Weekdays, OrderFollowsTheCalendarsFirstDay) {
    // The last argument is the first weekday, 2 for Monday.
    const Calendar mondayFirst("Europe/Berlin", "en_US", 2);
    const Calendar sundayFirst("America/New_York", "en_US", 1);
    EXPECT_EQ(Weekdays::ordered(mondayFirst), (std::array<int, 7>{2, 3, 4, 5, 6, 7, 1}));
    EXPECT_EQ(Weekdays::ordered(sundayFirst), (std::array<int, 7>{1, 2, 3, 4, 5, 6, 7}));
    // Gives the index of the set's earliest day in the calendar's order. The weekend is at 5 when
    // Monday comes first, but at 0 when Sunday does. An empty set gives 7, one past the last
    // index.
    EXPECT_EQ(Weekdays::sunday.firstPosition(mondayFirst), 6);
    EXPECT_EQ(Weekdays::weekend.firstPosition(mondayFirst), 5);
    EXPECT_EQ(Weekdays::weekend.firstPosition(sundayFirst), 0);
    EXPECT_EQ(Weekdays().firstPosition(sundayFirst), 7);
}

TEST(Weekdays, JsonIsTheBareRawValue) {
    // 255 is accepted and masked, while 256 and -1 are refused rather than wrapped. A number in
    // quotes or with a fraction throws as well.
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {{"62", 62},
                 {"255", 127},
                 {"0", 0},
                 {"256", std::nullopt},
                 {"-1", std::nullopt},
                 {"\"62\"", std::nullopt},
                 {"6.5", std::nullopt}};
    for (const auto& c : cases) {
        const Json value = parseJson(c.text);
        if (c.expected) {
            EXPECT_EQ(Weekdays::fromJson(JsonReader(value)).rawValue, *c.expected) << c.text;
        } else {
            EXPECT_THROW(Weekdays::fromJson(JsonReader(value)), DecodingError) << c.text;
        }
    }
    // Sunday is 1 and Saturday is 64.
    EXPECT_EQ(dumpJson(Weekdays::weekend.toJson()), "65");
}

}  // namespace weekdaystest
}  // namespace
}  // namespace kestrova

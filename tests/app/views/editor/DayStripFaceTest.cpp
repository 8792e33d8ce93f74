// The day strip's chips and summary, and which presses change the set.
#include <gtest/gtest.h>

#include "app/views/editor/DayStripFace.h"
#include "foundation/Calendar.h"

namespace kestrova::app {
namespace {
namespace daystripfacetest {

using Look = DayStripFace::ChipLook;
using Tone = DayStripFace::Tone;

// The locale decides the first day of the week here: Sunday for en_US, Monday for en_GB. Both
// calendars live at namespace scope because the summary cases keep references to one or the other.
const Calendar sundayWeek("America/New_York", "en_US");
const Calendar mondayWeek("Europe/Berlin", "en_GB");

// Reduces the chips to their weekday numbers, 1 for Sunday to 7 for Saturday, in the order shown,
// so one comparison checks both which days are there and where they stand.
std::vector<int> order(const DayStripFace& face) {
    std::vector<int> weekdays;
    for (const auto& chip : face.chips) {
        weekdays.push_back(chip.weekday);
    }
    return weekdays;
}

TEST(DayStripFaceTest, ChipsFollowTheCalendarsWeek) {
    const auto sunday = DayStripFace::make(Weekdays(), Weekdays(), std::nullopt, sundayWeek);
    EXPECT_EQ(order(sunday), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(sunday.chips[0].symbol, "S");
    EXPECT_EQ(sunday.chips[0].name, "Sunday");
    const auto monday = DayStripFace::make(Weekdays(), Weekdays(), std::nullopt, mondayWeek);
    // Only the positions move with the calendar. Sunday is still number 1 but comes last.
    EXPECT_EQ(order(monday), (std::vector<int>{2, 3, 4, 5, 6, 7, 1}));
    EXPECT_EQ(monday.chips[0].symbol, "M");
    EXPECT_EQ(monday.chips[0].name, "Monday");
}

TEST(DayStripFaceTest, LockedChosenAndOffChips) {
    // Monday locked and not in the set, as the day editor shows its own day; Tuesday
    // and Wednesday chosen.
    const Weekdays chosen{Weekdays::tuesday, Weekdays::wednesday};
    // The locked day is passed apart from the chosen set, so Monday can be locked without being
    // chosen.
    const auto face =
        DayStripFace::make(chosen, Weekdays::monday, std::string("Choose days"), sundayWeek);
    struct Expect {
        int weekday;
        Look look;
        bool selected;
        bool enabled;
    };
    // Chips are read by position below, so the rows must follow sundayWeek's order: row 0 is
    // weekday 1.
    const std::vector<Expect> expected = {
        {1, Look::off, false, true},   {2, Look::locked, false, false},
        {3, Look::chosen, true, true}, {4, Look::chosen, true, true},
        {5, Look::off, false, true},   {6, Look::off, false, true},
        {7, Look::off, false, true},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].weekday);
        EXPECT_EQ(face.chips[i].weekday, expected[i].weekday);
        EXPECT_EQ(face.chips[i].look, expected[i].look);
        EXPECT_EQ(face.chips[i].isSelected, expected[i].selected);
        EXPECT_EQ(face.chips[i].isEnabled, expected[i].enabled);
    }
    // A locked day that is also in the set still shows locked, and selected.
    const auto both =
        DayStripFace::make(Weekdays::monday, Weekdays::monday, std::nullopt, sundayWeek);
    // Index 1 is Monday in a week that starts on Sunday. The lock decides the look, while
    // isSelected still follows the set.
    EXPECT_EQ(both.chips[1].look, Look::locked);
    EXPECT_TRUE(both.chips[1].isSelected);
}

TEST(DayStripFaceTest, Summaries) {
    struct Case {
        const char* name;
        Weekdays days;
        std::optional<std::string> placeholder;
        // A reference, so the calendar must outlive the table.
        const Calendar& calendar;
        std::string summary;
        Tone tone;
    };
    // The placeholder replaces the text and the ember tone only when the set is empty; "weekends"
    // passes one and still gets its own summary. Monday to Wednesday becomes a range, with Friday
    // after a comma. In the Monday-first week Saturday and Sunday are neighbours, but two days are
    // listed singly, and Sunday does not run on into Monday.
    const std::vector<Case> cases = {
        {"empty warns", Weekdays(), std::nullopt, sundayWeek, "No days", Tone::ember},
        {"empty with a placeholder", Weekdays(), "Choose days", sundayWeek, "Choose days",
         Tone::faint},
        {"weekdays", Weekdays::workdays, std::nullopt, sundayWeek, "Weekdays", Tone::faint},
        {"weekends", Weekdays::weekend, "Choose days", sundayWeek, "Weekends", Tone::faint},
        {"every day", Weekdays::everyDay, std::nullopt, sundayWeek, "Every day", Tone::faint},
        {"a run and a day",
         Weekdays{Weekdays::monday, Weekdays::tuesday, Weekdays::wednesday, Weekdays::friday},
         std::nullopt, sundayWeek, "Mon\u2013Wed, Fri", Tone::faint},
        {"across the week's end", Weekdays{Weekdays::saturday, Weekdays::sunday, Weekdays::monday},
         std::nullopt, mondayWeek, "Mon, Sat, Sun", Tone::faint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto face = DayStripFace::make(c.days, Weekdays(), c.placeholder, c.calendar);
        EXPECT_EQ(face.summary, c.summary);
        EXPECT_EQ(face.summaryTone, c.tone);
    }
}

TEST(DayStripFaceTest, PressesSwitchUnlockedDaysOnly) {
    struct Case {
        const char* name;
        Weekdays days;
        Weekdays locked;
        // Valid weekdays are 1 to 7. The rows with 0 and 8 expect the set back unchanged.
        int weekday;
        Weekdays after;
    };
    // In the "off" row, weekday n is bit n - 1, so workdays are 2 + 4 + 8 + 16 + 32 = 62. Taking
    // Monday's 2 away leaves 60, Tuesday to Friday. A lock holds its day in either state, on or
    // off, but does not stop a press on another day.
    const std::vector<Case> cases = {
        {"on", Weekdays::monday, Weekdays(), 3, Weekdays{Weekdays::monday, Weekdays::tuesday}},
        {"off", Weekdays::workdays, Weekdays(), 2, Weekdays(std::uint8_t(60))},
        {"the last day off leaves none", Weekdays::friday, Weekdays(), 6, Weekdays()},
        {"a locked day stays off", Weekdays(), Weekdays::monday, 2, Weekdays()},
        {"a locked day stays on", Weekdays::monday, Weekdays::monday, 2, Weekdays::monday},
        {"another day beside a locked one", Weekdays(), Weekdays::monday, 1, Weekdays::sunday},
        {"no such weekday", Weekdays::monday, Weekdays(), 8, Weekdays::monday},
        {"weekday zero", Weekdays::monday, Weekdays(), 0, Weekdays::monday},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The new set is the return value, so each row stands alone and needs no face built first.
        EXPECT_EQ(DayStripFace::pressed(c.days, c.locked, c.weekday), c.after);
    }
}

}  // namespace daystripfacetest
}  // namespace
}  // namespace kestrova::app

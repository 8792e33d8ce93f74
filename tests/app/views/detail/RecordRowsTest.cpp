// The record card's lines, their styles, and its silence until there is something to say.
#include <gtest/gtest.h>

#include "app/views/detail/RecordRows.h"

namespace kestrova::app {
namespace {
namespace recordrowstest {

using Line = RecordRows::Line;

// Two conditions must hold together: at least one recorded day, and something counted beyond the
// streak. Thirty recorded days with nothing else stay silent, and so do 45 shielded minutes with
// no recorded day. Anchored minutes don't count on their own without a longest anchor.
TEST(RecordRows, SaysNothingUntilThereIsSomethingToSay) {
    const struct {
        const char* name;
        Record::Card card;
    } cases[] = {
        {"a fresh installation", {}},
        {"a long streak alone", {.streakDays = 30, .recordedDays = 30}},
        {"anchored minutes without a longest anchor",
         {.streakDays = 2, .anchoredMinutes = 40, .recordedDays = 2}},
        {"something counted but no day recorded", {.shieldedMinutes = 45}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordRows::content(c.card), std::nullopt) << c.name;
    }
}

TEST(RecordRows, LinesAndStyles) {
    const struct {
        const char* name;
        Record::Card card;
        // The flag is true where a line reports a real figure and false where it falls back to
        // words such as "Never anchored." A broken streak is also false, even with streakDays at
        // 1. The Anchored line appears only when there are anchored minutes: 150 gives "2 h 30
        // min".
        std::vector<Line> lines;
    } cases[] = {
        {"held shut only: four lines",
         {.streakDays = 7, .shieldedMinutes = 45, .recordedDays = 7},
         {{"No budget spent", "7 days in a row.", true},
          {"Held shut", "45 min", true},
          {"Loosenings", "Nothing has waited yet.", false},
          {"Longest anchor", "Never anchored.", false}}},
        {"with anchored minutes: five lines",
         {.streakDays = 1,
          .brokeYesterday = true,
          .anchoredMinutes = 150,
          .cancelled = 1,
          .landed = 0,
          .longestAnchorMinutes = 90,
          .recordedDays = 3},
         {{"No budget spent", "Back to day one.", false},
          {"Held shut", "Nothing held shut yet.", false},
          {"Anchored", "2 h 30 min", true},
          {"Loosenings", "1 cancelled, 0 landed", true},
          {"Longest anchor", "1 h 30 min", true}}},
    };
    for (const auto& c : cases) {
        const auto content = RecordRows::content(c.card);
        ASSERT_TRUE(content) << c.name;
        EXPECT_EQ(content->title, "The record");
        EXPECT_EQ(content->lines, c.lines) << c.name;
        // Checks that the card's own range line is passed through, without fixing its wording
        // here.
        EXPECT_EQ(content->footnote, Record::rangeLine(c.card)) << c.name;
    }
}

}  // namespace recordrowstest
}  // namespace
}  // namespace kestrova::app

// Joining and ordering the windows being edited.
#include <gtest/gtest.h>

#include "app/views/editor/DraftWindow.h"
#include "foundation/Calendar.h"

namespace kestrova::app {
namespace {
namespace draftwindowtest {

// Drops the ids and keeps the order, so drafts can be compared with plain windows written out in a
// test.
std::vector<TimeWindow> windowsOf(const std::vector<DraftWindow>& drafts) {
    std::vector<TimeWindow> result;
    for (const DraftWindow& draft : drafts) {
        result.push_back(draft.window);
    }
    return result;
}

// Windows are written as start minute, end minute and days, with minutes counted from midnight:
// 540 is 9:00. An end at or before the start, as in 1320 to 120, runs into the next day.
struct JoinCase {
    const char* name;
    std::vector<TimeWindow> drafts;
    std::vector<TimeWindow> joined;
};

TEST(DraftWindowTest, JoinsTouchingAndOverlappingDraftsOnIdenticalDays) {
    const Weekdays mon = Weekdays::monday;
    const Weekdays monTue = Weekdays::monday | Weekdays::tuesday;
    // The touching pair is given out of order and still joins, since one ends at 600 where the
    // other starts. In the chain, 690 has to be measured against the furthest end so far, 720, and
    // not against 660, the end of the window just before it. Sharing Monday is not enough to join:
    // the day sets must be equal. The overnight window stays apart even though 1380 to 1410 falls
    // inside its evening.
    const std::vector<JoinCase> cases = {
        {"empty", {}, {}},
        {"touching", {{600, 660, mon}, {540, 600, mon}}, {{540, 660, mon}}},
        {"chain", {{540, 720, mon}, {600, 660, mon}, {690, 780, mon}}, {{540, 780, mon}}},
        {"different days",
         {{540, 600, mon}, {570, 660, monTue}},
         {{540, 600, mon}, {570, 660, monTue}}},
        {"overnight stays apart",
         {{1320, 120, mon}, {1380, 1410, mon}},
         {{1320, 120, mon}, {1380, 1410, mon}}},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(windowsOf(DraftWindow::joined(DraftWindow::make(c.drafts))), c.joined);
    }
}

TEST(DraftWindowTest, TheEarlierDraftKeepsItsIdentity) {
    // The last two drafts are identical and the first lies inside them, so all three become one.
    // The earliest start wins, and between equals the one given first, which is index 1.
    const auto drafts = DraftWindow::make(std::vector<TimeWindow>{
        {600, 660, Weekdays::monday}, {540, 720, Weekdays::monday}, {540, 720, Weekdays::monday}});
    const auto joined = DraftWindow::joined(drafts);
    // Stops the test here if nothing was joined, as the next line reads element 0.
    ASSERT_EQ(joined.size(), 1U);
    EXPECT_EQ(joined[0].id, drafts[1].id);
}

TEST(DraftWindowTest, SortsInTheCalendarsWeek) {
    // All five have the same times, so only their days and their given order can decide the
    // result.
    const auto drafts = DraftWindow::make(std::vector<TimeWindow>{{540, 600, Weekdays::tuesday},
                                                                  {540, 600, Weekdays::workdays},
                                                                  {540, 600, Weekdays::sunday},
                                                                  {540, 600, Weekdays::everyDay},
                                                                  {540, 600, Weekdays::sunday}});
    const auto monday = DraftWindow::sorted(drafts, Calendar("UTC", "en_GB"));
    EXPECT_EQ(windowsOf(monday), (std::vector<TimeWindow>{{540, 600, Weekdays::everyDay},
                                                          {540, 600, Weekdays::workdays},
                                                          {540, 600, Weekdays::tuesday},
                                                          {540, 600, Weekdays::sunday},
                                                          {540, 600, Weekdays::sunday}}));
    // The two Sunday windows are equal by value, so only the id can tell which came first.
    EXPECT_EQ(monday[3].id, drafts[2].id);  // identical windows keep their order
    // With Sunday as the first day, the Sunday window moves up from fourth place to second, ahead
    // of workdays. Every day still leads, although both begin on Sunday.
    const auto sunday = DraftWindow::sorted(drafts, Calendar("UTC", "en_US"));
    EXPECT_EQ(sunday[0].window.days, Weekdays::everyDay);
    EXPECT_EQ(sunday[1].window.days, Weekdays::sunday);
}

TEST(DraftWindowTest, SplitsOvernightDraftsIntoTheirStoredPieces) {
    const Weekdays sat = Weekdays::saturday;
    const std::vector<TimeWindow> drafts = {
        {540, 1020, Weekdays::workdays},  // stays whole
        {1320, 120, sat},                 // evening, then Sunday's morning
        {1380, 0, Weekdays::friday},      // up to midnight only
    };
    // Pieces follow the order of their drafts, with a morning right after its evening. The evening
    // ends at 1440 and the morning starts at 0 on the following weekday, so Saturday wraps round
    // to Sunday. An end of 0 becomes 1440 and leaves no empty morning piece.
    EXPECT_EQ(DraftWindow::split(DraftWindow::make(drafts)),
              (std::vector<TimeWindow>{{540, 1020, Weekdays::workdays},
                                       {1320, 1440, sat},
                                       {0, 120, Weekdays::sunday},
                                       {1380, 1440, Weekdays::friday}}));
}

// The rule's own messages, first failing test first.
TEST(DraftWindowTest, ValidatesWithTheRulesMessages) {
    // Compared word for word, so a change to the rule's wording must be made here too.
    const std::string tooShort =
        "Each window must be at least 15 minutes long, and a night that runs past midnight "
        "needs that much on each side of it.";
    const std::string noDay = "Each window needs at least one day.";
    const std::string overlap = "Windows on the same day must not overlap.";
    const Weekdays mon = Weekdays::monday;
    struct Case {
        const char* name;
        std::vector<TimeWindow> drafts;
        // Whether the drafts are split at midnight before they are checked.
        bool split;
        std::optional<std::string> error;
    };
    // Touching windows pass, because an end at 600 does not overlap a start at 600. 540 to 554 is
    // 14 minutes, one too few. An overnight draft fails as too short until it is split, because
    // its end is below its start. Split, 1430 to 10 gives two pieces of 10 minutes, and each must
    // reach 15 alone. Monday's 1320 to 120 leaves 0 to 120 on Tuesday, which meets 60 to 180
    // there.
    const std::vector<Case> cases = {
        {"none", {}, false, std::nullopt},
        {"touching", {{540, 600, mon}, {600, 660, mon}}, false, std::nullopt},
        {"overlapping", {{540, 660, mon}, {600, 720, mon}}, false, overlap},
        {"overlapping on different days",
         {{540, 660, mon}, {600, 720, Weekdays::tuesday}},
         false,
         std::nullopt},
        {"14 minutes", {{540, 554, mon}}, false, tooShort},
        {"start equals end", {{540, 540, mon}}, false, tooShort},
        {"no day", {{540, 600, Weekdays()}}, false, noDay},
        {"too short before no day", {{540, 550, Weekdays()}}, false, tooShort},
        {"overnight as drafted", {{1320, 120, mon}}, false, tooShort},
        {"overnight split", {{1320, 120, mon}}, true, std::nullopt},
        {"ten minutes each side of midnight", {{1430, 10, mon}}, true, tooShort},
        {"overnight into a morning window",
         {{1320, 120, mon}, {60, 180, Weekdays::tuesday}},
         true,
         overlap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drafts = DraftWindow::make(c.drafts);
        // Both branches give plain windows; only split cuts them at midnight.
        const auto windows = c.split ? DraftWindow::split(drafts) : DraftWindow::windows(drafts);
        EXPECT_EQ(DraftWindow::validationError(windows), c.error);
    }
}

}  // namespace draftwindowtest
}  // namespace
}  // namespace kestrova::app

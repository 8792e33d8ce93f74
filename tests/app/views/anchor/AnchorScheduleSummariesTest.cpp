// What the Anchor's screens say about its drop times: their order, whether the
// Anchor holds, the next drop's words and the schedule screen's lead.
#include <gtest/gtest.h>

#include "AnchorTestValues.h"
#include "app/views/anchor/AnchorScheduleSummaries.h"
#include "foundation/Calendar.h"

namespace kestrova::app {
namespace {
namespace anchorschedulesummariestest {

namespace Summaries = AnchorScheduleSummaries;
using Scope = AnchorProfile::Scope;

using testing::anchor;
using testing::at;
// Bound to the function-local static inside `newYork()`, which is built on first use, so this line
// and the next are sound during static initialisation whatever order the test files are
// initialised in.
const Calendar& calendar = testing::newYork();
const Date now = testing::monday10();
using testing::schedule;

using testing::withSchedules;

// The tail of the lead whenever the Anchor is not holding. The cases below put either the general
// sentence or the next drop in front of it.
const std::string howChangesApply =
    "Adding a time applies at once. Removing or shortening one waits out the delay, and can be "
    "cancelled from Pending until then.";

// The minute decides first, so 300 leads. At 420 the expected order is Sunday, workdays, every
// day. The twins at 1320 agree on both keys and must keep their input order.
TEST(AnchorScheduleScreen, SortedByMinuteThenDaysKeepingTies) {
    const auto everyDay = schedule(1, 420, Weekdays::everyDay);
    const auto weekdays = schedule(2, 420, Weekdays::workdays);
    const auto sunday = schedule(3, 420, Weekdays::sunday);
    const auto early = schedule(4, 300, Weekdays::weekend);
    const auto twinA = schedule(5, 1320, Weekdays::weekend);
    const auto twinB = schedule(6, 1320, Weekdays::weekend);
    // The input is out of order, with twinA ahead of twinB and other entries between them, so a
    // sort that is not stable could swap the pair.
    const auto sorted = Summaries::sorted({twinA, everyDay, weekdays, twinB, sunday, early});
    // Compared by id because the twins differ in nothing else.
    std::vector<Uuid> ids;
    for (const auto& s : sorted) {
        ids.push_back(s.id);
    }
    EXPECT_EQ(ids, (std::vector<Uuid>{early.id, sunday.id, weekdays.id, everyDay.id, twinA.id,
                                      twinB.id}));
}

// Being marked as anchored is not enough: an end equal to now already counts as over.
TEST(AnchorPaneHolding, DownUntilItsLiftTimeStrictly) {
    struct Case {
        const char* name;
        AnchorProfile anchor;
        bool holding;
    };
    // The fourth argument of `anchor` is the start and the fifth the end, so `std::nullopt` stands
    // in to reach the end.
    const Case cases[] = {
        {"up", anchor(Scope::chosen, 2), false},
        {"down without an end", anchor(Scope::chosen, 2, true), true},
        {"down, lift ahead", anchor(Scope::chosen, 2, true, std::nullopt, now.adding(60)), true},
        {"lift equal to now", anchor(Scope::chosen, 2, true, std::nullopt, now), false},
        {"lift passed", anchor(Scope::chosen, 2, true, std::nullopt, now.adding(-60)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Summaries::isHolding(c.anchor, now), c.holding) << c.name;
    }
}

TEST(AnchorPaneNextDrop, TodayTomorrowThenTheWeekday) {
    EXPECT_EQ(Summaries::nextDropWords(at(12, 14, 22, 0), now, calendar),
              "today at 10:00\u202FPM");
    // Midnight is 14 hours after now, yet it is tomorrow: calendar days are counted, not spans of
    // 24 hours.
    EXPECT_EQ(Summaries::nextDropWords(at(12, 15, 0, 0), now, calendar),
              "tomorrow at 12:00\u202FAM");
    // Four days on, past tomorrow, so the weekday is used.
    EXPECT_EQ(Summaries::nextDropWords(at(12, 18, 7, 0), now, calendar),
              "Friday at 7:00\u202FAM");
    // A week ahead is named by its weekday, never as today.
    EXPECT_EQ(Summaries::nextDropWords(at(12, 21, 9, 0), now, calendar),
              "Monday at 9:00\u202FAM");
}

TEST(AnchorScheduleSummaries, TodayAndTomorrowAreTheGivenMomentsDays) {
    // One drop at 00:10 on Tuesday, read from either side of midnight: the days are
    // counted from the moment given (the model's trusted now), not from any other clock.
    const Date drop = at(12, 15, 0, 10);
    struct Case {
        Date from;
        std::string words;
    };
    // The drop is 20 minutes after the first moment but on the next date, 5 minutes after the
    // second on the same date, and two dates after the third.
    const Case cases[] = {
        {at(12, 14, 23, 50), "tomorrow at 12:10\u202FAM"},
        {at(12, 15, 0, 5), "today at 12:10\u202FAM"},
        {at(12, 13, 12, 0), "Tuesday at 12:10\u202FAM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Summaries::nextDropWords(drop, c.from, calendar), c.words);
    }
    // The same moment in another zone's calendar falls on another day.
    const Calendar tokyo{"Asia/Tokyo", "en_US"};
    // Tokyo is 14 hours ahead of New York in December: 23:50 on the 14th reads 13:50 on the 15th,
    // and the drop reads 14:10 that same day.
    EXPECT_EQ(Summaries::nextDropWords(drop, at(12, 14, 23, 50), tokyo), "today at 2:10\u202FPM");
}

TEST(AnchorScheduleScreen, LeadByStateAndNextDrop) {
    struct Case {
        const char* name;
        AnchorProfile anchor;
        std::string lead;
    };
    // Minutes count from midnight: 1320 is 22:00 and 540 is 9:00. Monday's 9:00 has passed by
    // 10:00, so that drop is a week away. Of Friday 8:00 and Tuesday 22:00, Tuesday wins because
    // the whole moment is compared, not the minute. An empty day set gives no drop and reads like
    // no schedule.
    const Case cases[] = {
        {"none", withSchedules({}),
         "The anchor drops by itself at each time, on its days. " + howChangesApply},
        {"only empty day sets", withSchedules({schedule(1, 1320, Weekdays())}),
         "The anchor drops by itself at each time, on its days. " + howChangesApply},
        {"later today", withSchedules({schedule(1, 1320, Weekdays::workdays)}),
         "Next drop today at 10:00\u202FPM. " + howChangesApply},
        // Due at this very minute: the next one is tomorrow's.
        {"due now", withSchedules({schedule(1, 600, Weekdays::everyDay)}),
         "Next drop tomorrow at 10:00\u202FAM. " + howChangesApply},
        {"later in the week", withSchedules({schedule(1, 480, Weekdays::friday)}),
         "Next drop Friday at 8:00\u202FAM. " + howChangesApply},
        {"a week ahead", withSchedules({schedule(1, 540, Weekdays::monday)}),
         "Next drop Monday at 9:00\u202FAM. " + howChangesApply},
        {"the earliest of several",
         withSchedules({schedule(1, 480, Weekdays::friday), schedule(2, 1320, Weekdays::tuesday)}),
         "Next drop tomorrow at 10:00\u202FPM. " + howChangesApply},
        {"holding", withSchedules({schedule(1, 1320, Weekdays::workdays)}, true),
         std::string(Summaries::lockedLead)},
        {"lift passed", withSchedules({schedule(1, 1320, Weekdays::workdays)}, true, now),
         "Next drop today at 10:00\u202FPM. " + howChangesApply},
    };
    // The last case is still marked as anchored with its end equal to now, so the lead must follow
    // the same strict rule as `isHolding`.
    for (const Case& c : cases) {
        EXPECT_EQ(Summaries::lead(c.anchor, now, calendar), c.lead) << c.name;
    }
}

}  // namespace anchorschedulesummariestest
}  // namespace
}  // namespace kestrova::app

/*
 * Checks the editing of a week of time windows. A WeekDraft spreads windows with weekday sets into
 * a list of spans for each day, lets the days be changed, and folds them back into windows. Days
 * are numbered from 1 for Sunday to 7 for Saturday, and times are minutes of the day from 0 to
 * 1440. The static functions take one day's spans and return the changed list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/model/WeekDraft.h"

namespace kestrova {
namespace {
namespace weekdrafttest {

using Spans = std::vector<TimeWindow>;

// Spans inside a draft carry everyDay whatever day they are stored under, so expected spans must
// carry it too or they would not compare equal.
TimeWindow span(std::int64_t start, std::int64_t end) {
    return TimeWindow{start, end, Weekdays::everyDay};
}

TEST(WeekDraft, SnapsToTheQuarterHourInsideTheDay) {
    // Rounds to the nearest multiple of 15 and stays within 0 to 1440: 7 goes down to 0, 8 goes up
    // to 15. 1440 itself is allowed, as the end of the day.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {7, 0}, {8, 15}, {22, 15}, {23, 30}, {-10, 0}, {1439, 1440}, {1500, 1440}, {-8, 0}};
    for (const auto& [minute, expected] : cases) {
        EXPECT_EQ(WeekDraft::snapped(minute), expected) << minute;
    }
}

TEST(WeekDraft, SpreadsAndFoldsWindows) {
    const TimeWindow workdays{540, 1020, Weekdays::workdays};
    const WeekDraft draft({workdays});
    // Days 2 to 6 are Monday to Friday. A day with no window reads as an empty list.
    for (int day = 1; day <= 7; ++day) {
        EXPECT_EQ(draft.spans.at(day), (day >= 2 && day <= 6 ? Spans{span(540, 1020)} : Spans{}))
            << day;
    }
    // Days with equal spans fold back into one window.
    EXPECT_EQ(draft.windows(), Spans{workdays});

    // Overlapping on Tuesday only: merged there, kept apart elsewhere.
    const TimeWindow monTue{540, 720, Weekdays{Weekdays::monday, Weekdays::tuesday}};
    const TimeWindow tueWed{700, 800, Weekdays{Weekdays::tuesday, Weekdays::wednesday}};
    const WeekDraft overlap({monTue, tueWed});
    EXPECT_EQ(overlap.spans.at(3), Spans{span(540, 800)});
    // Folding sees just the spans of each day. After the merge the three days differ, so three
    // windows come back instead of the two put in.
    EXPECT_EQ(overlap.windows(), (Spans{TimeWindow{540, 720, Weekdays::monday},
                                        TimeWindow{540, 800, Weekdays::tuesday},
                                        TimeWindow{700, 800, Weekdays::wednesday}}));
    EXPECT_TRUE(WeekDraft{}.windows().empty());
}

TEST(WeekDraft, SetsAndCopiesDays) {
    WeekDraft draft(
        {TimeWindow{540, 600, Weekdays::monday}, TimeWindow{900, 960, Weekdays::tuesday}});
    // Copies Monday's spans to Monday and Tuesday. Tuesday keeps its own 900 to 960 beside the
    // copy, and Monday does not get its span twice.
    draft.apply(2, Weekdays{Weekdays::monday, Weekdays::tuesday});
    EXPECT_EQ(draft.spans.at(2), Spans{span(540, 600)});
    EXPECT_EQ(draft.spans.at(3), (Spans{span(540, 600), span(900, 960)}));
    EXPECT_EQ(draft.spans.at(4), Spans{});

    // The day number decides where the windows go, and their own weekdays are ignored: Friday and
    // Sunday windows both land on day 4. They overlap from 650 to 700, so they merge into 600 to
    // 720.
    draft.set({TimeWindow{600, 700, Weekdays::friday}, TimeWindow{650, 720, Weekdays::sunday}}, 4);
    EXPECT_EQ(draft.spans.at(4), Spans{span(600, 720)});
}

TEST(WeekDraft, MovesAndResizesBetweenNeighbours) {
    const Spans one = {span(600, 660)};
    const Spans three = {span(60, 120), span(600, 660), span(900, 1000)};
    struct Case {
        const char* label;
        Spans result;
        Spans expected;
    };
    // A move keeps the length and stops at the neighbours: 60 minutes asked to start at 880 before
    // a span at 900 start at 840. A resize also stops at the neighbours and leaves at least 15
    // minutes, so a start dragged to 700 on a span ending at 660 stops at 645. An index outside
    // the list returns the spans unchanged.
    const Case cases[] = {
        {"move to the day's end", WeekDraft::moved(one, 0, 1430), {span(1380, 1440)}},
        {"move before the day", WeekDraft::moved(one, 0, -50), {span(0, 60)}},
        {"move onto a neighbour",
         WeekDraft::moved(three, 1, 100),
         {span(60, 120), span(120, 180), span(900, 1000)}},
        {"move past the next",
         WeekDraft::moved(three, 1, 880),
         {span(60, 120), span(840, 900), span(900, 1000)}},
        {"start past the end", WeekDraft::resizedStart(one, 0, 700), {span(645, 660)}},
        {"start into the neighbour",
         WeekDraft::resizedStart(three, 1, 0),
         {span(60, 120), span(120, 660), span(900, 1000)}},
        {"end before the start", WeekDraft::resizedEnd(one, 0, 500), {span(600, 615)}},
        {"end into the neighbour",
         WeekDraft::resizedEnd(three, 1, 1200),
         {span(60, 120), span(600, 900), span(900, 1000)}},
        {"end snapped", WeekDraft::resizedEnd(one, 0, 692), {span(600, 690)}},
        {"negative index", WeekDraft::moved(three, -1, 0), three},
        {"index past the end", WeekDraft::resizedStart(three, 3, 0), three},
        {"index past the end", WeekDraft::resizedEnd(three, 3, 0), three},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.label;
    }
}

TEST(WeekDraft, AddsASpanInTheFreeGap) {
    // Leaves two gaps, 30 minutes from 540 and 10 minutes from 600.
    const Spans day = {span(0, 540), span(570, 600), span(610, 1440)};
    struct Case {
        const char* label;
        Spans spans;
        std::int64_t minute;
        std::int64_t length;
        std::optional<Spans> expected;
    };
    // The new span is centred on the minute, then pushed or cut to fit the gap around it: 120
    // minutes at 600 gives 540 to 660, but at 30 gives 0 to 120. A span's start is taken while its
    // end is free. A gap shorter than a quarter hour, or a minute at the day's end, gives nothing.
    const Case cases[] = {
        {"centred", {}, 600, 120, Spans{span(540, 660)}},
        {"pushed in at the start", {}, 30, 120, Spans{span(0, 120)}},
        {"pushed in at the end", {}, 1430, 120, Spans{span(1320, 1440)}},
        {"short length becomes a quarter", {}, 600, 5, Spans{span(600, 615)}},
        {"past the day", {}, 1440, 60, std::nullopt},
        {"fills a 30-minute gap", day, 550, 120,
         Spans{span(0, 540), span(540, 570), span(570, 600), span(610, 1440)}},
        {"at a span's end", {span(540, 600)}, 600, 60, Spans{span(540, 600), span(600, 660)}},
        {"at a span's start", {span(540, 600)}, 540, 60, std::nullopt},
        {"10-minute gap", day, 605, 60, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WeekDraft::added(c.spans, c.minute, c.length), c.expected) << c.label;
    }
}

}  // namespace weekdrafttest
}  // namespace
}  // namespace kestrova

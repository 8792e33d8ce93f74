/*
 * Checks how elapsed time is charged to per-day, per-target minute counts, and how those counts
 * are read back as a streak, week bars, a card and a weekly digest. The accumulate tests put the
 * start of the uncounted time in runtime.recordedThrough, call Record::accumulate with a chosen
 * moment, then compare runtime.days and the moved mark. The later tests mostly build day records
 * by hand, keyed by "YYYY-MM-DD", and pass them straight to the reading functions. Moments are
 * fixed dates in UTC, so results do not depend on when the tests run.
 */
#include <gtest/gtest.h>

#include <limits>

#include "PolicyFixtures.h"
#include "core/policy/Record.h"

namespace kestrova {
namespace {
namespace recordtest {

using namespace kestrova::testing;

const Calendar utc("UTC");

// Target 1 is open 10:00-10:30 every day.
SharedState halfHourState() {
    SharedState state;
    state.config.targets = {app(1, rule({window(10_h, 10_h + 30)}))};
    return state;
}

// Sets the three minute counts and leaves the other fields of TargetDay, such as spent, at their
// defaults.
TargetDay counted(std::int64_t open, std::int64_t shielded, std::int64_t anchored = 0) {
    TargetDay day;
    day.openMinutes = open;
    day.shieldedMinutes = shielded;
    day.anchoredMinutes = anchored;
    return day;
}

// Each case runs one accumulate over a fresh state and checks two results: where the mark ends up
// and which minutes were charged. Both matter, since the mark decides where the next pass starts.
TEST(Record, Accumulate) {
    const Date ten = at(utc, 2026, 3, 5, 10, 0);
    const std::string today = "2026-03-05";
    const std::string key = uuid(1).text();
    struct Case {
        const char* name;
        // Without a value there is no start to measure from, so the pass sets the mark to now and
        // charges nothing.
        std::optional<Date> through;
        Date now;
        Date expectedThrough;
        std::map<std::string, TargetDay> expected;  // day key to target 1's day
    };
    // Spans are rounded separately, half a minute upwards. From 10:29:31 to 10:30:31 the window is
    // open for 29 s (0 minutes) and shut for 31 s (1 minute); from 10:29:30 both halves are 30 s,
    // so one elapsed minute is charged as 1 + 1. After 150 s the mark stops at 120 s and the other
    // 30 s wait for the next pass. In the long gap, counting starts 24 hours back at 11:00 on 4
    // March: 13 hours that day, then 600 + 30 shut minutes and 30 open ones on the 5th.
    const std::vector<Case> cases{
        {"a first pass only starts counting", std::nullopt, ten, ten, {}},
        {"a clock moved back resets without counting", ten.adding(300), ten, ten, {}},
        {"under a minute waits", ten.adding(-40), ten, ten.adding(-40), {}},
        {"an hour is cut where the window shuts",
         ten,
         ten.adding(3600),
         ten.adding(3600),
         {{today, counted(30, 30)}}},
        {"the seconds after the whole minutes carry over",
         ten,
         ten.adding(150),
         ten.adding(120),
         {{today, counted(2, 0)}}},
        {"a 29-second span charges nothing",
         ten.adding(29 * 60 + 31),
         ten.adding(30 * 60 + 31),
         ten.adding(30 * 60 + 31),
         {{today, counted(0, 1)}}},
        {"30-second spans round up on both sides",
         ten.adding(29 * 60 + 30),
         ten.adding(30 * 60 + 30),
         ten.adding(30 * 60 + 30),
         {{today, counted(1, 1)}}},
        {"90-second spans round to two minutes",
         ten.adding(28 * 60 + 30),
         ten.adding(31 * 60 + 30),
         ten.adding(31 * 60 + 30),
         {{today, counted(2, 2)}}},
        {"midnight splits the days",
         at(utc, 2026, 3, 4, 23, 50),
         at(utc, 2026, 3, 5, 0, 10),
         at(utc, 2026, 3, 5, 0, 10),
         {{"2026-03-04", counted(0, 10)}, {today, counted(0, 10)}}},
        {"only the last day of a long gap counts",
         at(utc, 2026, 3, 2, 11, 0),
         at(utc, 2026, 3, 5, 11, 0),
         at(utc, 2026, 3, 5, 11, 0),
         {{"2026-03-04", counted(0, 13 * 60)}, {today, counted(30, 630)}}},
    };
    for (const Case& c : cases) {
        SharedState state = halfHourState();
        state.runtime.recordedThrough = c.through;
        Record::accumulate(state, c.now, utc);
        EXPECT_EQ(state.runtime.recordedThrough, c.expectedThrough) << c.name;
        std::map<std::string, TargetDay> found;
        // The at() call throws if a recorded day lacks target 1. Copying each day found also makes
        // the comparison fail on a day that was not expected.
        for (const auto& [day, record] : state.runtime.days)
            found[day] = record.targets.at(key);
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

// The ten minutes from 9:00 meet three kinds of target: one outside its window, one without a
// rule, and one whose all-day window is overridden by the anchor.
TEST(Record, AccumulateChargesByStatus) {
    SharedState state = halfHourState();
    state.config.targets.push_back(app(2));  // no rule
    state.config.targets.push_back(site(3, "example.com", rule({window(0, 24_h)})));
    state.config.anchor.isAnchored = true;
    // The host matches target 3, so its minutes count as shielded although its window is open.
    state.config.anchor.kinds = {TargetKind::host("example.com")};
    const Date from = at(utc, 2026, 3, 5, 9, 0);
    state.runtime.recordedThrough = from;
    Record::accumulate(state, from.adding(600), utc);
    const DayRecord& day = state.runtime.days.at("2026-03-05");
    // A target without a rule gets no entry at all, not an entry of zeros.
    EXPECT_EQ(day.targets.size(), 2U);
    EXPECT_EQ(day.targets.at(uuid(1).text()), counted(0, 10));
    // Anchored minutes are counted inside the shielded ones: the same ten minutes appear in both
    // fields.
    EXPECT_EQ(day.targets.at(uuid(3).text()), counted(0, 10, 10));

    // With no targets the pass still creates the day's record, so the day exists in the map with
    // an empty target list.
    SharedState empty;
    empty.runtime.recordedThrough = from;
    Record::accumulate(empty, from.adding(60), utc);
    ASSERT_EQ(empty.runtime.days.size(), 1U);
    EXPECT_TRUE(empty.runtime.days.begin()->second.targets.empty());
}

// Stored counts may hold any integer; adding to one at its limit keeps the limit.
TEST(Record, CountsStopAtTheirLimit) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    SharedState state = halfHourState();
    state.config.targets.push_back(site(3, "example.com", rule({window(0, 24_h)})));
    state.config.anchor.isAnchored = true;
    state.config.anchor.kinds = {TargetKind::host("example.com")};
    const Date ten = at(utc, 2026, 3, 5, 10, 0);
    // References into a std::map survive later insertions, so adding 4 March below does not
    // disturb this one. The checks after accumulate read through it and therefore need the entry
    // to be updated in place.
    DayRecord& today = state.runtime.days["2026-03-05"];
    today.targets[uuid(1).text()] = counted(most, most);
    today.targets[uuid(3).text()] = counted(0, most, most);
    today.cancelled = most;
    today.landed = most;
    // A second full day makes the sums over days overflow as well, not just the additions within
    // one day. Both days lie in the week that began on Sunday 1 March.
    state.runtime.days["2026-03-04"] = today;
    state.runtime.recordedThrough = ten;
    // Without the limit this hour would add 30 open and 30 shielded minutes to target 1, and 60
    // shielded and 60 anchored minutes to target 3.
    Record::accumulate(state, ten.adding(3600), utc);
    EXPECT_EQ(today.targets.at(uuid(1).text()), counted(most, most));
    EXPECT_EQ(today.targets.at(uuid(3).text()), counted(0, most, most));

    const Record::Card card = Record::card(state, ten, utc);
    EXPECT_EQ(card.shieldedMinutes, most);
    EXPECT_EQ(card.anchoredMinutes, most);
    EXPECT_EQ(card.cancelled, most);
    EXPECT_EQ(card.landed, most);
    // The digest leaves out the current day, so it is asked for on 6 March to take in both the 4th
    // and the 5th.
    const auto digest = Record::weeklyDigest(state.runtime.days, ten.adding(86400), utc);
    ASSERT_TRUE(digest);
    EXPECT_TRUE(digest->body.find(std::to_string(most) + " cancelled, " + std::to_string(most) +
                                  " landed") != std::string::npos)
        << digest->body;
}

TEST(Record, AccumulateStopsAfter128Spans) {
    // Two targets whose windows interleave: a boundary every 7 or 8 minutes.
    std::vector<TimeWindow> first;
    std::vector<TimeWindow> second;
    // Each half hour has boundaries at 0, 7, 15 and 22 minutes, giving spans of 7, 8, 7 and 8. The
    // day holds 48 × 4 = 192 spans, more than the limit of 128, which is reached after 32 half
    // hours, at 16:00.
    for (std::int64_t start = 0; start + 30 <= 24_h; start += 30) {
        first.push_back(window(start, start + 15));
        second.push_back(window(start + 7, start + 22));
    }
    SharedState state;
    state.config.targets = {app(1, rule(first)), app(2, rule(second))};
    // The gap is exactly 24 hours, so the cut applied to longer gaps does not take part and the
    // span limit alone decides the total.
    const Date from = at(utc, 2026, 3, 4, 0, 0);
    const Date now = at(utc, 2026, 3, 5, 0, 0);
    state.runtime.recordedThrough = from;
    Record::accumulate(state, now, utc);
    const TargetDay& day = state.runtime.days.at("2026-03-04").targets.at(uuid(1).text());
    EXPECT_EQ(day.openMinutes + day.shieldedMinutes, 64 * 15);  // 128 spans of 7 and 8
    // Since the mark jumps to now, a later pass will not go back for the hours after 16:00.
    EXPECT_EQ(state.runtime.recordedThrough, now);              // the rest is dropped
}

// Indexing creates target 1's entry with default counts, so even spentDay(false) is a recorded
// day.
DayRecord spentDay(bool spent) {
    DayRecord record;
    record.targets[uuid(1).text()].spent = spent;
    return record;
}

TEST(Record, StreakAndBreak) {
    const Date now = at(utc, 2026, 3, 10, 12, 0);
    struct Case {
        const char* name;
        std::map<std::string, DayRecord> days;
        std::int64_t streak;
        bool broke;
    };
    // The streak runs back from today to the earliest key, or until a spent day. Records on the
    // 10th and 7th give 4, because the 8th and 9th count without a record. The malformed and empty
    // keys sort before real dates and give no usable start, so the walk ends at 60 days.
    const std::vector<Case> cases{
        {"no records", {}, 0, false},
        {"today spent", {{"2026-03-10", spentDay(true)}}, 0, false},
        {"a gap counts as clean",
         {{"2026-03-10", spentDay(false)}, {"2026-03-07", spentDay(false)}},
         4,
         false},
        {"yesterday spent",
         {{"2026-03-10", spentDay(false)}, {"2026-03-09", spentDay(true)}},
         1,
         true},
        {"a malformed key stops at the kept days",
         {{"0000-00-00", spentDay(false)}, {"2026-03-10", spentDay(false)}},
         60,
         false},
        {"an empty key stops at the kept days", {{"", spentDay(false)}}, 60, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Record::streak(c.days, now, utc), c.streak) << c.name;
        EXPECT_EQ(Record::brokeYesterday(c.days, now, utc), c.broke) << c.name;
    }
}

TEST(Record, Lines) {
    struct Case {
        Record::Card card;
        std::string streak;
        std::string loosening;
        std::string range;
    };
    const std::string tail = " on record; Kestrova keeps 60 days and forgets the rest.";
    const std::string head = "Held shut counts this week. Loosenings and the anchor are the ";
    // A break yesterday changes the wording only from a streak of 1 up; at 0 the line stays "Not
    // today.". Once either loosening count is above zero, both are printed. The range line caps 75
    // recorded days at the 60 that are kept.
    const std::vector<Case> cases{
        {{.streakDays = 0, .brokeYesterday = true},
         "Not today.",
         "Nothing has waited yet.",
         head + "0 days" + tail},
        {{.streakDays = 1, .cancelled = 1, .recordedDays = 1},
         "1 day, so far.",
         "1 cancelled, 0 landed",
         head + "1 day" + tail},
        {{.streakDays = 1, .brokeYesterday = true, .landed = 1, .recordedDays = 75},
         "Back to day one.",
         "0 cancelled, 1 landed",
         head + "60 days" + tail},
        {{.streakDays = 5, .brokeYesterday = true, .cancelled = 2, .landed = 3},
         "5 days, after a break.",
         "2 cancelled, 3 landed",
         head + "0 days" + tail},
        {{.streakDays = 12, .recordedDays = 12},
         "12 days in a row.",
         "Nothing has waited yet.",
         head + "12 days" + tail},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Record::streakLine(c.card), c.streak);
        EXPECT_EQ(Record::looseningLine(c.card), c.loosening);
        EXPECT_EQ(Record::rangeLine(c.card), c.range);
    }
}

// The anchored argument is not added to shielded. As accumulate counts anchored minutes in both
// fields, the callers here keep it no larger than shielded.
DayRecord shieldedDay(std::int64_t shielded, std::int64_t anchored = 0) {
    DayRecord record;
    record.targets[uuid(1).text()] = counted(0, shielded, anchored);
    return record;
}

TEST(Record, Keys) {
    // en_US weeks start on Sunday; 8 March 2026 is a Sunday.
    EXPECT_EQ(Record::weekKeys(at(utc, 2026, 3, 8, 12, 0), utc),
              std::vector<std::string>{"2026-03-08"});
    // Keys run from today back to the first day of the week, so a Wednesday in a Sunday-first week
    // gives four.
    EXPECT_EQ(Record::weekKeys(at(utc, 2026, 3, 11, 12, 0), utc),
              (std::vector<std::string>{"2026-03-11", "2026-03-10", "2026-03-09", "2026-03-08"}));
    // With German rules the week starts on Monday, which makes the same Sunday its seventh day.
    const Calendar monday("UTC", "de_DE");
    EXPECT_EQ(Record::weekKeys(at(utc, 2026, 3, 8, 12, 0), monday).size(), 7U);
    // Today is left out here, unlike in weekKeys. The range also crosses a month end: 1 March is
    // followed by 28 February.
    EXPECT_EQ(Record::lastSevenDayKeys(at(utc, 2026, 3, 2, 12, 0), utc),
              (std::vector<std::string>{"2026-03-01", "2026-02-28", "2026-02-27", "2026-02-26",
                                        "2026-02-25", "2026-02-24", "2026-02-23"}));
}

TEST(Record, Week) {
    const Date now = at(utc, 2026, 3, 11, 12, 0);
    // Without records there are still seven bars, oldest first and ending today. Their fractions
    // must be 0 although there is no largest value to divide by.
    const auto empty = Record::week({}, now, utc);
    ASSERT_EQ(empty.size(), 7U);
    EXPECT_EQ(empty.front().key, "2026-03-05");
    // Weekdays are numbered from Sunday as 1, so Wednesday is 4; the last field marks today's bar.
    EXPECT_EQ(empty.back(), (Record::DayBar{"2026-03-11", 4, 0, 0, true}));
    for (const auto& bar : empty)
        EXPECT_EQ(bar.fraction, 0) << bar.key;

    // 4 March falls one day before the first bar, so its 500 minutes must not set the scale. The
    // largest shown value is 40, which makes today's 10 minutes 10 / 40 = 0.25.
    const std::map<std::string, DayRecord> days{{"2026-03-04", shieldedDay(500)},
                                                {"2026-03-06", shieldedDay(40)},
                                                {"2026-03-11", shieldedDay(10)}};
    const auto bars = Record::week(days, now, utc);
    EXPECT_EQ(bars[1], (Record::DayBar{"2026-03-06", 6, 40, 1.0, false}));
    EXPECT_EQ(bars[6].fraction, 0.25);
    EXPECT_EQ(bars[0].shieldedMinutes, 0);
}

TEST(Record, Card) {
    const Date now = at(utc, 2026, 3, 11, 12, 0);  // a Wednesday
    SharedState state;
    DayRecord before = shieldedDay(100, 40);
    before.cancelled = 2;
    before.longestAnchorMinutes = 90;
    DayRecord inWeek = shieldedDay(30, 10);
    inWeek.landed = 1;
    state.runtime.days = {{"2026-03-07", before}, {"2026-03-09", inWeek}};
    // The shielded and anchored minutes cover the current week, which began on Sunday the 8th, so
    // those of the 7th are missing. The loosenings, the longest anchor and the recorded days take
    // in both records. The streak spans the 7th to the 11th, five days.
    const Record::Card expected{.streakDays = 5,
                                .shieldedMinutes = 30,
                                .anchoredMinutes = 10,
                                .cancelled = 2,
                                .landed = 1,
                                .longestAnchorMinutes = 90,
                                .recordedDays = 2};
    EXPECT_EQ(Record::card(state, now, utc), expected);

    state.config.anchor.isAnchored = true;
    // An anchor still held competes with the stored longest one. Its 120 min 59 s are cut to 120
    // whole minutes, which beats 90.
    state.config.anchor.anchoredAt = now.adding(-(120 * 60 + 59));
    EXPECT_EQ(Record::card(state, now, utc).longestAnchorMinutes, 120);
}

TEST(Record, WeeklyDigest) {
    const Date monday = at(utc, 2026, 3, 9, 9, 0);
    DayRecord loosened;
    loosened.cancelled = 1;
    DayRecord quiet = shieldedDay(0);
    quiet.landed = 0;
    struct Case {
        const char* name;
        std::map<std::string, DayRecord> days;
        std::optional<std::string> body;
    };
    // On Monday the 9th the digest covers the 2nd to the 8th, so today's 50 minutes and the 90 of
    // 1 March are ignored. Its streak also ends yesterday: a first record on the 7th gives 2 days,
    // not 3. Lines with nothing to tell are left out, and with neither shielded time nor
    // loosenings there is no digest.
    const std::vector<Case> cases{
        {"nothing to report",
         {{"2026-03-07", quiet}, {"2026-03-09", shieldedDay(50)}},
         std::nullopt},
        {"held shut with the Anchor",
         {{"2026-03-07", shieldedDay(90, 30)}},
         "No budget spent: 2 days in a row.\nHeld shut: 1 h 30 min \u00B7 30 min anchored"},
        {"a cancelled change only",
         {{"2026-03-02", loosened}, {"2026-03-08", spentDay(true)}},
         "No budget spent: Not today.\nLoosenings: 1 cancelled, 0 landed"},
        {"older days do not count", {{"2026-03-01", shieldedDay(90)}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto digest = Record::weeklyDigest(c.days, monday, utc);
        // A mismatch must end the test here, because the lines below dereference both optionals.
        ASSERT_EQ(digest.has_value(), c.body.has_value()) << c.name;
        if (!digest)
            continue;
        EXPECT_EQ(digest->title, "Last week") << c.name;
        EXPECT_EQ(digest->body, *c.body) << c.name;
    }
}

}  // namespace recordtest
}  // namespace
}  // namespace kestrova

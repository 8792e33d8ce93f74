/*
 * Checks how a usage history of seconds per day and identifier is pruned, summed, drawn as bars
 * and stored. The tests fill the days map directly and read the results back through the methods.
 * Moments are taken in UTC, so a day key equals the UTC date. Seconds turn into whole minutes only
 * in the results, and bytes that cannot be read decode to an empty history.
 */
#include <gtest/gtest.h>

#include <limits>

#include "PolicyFixtures.h"
#include "core/policy/UsageHistory.h"

namespace kestrova {
namespace {
namespace usagehistorytest {

using namespace kestrova::testing;

const Calendar utc("UTC");

TEST(UsageHistory, Empty) {
    const UsageHistory history;
    EXPECT_TRUE(history.totals({uuid(1), uuid(2)}).empty());
    EXPECT_EQ(history.totalMinutes(), 0);
    EXPECT_EQ(history.recordedDays(), 0);
    EXPECT_EQ(history.rangeLine(Date{}, utc), "Nothing measured yet.");
    const auto bars = history.bars(at(utc, 2026, 3, 20, 12, 0), utc);
    // The bars span a fixed 14 days whether or not anything was measured, and with no largest day
    // to divide by the fraction must come out as 0.
    ASSERT_EQ(bars.size(), 14U);
    for (const auto& bar : bars) {
        EXPECT_EQ(bar.minutes, 0);
        EXPECT_EQ(bar.fraction, 0);
    }
}

TEST(UsageHistory, PruneKeepsFourteenDays) {
    UsageHistory history;
    for (const char* key : {"2026-03-06", "2026-03-07", "2026-03-20", "2026-03-25"}) {
        history.days[key][uuid(1)] = 60;
    }
    // Today counts as one of the fourteen days, so 7 March is the oldest kept and 6 March goes. 25
    // March lies after the given moment and stays, because only old days are dropped.
    history.prune(at(utc, 2026, 3, 20, 23, 0), utc);
    std::vector<std::string> kept;
    for (const auto& [key, day] : history.days)
        kept.push_back(key);
    EXPECT_EQ(kept, (std::vector<std::string>{"2026-03-07", "2026-03-20", "2026-03-25"}));
}

TEST(UsageHistory, Totals) {
    struct Case {
        const char* name;
        std::map<std::string, std::map<Uuid, double>> days;
        std::vector<Uuid> asked;
        std::vector<UsageHistory::Total> expected;
    };
    // Seconds are summed over the days before they become minutes, so 30 + 30 gives 1 while 59
    // gives no total. Fractions compare with the largest total: 10 of 40 minutes is 0.25. An asked
    // identifier without time is left out.
    const std::vector<Case> cases{
        {"under a minute gets no total", {{"2026-03-01", {{uuid(1), 59}}}}, {uuid(1)}, {}},
        {"seconds add up across days",
         {{"2026-03-01", {{uuid(1), 30}}}, {"2026-03-02", {{uuid(1), 30}}}},
         {uuid(1), uuid(2)},
         {{uuid(1), 1, 1.0}}},
        {"equal minutes: the greater identifier first",
         {{"2026-03-01", {{uuid(1), 1200}, {uuid(2), 1200}}}},
         {uuid(1), uuid(2)},
         {{uuid(2), 20, 1.0}, {uuid(1), 20, 1.0}}},
        {"fractions of the largest",
         {{"2026-03-01", {{uuid(1), 600}, {uuid(2), 2400}}}},
         {uuid(1), uuid(2)},
         {{uuid(2), 40, 1.0}, {uuid(1), 10, 0.25}}},
        {"an identifier asked twice",
         {{"2026-03-01", {{uuid(1), 120}}}},
         {uuid(1), uuid(1)},
         {{uuid(1), 2, 1.0}, {uuid(1), 2, 1.0}}},
    };
    for (const Case& c : cases) {
        UsageHistory history;
        history.days = c.days;
        EXPECT_EQ(history.totals(c.asked), c.expected) << c.name;
    }
}

TEST(UsageHistory, SumsAndRange) {
    const Date now = at(utc, 2026, 3, 20, 12, 0);  // a Friday
    UsageHistory history;
    history.days["2026-03-20"] = {{uuid(1), 90}, {uuid(2), 45}};
    EXPECT_EQ(history.rangeLine(now, utc), "Today, on this computer.");
    history.days["2026-03-14"] = {{uuid(1), 600}};   // seven days back: inside
    history.days["2026-03-13"] = {{uuid(1), 6000}};  // eight days back: outside
    // A day without entries is neither counted as recorded nor taken as the start of the range,
    // which therefore begins on 13 March.
    history.days["2026-03-12"] = {};
    EXPECT_EQ(history.recordedDays(), 3);
    // Calendar days from the oldest day with an entry, gaps included.
    EXPECT_EQ(history.rangeLine(now, utc), "The last 8 days, on this computer.");
    // Minutes are cut off once, after summing: 6735 seconds give 112. For today 90 + 45 seconds
    // give 2, where cutting each count first would give 1.
    EXPECT_EQ(history.totalMinutes(), (90 + 45 + 600 + 6000) / 60);
    EXPECT_EQ(history.minutes(7, now, utc), (90 + 45 + 600) / 60);
    EXPECT_EQ(history.minutes(1, now, utc), 2);
    EXPECT_EQ(history.minutes(0, now, utc), 0);

    const auto bars = history.bars(now, utc);
    ASSERT_EQ(bars.size(), 14U);
    EXPECT_EQ(bars.front().key, "2026-03-07");
    // Friday is weekday 6 and Saturday 7. Fractions come from whole minutes: today has 2 of 100,
    // so 0.02, where raw seconds would give 135 / 6000 = 0.0225.
    EXPECT_EQ(bars[6], (UsageHistory::DayBar{"2026-03-13", 6, 100, 1.0, false}));
    EXPECT_EQ(bars[7], (UsageHistory::DayBar{"2026-03-14", 7, 10, 0.1, false}));
    EXPECT_EQ(bars.back(), (UsageHistory::DayBar{"2026-03-20", 6, 2, 0.02, true}));
}

TEST(UsageHistory, StoredForm) {
    UsageHistory history;
    history.days["2026-03-20"] = {{uuid(1), 90.5}};
    history.days["2026-03-19"] = {};
    EXPECT_EQ(UsageHistory::decode(history.encode()), history);
    const auto text = [](std::string_view json) { return Bytes(json.begin(), json.end()); };
    const std::vector<std::string_view> unreadable{
        "",
        "not json",
        "[]",
        R"({"day":{}})",
        R"({"days":[]})",
        R"({"days":{"2026-03-20":[]}})",
        R"({"days":{"2026-03-20":{"nope":1}}})",
        R"({"days":{"2026-03-20":{"00000000-0000-0000-0000-000000000001":"1"}}})"};
    for (std::string_view json : unreadable) {
        // The expected history has no days at all, so a bad entry must not leave even its day key
        // behind.
        EXPECT_EQ(UsageHistory::decode(text(json)), UsageHistory{}) << json;
    }
    const auto extra = UsageHistory::decode(
        text(R"({"more":1,"days":{"2026-03-20":{"00000000-0000-0000-0000-000000000001":12}}})"));
    EXPECT_EQ(extra.days.at("2026-03-20").at(uuid(1)), 12);
}

// JSON cannot hold a non-finite number; one such count must not cost the other days.
TEST(UsageHistory, NonFiniteSecondsAreStoredAsNothing) {
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (const double bad : cases) {
        UsageHistory history;
        history.days["2026-03-19"] = {{uuid(1), 600}};
        history.days["2026-03-20"] = {{uuid(1), bad}, {uuid(2), 90.5}};
        // The odd count is overwritten in the copy because a NaN never equals itself and the
        // comparison could not succeed.
        UsageHistory expected = history;
        expected.days["2026-03-20"][uuid(1)] = 0;
        EXPECT_EQ(UsageHistory::decode(history.encode()), expected) << bad;
    }
    // A null count reads as 0, unlike the text "1" above, which makes the whole document
    // unreadable.
    const std::string_view stored =
        R"({"days":{"2026-03-19":{"00000000-0000-0000-0000-000000000001":600},)"
        R"("2026-03-20":{"00000000-0000-0000-0000-000000000001":null}}})";
    UsageHistory expected;
    expected.days["2026-03-19"] = {{uuid(1), 600}};
    expected.days["2026-03-20"] = {{uuid(1), 0}};
    EXPECT_EQ(UsageHistory::decode(Bytes(stored.begin(), stored.end())), expected);
}

}  // namespace usagehistorytest
}  // namespace
}  // namespace kestrova

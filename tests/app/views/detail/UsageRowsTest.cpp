// The usage card laid out from a measured history: rows, bars, the total and the range
// line, over fourteen days that hold a change of daylight-saving time.
#include <gtest/gtest.h>

#include "../../model/ModelFixture.h"
#include "app/views/detail/UsageRows.h"
#include "foundation/Calendar.h"

namespace kestrova::app {
namespace {
namespace usagerowstest {

using testing::app;
using testing::rule;
using testing::uuid;

const Calendar newYork("America/New_York", "en_US");
// Sunday 8 November 2026, a week after clocks went back an hour (1 November).
const Date sunday = *newYork.date({2026, 11, 8, 10, 0, 0, 0});

Config config(int count) {
    Config made;
    for (int n = 1; n <= count; ++n) {
        made.targets.push_back(app(n, rule(60)));
    }
    return made;
}

TEST(UsageRows, NothingWithoutAWholeMinuteOfAConfiguredTarget) {
    const Config three = config(3);
    UsageHistory history;
    history.days["2026-11-08"] = {{uuid(1), 59}, {uuid(9), 6000}};  // 9 was removed
    EXPECT_EQ(UsageRows::content(history, UsageRows::order(three), three, sunday, newYork),
              std::nullopt);
    EXPECT_EQ(UsageRows::content({}, UsageRows::order(three), three, sunday, newYork),
              std::nullopt);
}

TEST(UsageRows, FourteenDaysAcrossTheClockChange) {
    const Config three = config(3);
    UsageHistory history;
    history.days["2026-10-28"] = {{uuid(1), 600}};               // the oldest entry
    history.days["2026-11-01"] = {{uuid(1), 25 * 3600.0 / 10}};  // the 25-hour day
    history.days["2026-11-05"] = {};                             // a day without entries
    history.days["2026-11-08"] = {{uuid(1), 59}, {uuid(2), 61}, {uuid(9), 1200}};

    const auto content =
        UsageRows::content(history, UsageRows::order(three), three, sunday, newYork);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->title, "What this computer counted");

    // Rows: configured targets with a whole minute, most first.
    ASSERT_EQ(content->rows.size(), 2U);
    EXPECT_EQ(content->rows[0].id, uuid(1));
    EXPECT_EQ(content->rows[0].name, "App 1");
    EXPECT_EQ(content->rows[0].minutes, "2 h 40 min");  // 10 + 150 min, 59 s cut
    EXPECT_EQ(content->rows[1].minutes, "1 min");
    EXPECT_DOUBLE_EQ(content->rows[1].fraction, 1.0 / 160);

    // Bars: one per calendar day, the 25-hour day once, today last.
    ASSERT_EQ(content->bars.size(), 14U);
    EXPECT_EQ(content->bars.front().key, "2026-10-26");
    EXPECT_EQ(content->bars[6].key, "2026-11-01");
    EXPECT_EQ(content->bars[6].minutes, 150);
    EXPECT_DOUBLE_EQ(content->bars[6].fraction, 1.0);
    EXPECT_EQ(content->bars.back().key, "2026-11-08");
    EXPECT_TRUE(content->bars.back().isToday);
    EXPECT_EQ(content->bars.back().minutes, 22);  // every target, the removed one too

    // "In all" counts the removed target and the one under a minute.
    EXPECT_EQ(content->total, "3 h 2 min");  // 182 minutes
    // Calendar days from 28 October through today, gaps included.
    EXPECT_EQ(content->footnote,
              "The last 12 days, on this computer. Time in front of an app or a site, with the "
              "computer awake \u2014 not time held shut, which is the record above.");
}

TEST(UsageRows, RangeLineCountsCalendarDays) {
    const struct {
        const char* name;
        std::vector<std::string> days;
        std::string expected;
    } cases[] = {
        {"today only", {"2026-11-08"}, "Today, on this computer."},
        {"yesterday and today", {"2026-11-07", "2026-11-08"}, "The last 2 days, on this computer."},
        {"three days with gaps over two weeks",
         {"2026-10-26", "2026-11-01", "2026-11-08"},
         "The last 14 days, on this computer."},
        {"over the clock change, nothing today",
         {"2026-10-31"},
         "The last 9 days, on this computer."},
    };
    for (const auto& c : cases) {
        UsageHistory history;
        for (const std::string& day : c.days) {
            history.days[day] = {{uuid(1), 120}};
        }
        EXPECT_EQ(history.rangeLine(sunday, newYork), c.expected) << c.name;
    }
}

TEST(UsageRows, EqualMinutesPutTheLaterIdentifierFirstAndRemovedOnesHaveNoTile) {
    Config two = config(2);
    UsageHistory history;
    history.days["2026-11-08"] = {{uuid(1), 600}, {uuid(2), 600}, {uuid(3), 600}};
    std::vector<Uuid> order = UsageRows::order(two);
    order.push_back(uuid(3));  // listed, but gone from the configuration
    const auto content = UsageRows::content(history, order, two, sunday, newYork);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->rows.size(), 3U);
    EXPECT_EQ(content->rows[0].id, uuid(3));
    EXPECT_EQ(content->rows[0].name, "Something removed");
    EXPECT_EQ(content->rows[0].kind, std::nullopt);
    EXPECT_EQ(content->rows[1].id, uuid(2));
    EXPECT_EQ(content->rows[2].kind, TargetKind::macApp("app1"));
}

TEST(UsageRows, BudgetTexts) {
    const Config one = config(1);
    const struct {
        std::int64_t minutes;
        std::string text;
    } cases[] = {
        {59, "59 min"}, {60, "1 hour"}, {90, "1 h 30 min"}, {120, "2 hours"}, {1500, "25 hours"}};
    for (const auto& c : cases) {
        UsageHistory history;
        history.days["2026-11-08"] = {{uuid(1), double(c.minutes) * 60}};
        const auto content = UsageRows::content(history, {uuid(1)}, one, sunday, newYork);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->rows[0].minutes, c.text);
        EXPECT_EQ(content->total, c.text);
    }
}

TEST(UsageRows, BarsKeepASmallShareVisible) {
    EXPECT_DOUBLE_EQ(UsageRows::shareWidth(200, 1.0), 200);
    EXPECT_DOUBLE_EQ(UsageRows::shareWidth(200, 0.001), 2);
    const auto bar = [](std::int64_t minutes, double fraction) {
        return UsageHistory::DayBar{"2026-11-08", 1, minutes, fraction, false};
    };
    EXPECT_DOUBLE_EQ(UsageRows::dayFill(26, bar(600, 1.0)), 26);
    EXPECT_DOUBLE_EQ(UsageRows::dayFill(26, bar(1, 1.0 / 600)), 2);
    EXPECT_DOUBLE_EQ(UsageRows::dayFill(26, bar(0, 0)), 0);
}

}  // namespace usagerowstest
}  // namespace
}  // namespace kestrova::app

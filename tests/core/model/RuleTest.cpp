#include <gtest/gtest.h>

#include <algorithm>

#include "core/model/Rule.h"

namespace kestrova {
namespace {
namespace ruletest {

constexpr Weekdays mon = Weekdays::monday, tue = Weekdays::tuesday, sat = Weekdays::saturday;
constexpr Weekdays workdays = Weekdays::workdays;

Rule rule(std::vector<TimeWindow> windows, std::int64_t budget = 60) {
    return Rule{std::move(windows), budget, std::nullopt};
}

Rule perDay(std::vector<TimeWindow> windows, std::vector<std::int64_t> budgets) {
    return Rule{std::move(windows), 60, std::move(budgets)};
}

int allowedMinutes(const Rule& r, int weekday) {
    const auto mask = r.allowedMask(weekday);
    return int(std::count(mask.begin(), mask.end(), true));
}

const std::string lengthText =
    "Each window must be at least 15 minutes long, and a night that runs past midnight needs "
    "that much on each side of it.";
const std::string dayText = "Each window needs at least one day.";
const std::string overlapText = "Windows on the same day must not overlap.";

TEST(Rule, DayTests) {
    const Rule whole = rule({});
    for (int weekday = 1; weekday <= 7; ++weekday) {
        EXPECT_TRUE(whole.isEverAllowed(weekday));
        EXPECT_EQ(whole.windowsOn(weekday),
                  (std::vector<TimeWindow>{{0, 1440, Weekdays::everyDay}}));
        EXPECT_EQ(allowedMinutes(whole, weekday), 1440);
    }

    const Rule sundayClosed = perDay({{0, 1440, Weekdays::everyDay}}, {0, 60, 60, 60, 60, 60, 60});
    EXPECT_FALSE(sundayClosed.isEverAllowed(1));
    EXPECT_TRUE(sundayClosed.windowsOn(1).empty());
    EXPECT_FALSE(sundayClosed.windowContaining(600, 1));
    EXPECT_EQ(allowedMinutes(sundayClosed, 1), 0);
    EXPECT_TRUE(sundayClosed.isEverAllowed());
    EXPECT_FALSE(rule({}, 0).isEverAllowed());
    EXPECT_FALSE(rule({{540, 600, Weekdays()}}).isEverAllowed());

    const Rule office = rule({{780, 1020, workdays}, {540, 720, workdays}, {600, 660, sat}});
    EXPECT_TRUE(office.isEverAllowed(2));
    EXPECT_FALSE(office.isEverAllowed(1));
    EXPECT_EQ(office.windowsOn(2),
              (std::vector<TimeWindow>{{540, 720, workdays}, {780, 1020, workdays}}));
    EXPECT_EQ(office.windowContaining(540, 2), (TimeWindow{540, 720, workdays}));
    EXPECT_FALSE(office.windowContaining(720, 2));  // the end is exclusive
    EXPECT_FALSE(office.windowContaining(540, 7));
    EXPECT_EQ(allowedMinutes(office, 2), 180 + 240);

    // Out-of-range windows are clamped; an overnight window allows nothing.
    EXPECT_EQ(allowedMinutes(rule({{-5, 100}}), 3), 100);
    EXPECT_EQ(allowedMinutes(rule({{1430, 1445}}), 3), 10);
    EXPECT_EQ(allowedMinutes(rule({{1320, 120}}), 3), 0);
}

TEST(Rule, TighterOrEqual) {
    const Rule office = rule({{540, 1020, workdays}});
    const struct {
        const char* name;
        Rule proposed;
        Rule current;
        bool expected;
    } cases[] = {
        {"a rule against none", office, Rule::unrestricted, true},
        {"none against a rule", Rule::unrestricted, office, false},
        {"itself", office, office, true},
        {"adding Saturday", rule({{540, 1020, workdays | sat}}), office, false},
        {"moving by a minute", rule({{541, 1021, workdays}}), office, false},
        {"a bigger budget", rule({{540, 1020, workdays}}, 90), office, false},
        {"a smaller budget", rule({{540, 1020, workdays}}, 30), office, true},
        {"1439 against 1440", rule({}, 1439), Rule::unrestricted, true},
        {"2000 against 1440", rule({}, 2000), Rule::unrestricted, false},
        {"Saturday added where its budget is 0",
         perDay({{540, 1020, workdays | sat}}, {60, 60, 60, 60, 60, 60, 0}), office, true},
        {"a closed Sunday puts no condition on Sunday",
         perDay({{540, 1020, workdays | Weekdays::sunday}}, {0, 60, 60, 60, 60, 60, 60}), office,
         true},
        {"tightening Monday and loosening Tuesday", rule({{540, 570, mon}, {540, 660, tue}}),
         rule({{540, 600, mon}, {540, 600, tue}}), false},
        {"a first window", rule({{540, 1020}}), rule({}), true},
        {"removing the last window", rule({}), rule({{540, 1020}}), false},
        {"a day the current rule never allows", rule({{540, 600, sat}}, 60),
         perDay({{540, 600, sat}}, {60, 60, 60, 60, 60, 60, 0}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.proposed.isTighterOrEqual(c.current), c.expected) << c.name;
    }
}

TEST(Rule, Equivalence) {
    const struct {
        const char* name;
        Rule a;
        Rule b;
        bool expected;
    } cases[] = {
        {"seven equal budgets and the daily budget", perDay({}, {45, 45, 45, 45, 45, 45, 45}),
         rule({}, 45), true},
        {"the same windows in another order", rule({{540, 600, mon}, {700, 800, tue}}),
         rule({{700, 800, tue}, {540, 600, mon}}), true},
        {"one two-day window and two one-day windows", rule({{540, 600, mon | tue}}),
         rule({{540, 600, mon}, {540, 600, tue}}), false},
        {"another budget on one day", perDay({}, {60, 60, 60, 60, 60, 60, 30}), rule({}), false},
        {"a list of six counts as none", perDay({}, {1, 2, 3, 4, 5, 6}), rule({}), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.isEquivalent(c.b), c.expected) << c.name;
        EXPECT_EQ(c.b.isEquivalent(c.a), c.expected) << c.name;
    }
}

TEST(Rule, NormalizedAndRepresentativeBudget) {
    const std::vector<TimeWindow> windows{{540, 600, mon}};
    EXPECT_EQ(perDay(windows, {30, 30, 30, 30, 30, 30, 30}).normalized(), rule(windows, 30));
    const Rule uneven = perDay(windows, {30, 30, 30, 30, 30, 30, 45});
    EXPECT_EQ(uneven.normalized(), uneven);
    EXPECT_EQ(perDay(windows, {30, 30}).normalized(), rule(windows, 60));
    EXPECT_EQ(rule(windows, 20).normalized(), rule(windows, 20));

    const struct {
        Rule rule;
        std::int64_t expected;
    } cases[] = {
        {perDay({}, {60, 30, 30, 60, 90, 90, 45}), 30},
        {perDay({}, {90, 90, 90, 10, 10, 10, 10}), 10},
        {perDay({}, {5, 6, 7, 8, 9, 10, 11}), 5},
        {perDay({}, {5, 6}), 60},
        {rule({}, 75), 75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rule.representativeBudget(), c.expected);
    }
}

TEST(Rule, Validation) {
    const struct {
        const char* name;
        std::vector<TimeWindow> windows;
        std::optional<std::string> expected;
    } cases[] = {
        {"no windows", {}, std::nullopt},
        {"ten minutes", {{600, 610}}, lengthText},
        {"before midnight", {{-5, 100}}, lengthText},
        {"past midnight", {{1430, 1445}}, lengthText},
        {"an overnight window", {{1320, 120}}, lengthText},
        {"exactly fifteen minutes", {{600, 615}}, std::nullopt},
        {"no days", {{540, 600, Weekdays()}}, dayText},
        {"a later length failure wins", {{540, 600, Weekdays()}, {700, 705, mon}}, lengthText},
        {"overlap on a shared day", {{540, 720, mon}, {700, 800, mon | tue}}, overlapText},
        {"touching windows", {{540, 720, mon}, {720, 800, mon}}, std::nullopt},
        {"overlap on different days", {{540, 720, mon}, {600, 800, tue}}, std::nullopt},
        {"overlap found after sorting",
         {{900, 1000, sat}, {540, 720, mon}, {960, 980, sat}},
         overlapText},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rule(c.windows).validationError(), c.expected) << c.name;
    }
}

TEST(Rule, EqualityIsByStoredOrder) {
    EXPECT_NE(rule({{540, 600, mon}, {700, 800, tue}}), rule({{700, 800, tue}, {540, 600, mon}}));
    EXPECT_NE(perDay({}, {60, 60, 60, 60, 60, 60, 60}), rule({}));
    EXPECT_EQ(std::hash<Rule>{}(rule({{540, 600}})), std::hash<Rule>{}(rule({{540, 600}})));
}

}  // namespace ruletest
}  // namespace
}  // namespace kestrova

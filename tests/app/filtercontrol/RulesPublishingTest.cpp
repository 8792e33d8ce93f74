#include <gtest/gtest.h>

#include <limits>

#include "FilterControlSupport.h"

namespace kestrova::app {
namespace {
namespace rulespublishingtest {

using testing::FilterFixture;
using testing::running;
using Kind = WebFilterStatus::Kind;

struct Publishing : ::testing::Test {
    Publishing() { f.turnOn(); }

    Date in(double seconds) const { return f.clock.now().adding(seconds); }
    // Completes the write under way: the service holds `stored`, and takes the new rules.
    void complete(std::optional<FilterRules> stored = FilterRules::empty()) {
        ASSERT_TRUE(f.manager.answerLoad(running(std::move(stored))));
        ASSERT_TRUE(f.manager.answerSave(std::monostate{}));
    }

    FilterFixture f;
};

TEST_F(Publishing, WritesOnlyWhileOnAndOnlyWhatChanged) {
    struct Step {
        const char* name;
        TextSet hosts;
        double until;
        bool written;
    };
    const Step steps[] = {
        {"first pass", {"b.com", "a.com"}, 600, true},
        {"the same again", {"a.com", "b.com"}, 600, false},
        {"the same hosts, a later until", {"a.com", "b.com"}, 900, true},
        {"another host", {"a.com"}, 900, true},
        {"nothing blocked", {}, 900, true},
        {"nothing blocked, a later until", {}, 1200, false},
    };
    std::size_t writes = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        f.filter.sync(step.hosts, in(step.until));
        if (step.written) {
            ++writes;
            complete(f.filter.lastPushed().value_or(FilterRules::empty()));
        }
        ASSERT_EQ(f.manager.saved().size(), writes);
        EXPECT_EQ(f.manager.saved().back().hosts,
                  std::vector<std::string>(step.hosts.begin(), step.hosts.end()));
    }
    EXPECT_EQ(f.manager.saved()[0].hosts, (std::vector<std::string>{"a.com", "b.com"}));

    FilterFixture off;  // never switched on
    off.filter.sync({"a.com"}, in(600));
    EXPECT_TRUE(off.manager.calls().empty());
    EXPECT_FALSE(off.filter.lastPushed().has_value());
}

// With the computer's clock an hour off, each pass's `until` carries the drift read anew,
// a few microseconds apart: the service is written once, not every second, and the
// activity log gets one line.
TEST_F(Publishing, AClockAnHourOffRewritesNothingWhileOnlyItsDriftWanders) {
    // The next change of the rules, ten minutes away, seen through a clock an hour behind.
    const Date until = in(600 + 3600);
    const double jitter[] = {0, 0.000004, -0.000003, 0.000011, 0.0000007, -0.000009};
    for (int pass = 0; pass < 300; ++pass) {
        f.filter.sync({"a.com"}, until.adding(jitter[pass % 6]));
        if (pass == 0) {
            complete();
        }
        f.clock.advance(1);
    }
    EXPECT_EQ(f.manager.saved().size(), 1u);
    EXPECT_EQ(f.manager.waiting("loadConfiguration"), 0u);
    const auto lines = f.logs();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.starts_with("web filter: 1 host(s) blocked until");
                            }),
              1);
    // A real change of a second or more is written.
    f.filter.sync({"a.com"}, until.adding(60));
    complete(f.filter.lastPushed());
    EXPECT_EQ(f.manager.saved().size(), 2u);
}

TEST_F(Publishing, VersionsCountUpFromTheStoredRulesOrStartAtOne) {
    f.filter.sync({"a.com"}, in(600));
    complete(FilterRules{{"old.com"}, in(-5), 41});
    EXPECT_EQ(f.manager.saved().back().version, 42);
    EXPECT_EQ(f.filter.lastPushed(), (FilterRules{{"a.com"}, in(600), 42}));
    f.filter.sync({"b.com"}, in(600));
    complete(std::nullopt);  // stored rules unreadable
    EXPECT_EQ(f.manager.saved().back().version, 1);
    EXPECT_EQ(f.filter.lastPushed()->version, 1);
    // Stored by a peer that sent the largest version: the count starts again, never overflows.
    f.filter.sync({"c.com"}, in(600));
    complete(FilterRules{{"old.com"}, in(600), std::numeric_limits<std::int64_t>::max()});
    EXPECT_EQ(f.manager.saved().back().version, 1);
}

TEST_F(Publishing, ABurstDuringASlowWriteCollapsesIntoOneWriteOfTheNewest) {
    f.filter.sync({"a.com"}, in(600));
    EXPECT_TRUE(f.filter.pushing());
    f.filter.sync({"b.com"}, in(600));
    f.filter.sync({"c.com"}, in(600));
    f.filter.sync({"d.com"}, in(600));
    EXPECT_EQ(f.filter.pushAgain(), (FilterRules{{"d.com"}, in(600), 0}));
    EXPECT_EQ(f.manager.waiting("loadConfiguration"), 1u);  // one write at a time
    complete(FilterRules{{}, in(0), 3});
    EXPECT_FALSE(f.filter.pushAgain().has_value());
    EXPECT_TRUE(f.filter.pushing());
    complete(FilterRules{{"a.com"}, in(600), 4});
    EXPECT_FALSE(f.filter.pushing());
    ASSERT_EQ(f.manager.saved().size(), 2u);
    EXPECT_EQ(f.manager.saved()[0], (FilterRules{{"a.com"}, in(600), 4}));
    EXPECT_EQ(f.manager.saved()[1], (FilterRules{{"d.com"}, in(600), 5}));
}

TEST_F(Publishing, HostsTheServiceWouldRefuseAreLeftOutRatherThanLosingEveryBlock) {
    f.filter.sync({"a.com", "[::1]", "Bad Host"}, in(600));
    complete();
    EXPECT_EQ(f.manager.saved().back().hosts, std::vector<std::string>{"a.com"});
}

// A failed write keeps the rules last written: the new ones are tried again a second on,
// then after twice as long each time, never more than half a minute, rather than every
// pass; the log hears of the failure once.
TEST_F(Publishing, AFailedWriteIsRetriedSoonThenLessOftenAndLoggedOncePerStreak) {
    f.filter.sync({"a.com"}, in(600));
    complete();
    const auto written = f.filter.lastPushed();

    f.filter.sync({"a.com", "b.com"}, in(600));
    f.manager.answerLoad(running(written));
    f.manager.answerSave(FilterError{FilterError::Kind::failed, "Broken pipe"});
    EXPECT_EQ(f.filter.lastPushed(), written);
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::on));

    // Each wait, and the failure that ends it; the loads count the tries.
    const auto loads = [this] {
        const auto& calls = f.manager.calls();
        return static_cast<std::size_t>(
            std::count(calls.begin(), calls.end(), "loadConfiguration"));
    };
    std::size_t tries = loads();
    for (const double wait : {1.0, 2.0, 4.0, 8.0, 16.0, 30.0, 30.0}) {
        SCOPED_TRACE(wait);
        f.clock.advance(wait - 0.25);
        f.filter.sync({"a.com", "b.com"}, in(600));
        EXPECT_EQ(loads(), tries);  // not yet
        f.clock.advance(0.5);
        f.filter.sync({"a.com", "b.com"}, in(600));
        ASSERT_EQ(loads(), ++tries);
        f.manager.answerLoad(FilterError{FilterError::Kind::failed, "Connection refused"});
    }
    f.clock.advance(30);
    f.filter.sync({"a.com", "b.com"}, in(600));
    complete(written);
    EXPECT_EQ(f.filter.lastPushed(), (FilterRules{{"a.com", "b.com"}, in(600), 2}));

    const auto lines = f.logs();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.starts_with("web filter: could not save the rules: ");
                            }),
              1);
    EXPECT_TRUE(f.logged("web filter: could not save the rules: Broken pipe"));
    // The moment as a time of day in the user's locale.
    EXPECT_TRUE(f.logs().back().starts_with("web filter: 2 host(s) blocked until 8:26"))
        << f.logs().back();

    // A new streak is logged again.
    f.filter.sync({"c.com"}, in(600));
    f.manager.answerLoad(FilterError{FilterError::Kind::failed, "Connection refused"});
    EXPECT_TRUE(f.logged("web filter: could not save the rules: Connection refused"));
}

TEST_F(Publishing, AnUnansweredWriteCountsAsFailedAndFreesTheNextOne) {
    f.filter.sync({"a.com"}, in(600));
    ASSERT_TRUE(testing::settle([&] { return !f.filter.pushing(); }));
    EXPECT_FALSE(f.filter.lastPushed().has_value());
    EXPECT_TRUE(
        f.logged("web filter: could not save the rules: the filter service did not answer"));
}

TEST_F(Publishing, AServiceThatStoppedTurnsTheStatusToFilterOffAndWritesNoMore) {
    f.filter.sync({"a.com"}, in(600));
    f.manager.answerLoad(FilterConfiguration{false, false, std::nullopt, false, std::nullopt});
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::filterOff));
    EXPECT_FALSE(f.filter.lastPushed().has_value());
    EXPECT_TRUE(
        f.logged("web filter: the configuration is gone; Settings > Web can turn it on again"));
    f.filter.sync({"b.com"}, in(600));
    EXPECT_EQ(f.manager.saved().size(), 0u);

    // The link answers again: the service runs, so the control asks and writes again.
    f.link.up();
    f.answerRunning(std::nullopt);
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::on));
    f.filter.sync({"b.com"}, in(600));
    complete(std::nullopt);
    EXPECT_EQ(f.manager.saved().back(), (FilterRules{{"b.com"}, in(600), 1}));
}

TEST_F(Publishing, AServiceThatAnswersAgainIsGivenTheRulesAgain) {
    f.filter.sync({"a.com"}, in(600));
    complete();
    f.filter.sync({"a.com"}, in(600));
    EXPECT_EQ(f.manager.saved().size(), 1u);
    f.link.up();  // the link came back: the service may have restarted empty
    EXPECT_FALSE(f.filter.lastPushed().has_value());
    f.filter.sync({"a.com"}, in(600));
    complete(std::nullopt);
    ASSERT_EQ(f.manager.saved().size(), 2u);
    EXPECT_EQ(f.manager.saved()[1], (FilterRules{{"a.com"}, in(600), 1}));
}

}  // namespace rulespublishingtest
}  // namespace
}  // namespace kestrova::app

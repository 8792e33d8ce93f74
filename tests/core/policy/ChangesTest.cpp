/*
 * Checks how changes to the settings are judged, carried out and recorded. Policy::classify and
 * Policy::plan decide whether a change tightens or loosens and whether it applies now or waits,
 * and Policy::apply carries out a single change. Policy::applyDuePending runs the expiry, lands
 * the waiting changes that are due, counts them under the day and drops old day records.
 * Forgiveness::expire and Record::prune are also tested on their own. Time is passed in as a fixed
 * moment with a UTC calendar, so day keys do not depend on where the tests run.
 */
#include <gtest/gtest.h>

#include <limits>

#include "PolicyFixtures.h"
#include "core/policy/Forgiveness.h"
#include "core/policy/Policy.h"
#include "core/policy/Record.h"

namespace kestrova {
namespace {
namespace changestest {

using namespace kestrova::testing;

const Calendar utc("UTC");
const Date now = at(utc, 2026, 3, 2, 10, 0);

TEST(Changes, ClassifyRules) {
    const Rule nineToFive = rule({window(9_h, 17_h)}, 60);
    struct Case {
        const char* name;
        std::optional<Rule> proposed;
        std::optional<Rule> current;  // of an existing target
        bool targetExists;
        ChangeClass expected;
    };
    // For a rule, loosening means that something blocked before could become allowed. Taking away
    // the unrestricted rule frees nothing, so it counts as tightening, and so does proposing the
    // same rule again.
    const std::vector<Case> cases{
        {"the same rule", nineToFive, nineToFive, true, ChangeClass::tightening},
        {"a shorter window", rule({window(10_h, 17_h)}, 60), nineToFive, true,
         ChangeClass::tightening},
        {"a longer window", rule({window(8_h, 17_h)}, 60), nineToFive, true,
         ChangeClass::loosening},
        {"a bigger budget", rule({window(9_h, 17_h)}, 90), nineToFive, true,
         ChangeClass::loosening},
        {"a first rule", nineToFive, std::nullopt, true, ChangeClass::tightening},
        {"a rule for an absent target", nineToFive, std::nullopt, false, ChangeClass::tightening},
        {"removing a rule that blocks", std::nullopt, nineToFive, true, ChangeClass::loosening},
        {"removing a rule that allows everything", std::nullopt, Rule::unrestricted, true,
         ChangeClass::tightening},
    };
    for (const Case& c : cases) {
        const Target target = app(1, c.current);
        // A null target stands for one that does not exist; the case's current rule then plays no
        // part.
        EXPECT_EQ(Policy::classify(c.proposed, c.targetExists ? &target : nullptr), c.expected)
            << c.name;
    }
}

TEST(Changes, ClassifyAndPlanTiers) {
    using U = Utility;
    // The tiers run from lowest to highest, and a step down loosens. Of the 16 pairs, hazard to
    // essential is queued and useful to idle applies now; an equal tier classifies as tightening
    // but is planned as unchanged.
    const std::vector<U> tiers{U::essential, U::useful, U::idle, U::hazard};
    for (U proposed : tiers) {
        for (U old : tiers) {
            Target target = app(1, rule({}, 60));
            target.utilityLevel = old;
            const ChangeClass expected =
                proposed >= old ? ChangeClass::tightening : ChangeClass::loosening;
            EXPECT_EQ(Policy::classify(proposed, &target), expected);
            const UtilityPlan plan = Policy::plan(proposed, target, false);
            EXPECT_EQ(plan, proposed == old                      ? UtilityPlan::unchanged
                            : expected == ChangeClass::loosening ? UtilityPlan::queue
                                                                 : UtilityPlan::applyNow);
        }
    }
    // A missing tier, or a missing target, is measured as useful: essential is a step down from it
    // and useful is not. With the last argument true, choosing useful is applied although it
    // equals that default.
    Target untiered = app(1, rule({}, 60));
    EXPECT_EQ(Policy::classify(U::essential, &untiered), ChangeClass::loosening);
    EXPECT_EQ(Policy::classify(U::useful, nullptr), ChangeClass::tightening);
    EXPECT_EQ(Policy::classify(U::essential, nullptr), ChangeClass::loosening);
    EXPECT_EQ(Policy::plan(U::useful, untiered, false), UtilityPlan::unchanged);
    EXPECT_EQ(Policy::plan(U::useful, untiered, true), UtilityPlan::applyNow);
    // A target without a rule has nothing to loosen, so even hazard to essential takes effect at
    // once.
    Target unruled = app(1);
    unruled.utilityLevel = U::hazard;
    EXPECT_EQ(Policy::plan(U::essential, unruled, false), UtilityPlan::applyNow);
}

// Adding 100 keeps the ids of changes clear of the targets' small ids, so change 7 is uuid(107).
// Each change is dated one day before it takes effect.
PendingChange change(int n, PendingKind kind, Date effectiveAt) {
    return PendingChange{uuid(100 + n), std::move(kind), effectiveAt.adding(-86400), effectiveAt};
}

TEST(Changes, ApplyEachKind) {
    Config base;
    base.targets = {app(1, rule({window(9_h, 10_h)})), app(2)};
    base.targets[0].also = std::vector{TargetKind::host("a.example")};
    base.targets[0].nickname = "Mail";
    const Rule wider = rule({window(8_h, 12_h)});
    const AnchorSchedule schedule{uuid(50), 21_h, Weekdays::workdays, 7_h};
    struct Case {
        const char* name;
        PendingKind kind;
        std::function<void(Config&)> expect;
    };
    // The delay of -3 is stored as it is, since apply does not bound the value. Unlinking the one
    // further kind leaves the list unset rather than empty, while the primary kind is not in that
    // list, so unlinking it does nothing.
    const std::vector<Case> cases{
        {"set a rule", PendingKind::setRule(uuid(1), wider),
         [&](Config& c) { c.targets[0].rule = wider; }},
        {"set a rule for a missing target", PendingKind::setRule(uuid(7), wider), [](Config&) {}},
        {"remove a target", PendingKind::removeTarget(uuid(1)),
         [](Config& c) { c.targets.erase(c.targets.begin()); }},
        {"set the delay, unbounded", PendingKind::setDelay(-3),
         [](Config& c) { c.loosenDelayHours = -3; }},
        {"set a tier", PendingKind::setUtility(uuid(2), Utility::essential),
         [](Config& c) { c.targets[1].utilityLevel = Utility::essential; }},
        {"unlink the last further kind",
         PendingKind::unlink(uuid(1), TargetKind::host("a.example")),
         [](Config& c) { c.targets[0].also.reset(); }},
        {"unlink the primary kind", PendingKind::unlink(uuid(1), TargetKind::macApp("app1")),
         [](Config&) {}},
        {"unlink an unknown kind", PendingKind::unlink(uuid(1), TargetKind::macApp("other")),
         [](Config&) {}},
        {"set the Anchor's schedules", PendingKind::setAnchorSchedules({schedule}),
         [&](Config& c) { c.anchor.schedules = {schedule}; }},
    };
    for (const Case& c : cases) {
        // Both copies start from base: one goes through apply, the other is edited by hand.
        // Comparing whole configs shows that nothing beside the intended field moved.
        Config config = base;
        Policy::apply(change(1, c.kind, now), config);
        Config expected = base;
        c.expect(expected);
        EXPECT_EQ(config, expected) << c.name;
    }
    // A list that is already empty also becomes unset, even though the kind to unlink is not in
    // it.
    Config emptyAlso = base;
    emptyAlso.targets[1].also = std::vector<TargetKind>{};
    Policy::apply(change(1, PendingKind::unlink(uuid(2), TargetKind::host("x")), now), emptyAlso);
    EXPECT_FALSE(emptyAlso.targets[1].also.has_value());
}

TEST(Changes, LandingOrderAndCounting) {
    SharedState state;
    state.config.targets = {app(1, rule({window(9_h, 10_h)})), app(2)};
    const Rule first = rule({window(8_h, 10_h)});
    const Rule second = rule({window(7_h, 10_h)});
    // By time the order is 2, then 1, 5 and 6, then 4, then 3. So second overwrites first, delay 2
    // overwrites 1 because equal moments keep their order in the list, and change 3 finds its
    // target already removed.
    state.pending = {
        change(1, PendingKind::setRule(uuid(1), second), now.adding(-60)),
        change(2, PendingKind::setRule(uuid(1), first), now.adding(-120)),
        change(3, PendingKind::setRule(uuid(2), first), now),  // due exactly now
        change(4, PendingKind::removeTarget(uuid(2)), now.adding(-1)),
        change(5, PendingKind::setDelay(1), now.adding(-60)),  // same moment as 1, after it
        change(6, PendingKind::setDelay(2), now.adding(-60)),
        change(7, PendingKind::setDelay(3), now.adding(1)),  // not yet due
    };
    state.runtime.days["2026-03-02"].landed = 2;
    state.runtime.days["2025-12-31"].queued = 1;  // older than 60 days
    EXPECT_TRUE(Policy::applyDuePending(state, now, utc));
    // Earliest first: the removal before the later rule for the same target.
    ASSERT_EQ(state.config.targets.size(), 1U);
    EXPECT_EQ(state.config.targets[0].rule, second);
    EXPECT_EQ(state.config.loosenDelayHours, 2);
    ASSERT_EQ(state.pending.size(), 1U);
    EXPECT_EQ(state.pending[0].id, uuid(107));
    EXPECT_EQ(state.runtime.days.size(), 1U);
    // Change 3 had no target left and still counts, so six landings go on top of the 2 already
    // there.
    EXPECT_EQ(state.runtime.days.at("2026-03-02").landed, 2 + 6);

    // Nothing due and nothing to expire: no change at all.
    const SharedState before = state;
    EXPECT_FALSE(Policy::applyDuePending(state, now, utc));
    EXPECT_EQ(state, before);

    // A landing on a day without a record starts one.
    EXPECT_TRUE(Policy::applyDuePending(state, at(utc, 2026, 3, 3, 1, 0), utc));
    // The landing is booked under the day of the check, 2026-03-03, although the change was due on
    // 2026-03-02.
    EXPECT_EQ(state.runtime.days.at("2026-03-03"), (DayRecord{{}, 0, 0, 1, 0}));
    EXPECT_EQ(state.config.loosenDelayHours, 3);

    // A count at its limit stays there instead of wrapping.
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    state.pending = {change(8, PendingKind::setDelay(4), at(utc, 2026, 3, 3, 1, 30))};
    state.runtime.days["2026-03-03"].landed = most;
    EXPECT_TRUE(Policy::applyDuePending(state, at(utc, 2026, 3, 3, 2, 0), utc));
    EXPECT_EQ(state.runtime.days.at("2026-03-03").landed, most);
}

TEST(Changes, ExpiryOfUndoRecordsAndTheStartingPeriod) {
    const Date trialEnd = now;
    struct Case {
        const char* name;
        bool inTrial;
        std::optional<Date> trialEndsAt;
        double undoAge;  // seconds before now; negative: no undo record
        bool changed, stillInTrial, keepsUndo;
    };
    // Both limits include their own moment: the starting period ends when now equals its end, and
    // an undo record goes at 900 seconds. A missing end never comes, and one in the past does
    // nothing once the period is over.
    const std::vector<Case> cases{
        {"nothing to do", false, std::nullopt, -1, false, false, false},
        {"the starting period ends exactly at its end", true, trialEnd, -1, true, false, false},
        {"one second before its end it goes on", true, trialEnd.adding(1), -1, false, true, false},
        {"without an end it never ends", true, std::nullopt, -1, false, true, false},
        {"already over", false, trialEnd.adding(-86400), -1, false, false, false},
        {"an undo record of 900 seconds is dropped", false, std::nullopt, 900, true, false, false},
        {"one of 899 seconds stays", false, std::nullopt, 899, false, false, true},
    };
    for (const Case& c : cases) {
        Config config;
        config.isInTrial = c.inTrial;
        config.trialEndsAt = c.trialEndsAt;
        config.trialStartedAt = trialEnd.adding(-7 * 86400);
        config.targets = {app(1, rule({}, 60)), app(2)};
        if (c.undoAge >= 0) {
            config.targets[0].undo = RuleUndo{std::nullopt, now.adding(-c.undoAge)};
        }
        const Config before = config;
        EXPECT_EQ(Forgiveness::expire(config, now), c.changed) << c.name;
        EXPECT_EQ(config.isInTrial, c.stillInTrial) << c.name;
        // The start and end dates outlive the starting period; ending it clears the flag and
        // leaves them in place.
        EXPECT_EQ(config.trialEndsAt, before.trialEndsAt) << c.name;
        EXPECT_EQ(config.trialStartedAt, before.trialStartedAt) << c.name;
        EXPECT_EQ(config.targets[0].undo.has_value(), c.keepsUndo) << c.name;
        if (!c.changed) {
            EXPECT_EQ(config, before) << c.name;
        }
    }
    Config two;
    two.targets = {app(1), app(2)};
    two.targets[0].undo = RuleUndo{rule({}, 60), now.adding(-1000)};
    two.targets[1].undo = RuleUndo{std::nullopt, now.adding(-900)};
    // Both records, 1000 and 900 seconds old, must go in one call; stopping at the first would
    // leave the other.
    EXPECT_TRUE(Forgiveness::expire(two, now));
    EXPECT_FALSE(two.targets[0].undo || two.targets[1].undo);

    // Landing runs the expiry first and reports it even with nothing due.
    SharedState state;
    state.config.isInTrial = true;
    state.config.trialEndsAt = now;
    EXPECT_TRUE(Policy::applyDuePending(state, now, utc));
    EXPECT_FALSE(state.config.isInTrial);
    EXPECT_TRUE(state.runtime.days.empty());
}

TEST(Changes, PruneDayRecordsByDayKey) {
    std::map<std::string, DayRecord> days;
    for (const char* key : {"2025-12-31", "2026-01-01", "2026-02-15", "2026-03-01", "2026-03-02",
                            "2027-01-01", "0999-01-01"}) {
        days[key].landed = 1;
    }
    // On 2026-03-01 the oldest day kept is 2026-01-01, 59 days back, while 2025-12-31 is 60 days
    // back and goes. Days ahead of now stay, and the year 0999 is dropped like the other old day.
    Record::prune(days, at(utc, 2026, 3, 1, 12, 0), utc);
    std::vector<std::string> kept;
    for (const auto& [key, record] : days) {
        kept.push_back(key);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"2026-01-01", "2026-02-15", "2026-03-01",
                                              "2026-03-02", "2027-01-01"}));
}

}  // namespace changestest
}  // namespace
}  // namespace kestrova

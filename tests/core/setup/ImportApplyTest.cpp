/*
 * Checks how ConfigImport::apply carries out a plan on a state that may have changed since the
 * plan was made. An edit is either applied at once or queued as a pending change, and queued
 * changes are counted in the runtime record of the day. Edits are weighed again against the
 * current state, so one may be dropped, or queued instead of applied. Most tests write the edits
 * by hand; two get them from planFor.
 */
#include <gtest/gtest.h>

#include <limits>

#include "PlanDescription.h"

namespace kestrova {
namespace {
namespace importapplytest {

using namespace setuptest;
using Kind = ExportedTarget::Kind;
using Tier = ExportedTarget::Tier;
using Edit = ImportPlan::Edit;

// Has to be the New York day of the fixture's morning, because apply files its count under that
// day.
const char* today = "2026-12-14";

// Two targets for the edits to aim at: uuid(1) has no tier given and uuid(2) is a hazard. The
// delay stays at its default of 24 hours.
SharedState here() {
    SharedState state;
    state.config.targets = {app(1, "org.mozilla.firefox", rule(540, 1020)),
                            app(2, "game", rule(1200, 1320), Utility::hazard)};
    return state;
}

// The planning moment matters because apply moves queued changes by the time that has passed since
// then.
ImportPlan planOf(std::vector<Edit> edits, Date plannedAt = morning) {
    ImportPlan plan;
    plan.plannedAt = plannedAt;
    plan.edits = std::move(edits);
    return plan;
}

PendingChange change(int id, PendingKind kind, Date effectiveAt) {
    return PendingChange{uuid(id), std::move(kind), morning, effectiveAt};
}

std::int64_t queuedToday(const SharedState& state) {
    // A missing day reads as 0, so a test cannot tell it from a day on which nothing was queued.
    const auto found = state.runtime.days.find(today);
    return found == state.runtime.days.end() ? 0 : found->second.queued;
}

TEST(ImportApply, shiftsQueuedChangesByTheTimeSincePlanning) {
    const auto loosened =
        change(50, PendingKind::setRule(uuid(1), rule(0, 1440)), morning.adding(24 * hour));
    // A change planned to land after 24 hours lands after 24 hours and 300 seconds when applied
    // 300 seconds late, which keeps the full wait. A negative difference counts as zero, or the
    // wait would become shorter.
    const std::pair<Date, Date> cases[] = {
        {morning.adding(300), morning.adding(24 * hour + 300)},  // applied five minutes later
        {morning.adding(-600), morning.adding(24 * hour)},       // the clock went back: no shift
    };
    for (const auto& [appliedAt, landing] : cases) {
        auto state = here();
        ConfigImport::apply(planOf({{Edit::Queue{loosened}}}), state, appliedAt, appliedAt,
                            newYork());
        ASSERT_EQ(state.pending.size(), 1u);
        EXPECT_EQ(state.pending[0].effectiveAt, landing);
        EXPECT_EQ(state.pending[0].id, loosened.id);
        EXPECT_EQ(state.pending[0].createdAt, loosened.createdAt);
    }
}

TEST(ImportApply, queuesAChangeOnceAndCountsItInTodaysRecord) {
    const auto rulePending =
        change(40, PendingKind::setRule(uuid(1), rule(500, 1100)), morning.adding(hour));
    const auto delayPending = change(41, PendingKind::setDelay(6), morning.adding(hour));
    // Has the same kind as the waiting change but another identifier and landing time. Only the
    // kind decides that it is the same, so the waiting one keeps its place and its time.
    const auto same = change(50, PendingKind::setRule(uuid(1), rule(500, 1100)), morning);
    const auto other = change(51, PendingKind::setRule(uuid(1), rule(0, 1440)), morning);
    const auto tier = change(52, PendingKind::setUtility(uuid(2), Utility::idle), morning);
    const auto delay = change(53, PendingKind::setDelay(12), morning);
    struct Case {
        const char* what;
        std::vector<PendingChange> before;
        std::vector<Edit> edits;
        std::vector<Uuid> after;
        std::int64_t counted;
    };
    // A queued change takes the place of a waiting one about the same setting and goes to the end;
    // changes to other settings stay. Raising the delay from 24 to 48 hours tightens, so it
    // applies at once, removes the waiting delay and counts nothing as queued.
    const Case cases[] = {
        {"the very same change already waits", {rulePending}, {{Edit::Queue{same}}}, {uuid(40)}, 0},
        {"a change of the same rule replaces the waiting one",
         {rulePending, delayPending},
         {{Edit::Queue{other}}},
         {uuid(41), uuid(51)},
         1},
        {"three changes on a day without a record",
         {},
         {{Edit::Queue{other}}, {Edit::Queue{tier}}, {Edit::Queue{delay}}},
         {uuid(51), uuid(52), uuid(53)},
         3},
        {"a longer delay applied at once cancels every waiting delay",
         {rulePending, delayPending},
         {{Edit::ApplyNow{PendingKind::setDelay(48)}}},
         {uuid(40)},
         0},
    };
    for (const auto& c : cases) {
        auto state = here();
        state.pending = c.before;
        ConfigImport::apply(planOf(c.edits), state, morning, morning, newYork());
        std::vector<Uuid> ids;
        for (const auto& pending : state.pending) {
            ids.push_back(pending.id);
        }
        EXPECT_EQ(ids, c.after) << c.what;
        EXPECT_EQ(queuedToday(state), c.counted) << c.what;
        if (c.counted > 0) {
            // The record was created by this apply, so its other counters must start at zero.
            const auto& record = state.runtime.days.at(today);
            EXPECT_EQ(record.landed + record.cancelled + record.longestAnchorMinutes, 0);
        }
    }

    // A count at its limit stays there instead of wrapping.
    auto full = here();
    full.runtime.days[today].queued = std::numeric_limits<std::int64_t>::max();
    ConfigImport::apply(planOf({{Edit::Queue{other}}}), full, morning, morning, newYork());
    EXPECT_EQ(queuedToday(full), std::numeric_limits<std::int64_t>::max());
}

TEST(ImportApply, applyingTheSamePlanTwiceDoublesNothing) {
    // The file adds a website, which happens at once, and widens the window of game from 1200-1320
    // to 1200-1380, which has to wait. On the second run the website is already there and the same
    // change is already queued.
    const auto state = here();
    const auto exported =
        file({[] {
                  auto e = entry(Kind::website, "news.org");
                  e.rule = rule(540, 600);
                  e.alsoBlocks = std::vector<std::string>{"sport.org", "www.sport.org"};
                  return e;
              }(),
              [] {
                  auto e = entry(Kind::app, "game");
                  e.rule = rule(1200, 1380);
                  return e;
              }()});
    const auto plan = planFor(exported, state);
    auto applied = state;
    ConfigImport::apply(plan, applied, morning, morning, newYork());
    const auto once = applied;
    ConfigImport::apply(plan, applied, morning, morning, newYork());
    EXPECT_EQ(applied, once);
    ASSERT_EQ(applied.config.targets.size(), 3u);
    const auto& news = applied.config.targets[2];
    EXPECT_EQ(news.rule, rule(540, 600));
    // The two spellings name one host, so a single entry is left.
    EXPECT_EQ(news.also, (std::vector{TargetKind::host("sport.org")}));
    EXPECT_EQ(applied.pending.size(), 1u);
    EXPECT_EQ(queuedToday(applied), 1);
}

TEST(ImportApply, dropsEditsWhoseGroundHasMoved) {
    auto state = here();
    const auto exported = file({[] {
        auto e = entry(Kind::website, "news.org");
        e.rule = rule(540, 600);
        return e;
    }()});
    const auto plan = planFor(exported, state);
    state.config.targets.push_back(site(9, "news.org"));  // added by hand meanwhile
    ConfigImport::apply(plan, state, morning, morning, newYork());
    // The two original targets and the one added by hand remain. The planned website is dropped,
    // and its rule is not given to the one that took its place.
    ASSERT_EQ(state.config.targets.size(), 3u);
    EXPECT_FALSE(state.config.targets[2].rule);
}

// Between review and apply the user tightened what the plan meant to tighten further:
// the change now gives time back and must wait out the delay in force.
TEST(ImportApply, queuesWhatHasBecomeALooseningSinceTheReview) {
    struct Case {
        const char* what;
        PendingKind planned;
        void (*meanwhile)(Config&);
        std::string queued;
    };
    // The rule was narrowed to 600-660, so 600-900 is now wider and waits the 24 hours in force.
    // The hazard's tier change waits four times as long, 4 x 24 = 96. Lowering the delay also
    // waits fourfold, counted from the 72 hours now in force and not the planned 48: 4 x 72 = 288.
    const Case cases[] = {
        {"rule", PendingKind::setRule(uuid(1), rule(600, 900)),
         [](Config& c) { c.targets[0].rule = rule(600, 660); }, "queue setRule +24h"},
        {"tier", PendingKind::setUtility(uuid(1), Utility::idle),
         [](Config& c) { c.targets[0].utilityLevel = Utility::hazard; }, "queue setUtility 2 +96h"},
        {"delay", PendingKind::setDelay(48), [](Config& c) { c.loosenDelayHours = 72; },
         "queue setDelay 48 +288h"},
    };
    for (const auto& c : cases) {
        auto state = here();
        c.meanwhile(state.config);
        const auto before = state.config;
        const auto appliedAt = morning.adding(600);
        ConfigImport::apply(planOf({{Edit::ApplyNow{c.planned}}}), state, appliedAt, appliedAt,
                            newYork());
        EXPECT_EQ(state.config, before) << c.what;
        ASSERT_EQ(state.pending.size(), 1u) << c.what;
        // The pending change is wrapped in a plan dated at the moment of applying, so that
        // describeEdits can put it into words.
        ImportPlan seen;
        seen.plannedAt = appliedAt;
        seen.edits = {{Edit::Queue{state.pending[0]}}};
        EXPECT_EQ(describeEdits(seen), std::vector{c.queued}) << c.what;
        EXPECT_EQ(queuedToday(state), 1) << c.what;
    }
}

TEST(ImportApply, stillAppliesAtOnceWhatStillTightens) {
    auto state = here();
    // This waiting change would open the whole day. The tighter rule for the same target must
    // remove it, or it would later undo what was just applied.
    state.pending = {change(40, PendingKind::setRule(uuid(1), rule(0, 1440)), morning)};
    ConfigImport::apply(planOf({{Edit::ApplyNow{PendingKind::setRule(uuid(1), rule(600, 900))}}}),
                        state, morning, morning, newYork());
    EXPECT_EQ(state.config.targets[0].rule, rule(600, 900));
    EXPECT_TRUE(state.pending.empty());
    EXPECT_EQ(queuedToday(state), 0);
}

}  // namespace importapplytest
}  // namespace
}  // namespace kestrova

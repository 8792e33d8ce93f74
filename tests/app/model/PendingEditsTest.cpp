/*
 * Checks how the model treats edits to targets and to the base delay: which apply at once, which
 * wait in the pending queue and for how long, and which do nothing. Tests save a state, often with
 * changes already queued, make the model over it, call one edit and read the stored document back.
 * Loosening a ruled target or the base delay is queued, while tightening applies at once and drops
 * a queued loosening. Beside the result they follow three side effects: the day record's counters,
 * the log and the reasons given to the enforcer.
 */
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "core/model/UtilityText.h"
#include "core/policy/Policy.h"

namespace kestrova::app::testing {
namespace {
namespace pendingeditstest {

class PendingEditsTest : public ModelTest {
protected:
    // Finds the day by the trusted time, not the bare clock. A day without a record reads as a
    // default one, so a count of 0 also holds when nothing was ever written.
    DayRecord today() const {
        // Held in a local because the iterator below points into its map; two separate loads would
        // give iterators of two different maps.
        const SharedState state = stored();
        const auto found = state.runtime.days.find(Policy::dayKey(trustedNow(), calendar));
        return found == state.runtime.days.end() ? DayRecord() : found->second;
    }
    // Asked for now and due after the given hours. The id is random, so a test that needs it must
    // keep the returned change, as the cancelling test does.
    PendingChange queued(PendingKind kind, double afterHours) const {
        return PendingChange{Uuid::random(), std::move(kind), clock.now(),
                             clock.now().adding(afterHours * hour)};
    }
    // The pending kinds in queue order.
    std::vector<PendingKind> kinds() const {
        std::vector<PendingKind> found;
        // The loop's range is a member of a temporary state; binding it keeps that whole temporary
        // alive until the loop ends.
        for (const auto& change : stored().pending) {
            found.push_back(change.kind);
        }
        return found;
    }
    // Clears what making the model logged and asked of the enforcer, so the exact comparisons
    // below cover the tested edit alone.
    void begin(const SharedState& state) {
        make(state);
        clearLog();
        enforcer.reasons.clear();
    }
};

TEST_F(PendingEditsTest, RemovingAnUnruledTargetGoesAtOnceWithItsQueuedChanges) {
    SharedState state;
    state.config.targets = {app(1), app(2, rule(60))};
    // Three of the five belong to target 1 and must go with it. The base delay belongs to no
    // target and the last names target 2, so these two stay, in their order.
    state.pending = {queued(PendingKind::setRule(uuid(1), rule(60)), 5),
                     queued(PendingKind::setUtility(uuid(1), Utility::idle), 5),
                     queued(PendingKind::unlink(uuid(1), TargetKind::host("a.example")), 5),
                     queued(PendingKind::setDelay(12), 5),
                     queued(PendingKind::removeTarget(uuid(2)), 5)};
    begin(state);

    EXPECT_EQ(model->removeTarget(uuid(1)), ProposalResult::appliedNow());

    const SharedState after = stored();
    ASSERT_EQ(after.config.targets.size(), 1u);
    EXPECT_EQ(after.config.targets[0].id, uuid(2));
    EXPECT_EQ(kinds(), (std::vector<PendingKind>{PendingKind::setDelay(12),
                                                 PendingKind::removeTarget(uuid(2))}));
    // Target 1 has no rule, so its removal never passes through the queue and is not counted
    // there.
    EXPECT_EQ(today().queued, 0);
    EXPECT_TRUE(messages().empty()) << "no log line of its own";
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"remove target"});
}

TEST_F(PendingEditsTest, RemovingARuledTargetQueuesOnceWithTheTiersDelay) {
    SharedState state;
    state.config.targets = {app(1, rule(60), Utility::hazard)};
    begin(state);
    // Taken before the edit, as the due time is counted from the trusted time of the first
    // request: Monday 10:00 plus 96 hours is Friday 10:00.
    const Date trusted = trustedNow();

    const auto first = model->removeTarget(uuid(1));
    EXPECT_EQ(first, ProposalResult::scheduled(trusted.adding(96 * hour)));
    // A minute passes so that a request queued anew would show as a due time 60 seconds later.
    clock.advance(60);
    const auto second = model->removeTarget(uuid(1));

    EXPECT_EQ(second, ProposalResult::unchanged());
    ASSERT_EQ(stored().pending.size(), 1u);
    EXPECT_EQ(stored().pending[0].effectiveAt, trusted.adding(96 * hour)) << "keeps the first";
    // Until the change falls due the target stays in the configuration.
    EXPECT_EQ(stored().config.targets.size(), 1u);
    EXPECT_EQ(today().queued, 1);
    // The repeated request changes nothing but still asks for an enforce pass, unlike the removal
    // of an unknown target in the next test.
    EXPECT_EQ(enforcer.reasons, (std::vector<std::string>{"remove target", "remove target"}));
}

TEST_F(PendingEditsTest, RemovingAnUnknownTargetTouchesNothing) {
    begin(SharedState());
    const auto before = defaults.data(SharedStore::stateKey);
    EXPECT_EQ(model->removeTarget(uuid(7)), ProposalResult::unchanged());
    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    EXPECT_TRUE(enforcer.reasons.empty());
}

TEST_F(PendingEditsTest, TierChanges) {
    struct Case {
        std::string name;
        std::optional<Rule> rule;
        std::optional<Utility> tier;
        bool tierChangeQueued;
        Utility requested;
        // Empty when nothing should be queued; the checks below branch on it.
        std::optional<double> delayHours;  // queued after this many hours
        ProposalResult::Case expected;
        // The tier stored right after the call. For a queued lowering that is still the old tier.
        std::optional<Utility> tierAfter;
    };
    using C = ProposalResult::Case;
    // The wait follows the present tier, not the requested one: hazard to essential takes the
    // hazard's 96 hours. A target without a tier counts as useful, so asking for useful changes
    // nothing and the tier stays unset. Asking for the tier already in force counts as applied
    // when it drops a queued lowering, and as unchanged otherwise. Without a rule, even a lowering
    // applies at once.
    const std::vector<Case> cases{
        {"lowering a ruled hazard waits the hazard's delay", rule(60), Utility::hazard, false,
         Utility::essential, 96, C::scheduled, Utility::hazard},
        {"raising applies at once", rule(60), Utility::useful, false, Utility::hazard, std::nullopt,
         C::appliedNow, Utility::hazard},
        {"raising drops a queued lowering", rule(60), Utility::useful, true, Utility::hazard,
         std::nullopt, C::appliedNow, Utility::hazard},
        {"the same tier with nothing queued", rule(60), Utility::idle, false, Utility::idle,
         std::nullopt, C::unchanged, Utility::idle},
        {"the same tier cancels a queued lowering", rule(60), Utility::idle, true, Utility::idle,
         std::nullopt, C::appliedNow, Utility::idle},
        {"useful on a target without a tier", rule(60), std::nullopt, false, Utility::useful,
         std::nullopt, C::unchanged, std::nullopt},
        {"any change on an unruled target", std::nullopt, Utility::hazard, false,
         Utility::essential, std::nullopt, C::appliedNow, Utility::essential},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState state;
        state.config.targets = {app(1, c.rule, c.tier)};
        if (c.tierChangeQueued) {
            // Essential is the queued lowering for both cases that use it, from useful and from
            // idle, due in 3 hours.
            state.pending = {queued(PendingKind::setUtility(uuid(1), Utility::essential), 3)};
        }
        begin(state);
        const auto before = defaults.data(SharedStore::stateKey);
        const Date trusted = trustedNow();

        const auto result = model->setUtility(c.requested, uuid(1));

        EXPECT_EQ(result.kind(), c.expected);
        const SharedState after = stored();
        EXPECT_EQ(after.config.targets[0].utilityLevel, c.tierAfter);
        // Comparing the whole stored document also covers the queue and the counters, so the
        // remaining checks are skipped.
        if (c.expected == C::unchanged) {
            EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
            EXPECT_TRUE(messages().empty());
            EXPECT_TRUE(enforcer.reasons.empty());
            continue;
        }
        if (c.delayHours) {
            EXPECT_EQ(result.effectiveAt(), trusted.adding(*c.delayHours * hour));
            EXPECT_EQ(kinds(),
                      std::vector<PendingKind>{PendingKind::setUtility(uuid(1), c.requested)});
            EXPECT_EQ(today().queued, 1);
        } else {
            // Covers the cases that began with a queued lowering as well: an applied edit must
            // leave none behind to undo it later.
            EXPECT_TRUE(after.pending.empty());
            EXPECT_EQ(today().cancelled, 0) << "a dropped change is not a cancel";
        }
        // The line names the requested tier even when the edit is only queued; the result's
        // diagnostic at the end tells the two apart.
        EXPECT_EQ(messages(), std::vector<std::string>{"utility for " + uuid(1).text() + ": " +
                                                       UtilityText::name(c.requested) + ", " +
                                                       result.diagnostic()});
        EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"utility edit"});
    }
}

TEST_F(PendingEditsTest, BaseDelayChanges) {
    struct Case {
        std::string name;
        std::int64_t current;
        bool shorteningQueued;
        bool inTrial;
        std::int64_t requested;
        ProposalResult::Case expected;
        std::int64_t delayAfter;
        std::optional<PendingKind> queuedAfter;
        double waitHours = 0;
    };
    using C = ProposalResult::Case;
    // Requests are brought into the range of 1 to 168 hours before they are compared with the
    // current value: -5 becomes 1 and matches a current 1, and 100000 becomes 168 and matches 168.
    // The huge case, 2^60 hours, would not fit in 64 bits if turned into seconds. Unlike with
    // tiers, asking for the current delay leaves a queued shortening in place.
    const std::vector<Case> cases{
        {"shortening waits the longest delay of any target", 24, false, false, 12, C::scheduled, 24,
         PendingKind::setDelay(12), 96},
        {"shortening in the starting period waits an hour", 24, false, true, 12, C::scheduled, 24,
         PendingKind::setDelay(12), 1},
        {"lengthening applies and drops a queued shortening", 24, true, false, 48, C::appliedNow,
         48, std::nullopt},
        {"the current value keeps a queued shortening", 24, true, false, 24, C::unchanged, 24,
         PendingKind::setDelay(6)},
        {"zero asks for an hour", 24, false, false, 0, C::scheduled, 24, PendingKind::setDelay(1),
         96},
        {"below zero asks for an hour", 1, false, false, -5, C::unchanged, 1, std::nullopt},
        {"a huge value is taken as a week", 24, false, false, std::int64_t(1) << 60, C::appliedNow,
         168, std::nullopt},
        {"over a week from a week is nothing to do", 168, false, false, 100000, C::unchanged, 168,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState state;
        // Two tiers, so that there is a longest delay to find. The expected 96 hours is the wait
        // the hazard tier also gives when such a target is removed.
        state.config.targets = {app(1, rule(60), Utility::useful),
                                app(2, rule(60), Utility::hazard)};
        state.config.loosenDelayHours = c.current;
        state.config.isInTrial = c.inTrial;
        if (c.shorteningQueued) {
            state.pending = {queued(PendingKind::setDelay(6), 3)};
        }
        begin(state);
        const Date trusted = trustedNow();

        const auto result = model->setDelay(c.requested);

        EXPECT_EQ(result.kind(), c.expected);
        // A shortening that is only queued leaves the present delay in force, so 24 stays 24.
        EXPECT_EQ(stored().config.loosenDelayHours, c.delayAfter);
        if (c.queuedAfter) {
            EXPECT_EQ(kinds(), std::vector<PendingKind>{*c.queuedAfter});
        } else {
            EXPECT_TRUE(stored().pending.empty());
        }
        // waitHours is read only here; cases that schedule nothing leave it at 0.
        if (c.expected == C::scheduled) {
            EXPECT_EQ(result.effectiveAt(), trusted.adding(c.waitHours * hour));
        }
        EXPECT_EQ(enforcer.reasons, c.expected == C::unchanged
                                        ? std::vector<std::string>{}
                                        : std::vector<std::string>{"delay edit"});
        EXPECT_TRUE(messages().empty()) << "no log line of its own";
    }
}

TEST_F(PendingEditsTest, CancellingCountsWhatWentAndAlwaysLogs) {
    SharedState state;
    state.config.targets = {app(1, rule(60))};
    // Kept in a local because cancelling goes by its random id.
    const PendingChange removal = queued(PendingKind::removeTarget(uuid(1)), 5);
    state.pending = {removal, queued(PendingKind::setDelay(3), 5)};
    begin(state);

    model->cancelPending(removal.id);
    // The second call finds nothing left to cancel. It still logs and asks for an enforce pass,
    // but the day's count stays at 1.
    model->cancelPending(removal.id);

    EXPECT_EQ(kinds(), std::vector<PendingKind>{PendingKind::setDelay(3)});
    EXPECT_EQ(stored().config.targets.size(), 1u) << "the target stays";
    EXPECT_EQ(today().cancelled, 1);
    const std::string line = "cancelled pending change " + removal.id.text();
    EXPECT_EQ(messages(), (std::vector<std::string>{line, line}));
    EXPECT_EQ(enforcer.reasons, (std::vector<std::string>{"cancel pending", "cancel pending"}));
}

TEST_F(PendingEditsTest, QueueingKeepsSixtyDaysOfRecords) {
    SharedState state;
    state.config.targets = {app(1, rule(60))};
    // 347 days before the fixture's 14 December 2026, so well past the sixty kept. The other
    // record is 13 days old and must survive with its count of 2.
    state.runtime.days["2026-01-01"] = DayRecord{{}, 4, 0, 0, 0};
    state.runtime.days["2026-12-01"] = DayRecord{{}, 2, 0, 0, 0};
    begin(state);

    // The target has a rule, so the removal is queued; that is the step expected to drop old
    // records while it counts itself under today.
    model->removeTarget(uuid(1));

    const auto days = stored().runtime.days;
    EXPECT_FALSE(days.contains("2026-01-01"));
    EXPECT_EQ(days.at("2026-12-01").queued, 2);
    EXPECT_EQ(days.at("2026-12-14").queued, 1);
}

}  // namespace pendingeditstest
}  // namespace
}  // namespace kestrova::app::testing

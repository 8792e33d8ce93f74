/*
 * Checks what becomes of a newly proposed rule: a tighter one applies at once, a looser one is
 * queued until a delay has passed, and an equal one changes nothing. The model tests build a
 * SharedState, hand it to make(), call propose() for one target or apply() for several, and
 * compare the outcome with what was stored. Many also compare the log and the enforcer's reasons,
 * which have to be emptied after make() so that only the tested call is seen. The two plain tests
 * at the end check the sentences made from the results and need no model.
 */
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "core/link/DeviceLink.h"
#include "core/link/LinkFlow.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app::testing {
namespace {
namespace proposaltest {

// The helpers read the stored document and not the model's copy, so the tests see what was really
// saved.
class ProposalTest : public ModelTest {
protected:
    // The tally is filed under a day key taken from the trusted clock, not from the wall clock. A
    // day without an entry counts as 0.
    std::int64_t queuedToday() const {
        const SharedState state = stored();
        const auto found = state.runtime.days.find(Policy::dayKey(trustedNow(), calendar));
        return found == state.runtime.days.end() ? 0 : found->second.queued;
    }
    // Picks the rule changes out of the queue by kind, in their stored order; other kinds of
    // pending change are passed over.
    std::vector<PendingChange> ruleChanges() const {
        std::vector<PendingChange> found;
        for (const auto& change : stored().pending) {
            if (change.kind.as<PendingKind::SetRule>() != nullptr) {
                found.push_back(change);
            }
        }
        return found;
    }
};

TEST_F(ProposalTest, ProposeTightensAtOnceAndQueuesLooseningsAfterTheTiersDelay) {
    struct Case {
        std::string name;
        std::optional<Rule> current;
        std::optional<Utility> tier;
        bool inTrial;
        Rule proposed;
        std::optional<double> delayHours;  // none: applied now
    };
    // The base delay is 24 hours and the tier scales it: idle 24 * 2 = 48, essential 24 / 4 = 6,
    // hazard 24 * 4 = 96, no tier 24. In the starting period the tier no longer counts, so a
    // hazard target waits 1 hour and not 96. A target without a rule can only be tightened, even
    // by a budget of the whole 1440 minutes.
    const std::vector<Case> cases{
        {"a first rule tightens", std::nullopt, std::nullopt, false, rule(60), std::nullopt},
        {"a first whole-day rule too", std::nullopt, std::nullopt, false, Rule{{}, 1440, {}},
         std::nullopt},
        {"a smaller budget tightens", rule(60), std::nullopt, false, rule(30), std::nullopt},
        {"a larger budget waits the base delay", rule(60), std::nullopt, false, rule(120), 24},
        {"idle waits twice the base", rule(60), Utility::idle, false, rule(120), 48},
        {"essential waits a quarter", rule(60), Utility::essential, false, rule(120), 6},
        {"hazard waits four times", rule(60), Utility::hazard, false, rule(120), 96},
        {"the starting period waits an hour", rule(60), Utility::hazard, true, rule(120), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState state;
        state.config.targets = {app(1, c.current, c.tier)};
        state.config.isInTrial = c.inTrial;
        make(state);
        // Drops whatever make() logged or reconciled; the checks below compare the whole lists,
        // not just their last entries.
        clearLog();
        enforcer.reasons.clear();
        // Taken before the call as the base of the expected landing. The exact comparison works
        // because the clock stands still until a test moves it.
        const Date trusted = trustedNow();

        const ProposalResult result = model->propose(c.proposed, "App 1", uuid(1));

        const SharedState after = stored();
        if (c.delayHours) {
            const Date landing = trusted.adding(*c.delayHours * hour);
            EXPECT_EQ(result, ProposalResult::scheduled(landing));
            // The old rule stays in force while the change waits; the new one exists only in the
            // queue.
            EXPECT_EQ(after.config.targets[0].rule, c.current);
            // Has to stop the test on failure, since the next lines index the first element.
            ASSERT_EQ(ruleChanges().size(), 1u);
            EXPECT_EQ(ruleChanges()[0].kind, PendingKind::setRule(uuid(1), c.proposed));
            EXPECT_EQ(ruleChanges()[0].effectiveAt, landing);
            EXPECT_EQ(queuedToday(), 1);
            EXPECT_EQ(messages(), std::vector<std::string>{"rule edit for App 1: scheduled(" +
                                                           diagnosticDate(landing) + ")"});
        } else {
            EXPECT_EQ(result, ProposalResult::appliedNow());
            EXPECT_EQ(after.config.targets[0].rule, c.proposed);
            EXPECT_TRUE(after.pending.empty());
            EXPECT_EQ(queuedToday(), 0);
            EXPECT_EQ(messages(), std::vector<std::string>{"rule edit for App 1: appliedNow"});
        }
        // Both outcomes wake the enforcer exactly once, so a change that is merely queued
        // reconciles too.
        EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"rule edit"});
        EXPECT_EQ(model->state(), after) << "the model reloads what it saved";
    }
}

// Each case first queues a loosening from 60 to 120 and then proposes again. The second proposal
// is judged against the rule in force, 60, and not against the queued 120: that is why 60 counts
// as unchanged, and why it does not cancel the queued change.
TEST_F(ProposalTest, ProposeAgainstWhatIsAlreadyQueued) {
    struct Case {
        std::string name;
        Rule proposed;
        ProposalResult::Case expected;
        std::optional<Rule> ruleAfter;
        std::optional<Rule> queuedAfter;
        // Counts how often something was queued today, not what is still waiting. Replacing a
        // queued change makes it 2, and dropping one leaves it at 1.
        std::int64_t queuedToday;
    };
    const Rule queued = rule(120);
    const std::vector<Case> cases{
        {"an equal rule changes nothing and keeps the queued change", rule(60),
         ProposalResult::Case::unchanged, rule(60), queued, 1},
        {"a looser rule replaces the queued one and counts again", rule(180),
         ProposalResult::Case::scheduled, rule(60), rule(180), 2},
        {"a tighter rule applies and drops the queued one uncounted", rule(30),
         ProposalResult::Case::appliedNow, rule(30), std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState state;
        state.config.targets = {app(1, rule(60))};
        make(state);
        ASSERT_TRUE(model->propose(queued, "App 1", uuid(1)).isScheduled());
        const auto first = ruleChanges();
        clearLog();
        enforcer.reasons.clear();
        // Sets the two proposals apart in time, so that a queued change that was kept can be told
        // from one that was made anew: the new one lands 60 later.
        clock.advance(60);

        // The white space around the nickname is trimmed before it is saved, and the log line
        // already uses the new name.
        const ProposalResult result = model->propose(c.proposed, "  Renamed \n", uuid(1));

        EXPECT_EQ(result.kind(), c.expected);
        const SharedState after = stored();
        EXPECT_EQ(after.config.targets[0].rule, c.ruleAfter);
        EXPECT_EQ(after.config.targets[0].nickname, "Renamed") << "saved even when unchanged";
        const auto changes = ruleChanges();
        if (c.queuedAfter) {
            ASSERT_EQ(changes.size(), 1u);
            EXPECT_EQ(changes[0].kind, PendingKind::setRule(uuid(1), *c.queuedAfter));
            if (c.expected == ProposalResult::Case::unchanged) {
                // Compares the whole entry, so the id and both dates must have survived as well as
                // the rule.
                EXPECT_EQ(changes[0], first[0]);
            } else {
                // A replacement is a new change with an id of its own, and its delay starts over
                // from the second proposal.
                EXPECT_NE(changes[0].id, first[0].id);
                EXPECT_EQ(changes[0].effectiveAt, first[0].effectiveAt.adding(60));
            }
        } else {
            EXPECT_TRUE(changes.empty());
        }
        EXPECT_EQ(queuedToday(), c.queuedToday);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0], "rule edit for Renamed: " + result.diagnostic());
        EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"rule edit"});
    }
}

// An unknown id ends propose() early: no log line and no reconcile. This differs from apply(),
// which does both even when it finds no target.
TEST_F(ProposalTest, ProposeForAnUnknownTargetTouchesNothing) {
    SharedState state;
    state.config.targets = {app(1, rule(60))};
    make(state);
    clearLog();
    const auto before = defaults.data(SharedStore::stateKey);

    EXPECT_EQ(model->propose(rule(30), "x", uuid(9)), ProposalResult::unchanged());

    // Compares the raw stored bytes, so a difference in any field of the document would show.
    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(enforcer.reasons.empty());
}

// The queued change is made when the wall clock is; it lands by the trusted clock.
TEST_F(ProposalTest, QueuedChangeIsCreatedByTheWallClockAndLandsByTheTrustedOne) {
    SharedState state;
    state.config.targets = {app(1, rule(60))};
    make(state);
    // Has to be read before the wall clock is moved, to give the base that the landing is measured
    // from.
    const Date trusted = trustedNow();
    clock.setNow(clock.now().adding(2 * hour));  // the user moved the wall clock ahead

    const ProposalResult result = model->propose(rule(120), "App 1", uuid(1));

    ASSERT_EQ(ruleChanges().size(), 1u);
    const PendingChange change = ruleChanges()[0];
    EXPECT_EQ(change.createdAt, clock.now());
    // The trusted clock did not follow the jump of 2 hours, so the change lands 22 hours after its
    // own createdAt. Counting from the wall clock would put it 26 hours after the trusted time.
    EXPECT_EQ(change.effectiveAt, trusted.adding(24 * hour));
    EXPECT_EQ(result, ProposalResult::scheduled(change.effectiveAt));
}

TEST_F(ProposalTest, ApplyGivesOneRuleToSeveralTargetsInOneTransaction) {
    SharedState state;
    // 1 and 2 tighten, 3 loosens, 4 already has the rule, 9 names nothing.
    state.config.targets = {app(1, rule(60)), app(2), app(3, rule(10), Utility::essential),
                            app(4, rule(30))};
    make(state);
    clearLog();
    const Date trusted = trustedNow();

    const auto outcome =
        model->apply(rule(30), " First ", uuid(1), {uuid(2), uuid(3), uuid(4), uuid(9)});

    // Target 1 goes from 60 to 30 and target 2 from no rule to 30, which makes two. Target 4 has
    // the rule already and 9 is not found, and neither appears in a count.
    EXPECT_EQ(outcome.appliedNow, 2);
    EXPECT_EQ(outcome.scheduled, 1);
    // Only target 3 waits, and its essential tier gives 24 / 4 = 6 hours.
    EXPECT_EQ(outcome.effectiveAt, trusted.adding(6 * hour));
    const SharedState after = stored();
    EXPECT_EQ(after.config.targets[0].nickname, "First");
    EXPECT_EQ(after.config.targets[0].rule, rule(30));
    EXPECT_EQ(after.config.targets[1].rule, rule(30));
    // Still the old rule, because its loosening is only queued.
    EXPECT_EQ(after.config.targets[2].rule, rule(10));
    EXPECT_EQ(after.config.targets[3].rule, rule(30));
    // The 5 is the number of ids handed in, one first target and four others, so it includes the
    // unchanged target and the unknown one.
    EXPECT_EQ(messages(),
              std::vector<std::string>{"rule applied to 5 target(s): 2 now, 1 scheduled"});
    // One reconcile covers the whole batch, however many targets changed.
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"rule apply"});
    EXPECT_EQ(outcome.message(calendar),
              "Applied to 2 now.\n\n1 loosens its rules, so it takes effect " +
                  TimeFormat::dateAndTime(trusted.adding(6 * hour), calendar) + ".");
}

// Targets of mixed tiers land at different moments; the sentence names the latest,
// so no target is promised an earlier moment than it waits for.
TEST_F(ProposalTest, ApplyKeepsTheLatestLandingOfMixedTiers) {
    SharedState state;
    // The hazard target waits 96 hours and the essential one 6. The longer wait comes first on
    // purpose: keeping the last landing seen, and not the latest, would give 6 and fail.
    state.config.targets = {app(1, rule(10), Utility::hazard),
                            app(2, rule(10), Utility::essential)};
    make(state);
    const Date trusted = trustedNow();

    const auto outcome = model->apply(rule(60), "App 1", uuid(1), {uuid(2)});

    EXPECT_EQ(outcome.scheduled, 2);
    EXPECT_EQ(outcome.effectiveAt, trusted.adding(96 * hour));
    // Nothing was applied now, so the message is the loosening sentence alone, in its plural form.
    EXPECT_EQ(outcome.message(calendar),
              "2 loosen their rules, so they take effect " +
                  TimeFormat::dateAndTime(trusted.adding(96 * hour), calendar) + ".");
}

// Ids are not made unique before they are processed, so a repeated target is judged once more
// against whatever its first pass left behind.
TEST_F(ProposalTest, ApplyProcessesARepeatedTargetAgain) {
    SharedState state;
    state.config.targets = {app(1, rule(60)), app(2, rule(60))};
    make(state);
    clearLog();

    const auto tightened = model->apply(rule(30), "App 1", uuid(1), {uuid(2), uuid(2)});
    // The second pass over target 2 finds the rule at 30 already and counts as unchanged, which
    // leaves 2 and not 3.
    EXPECT_EQ(tightened, (ApplyOutcome{2, 0, std::nullopt}));

    const auto loosened = model->apply(rule(90), "App 1", uuid(1), {uuid(2), uuid(2)});
    // A queued loosening leaves the rule in force at 30, so on its second pass target 2 is looser
    // again and is queued again. That gives 3 scheduled for 2 targets.
    EXPECT_EQ(loosened.scheduled, 3);
    EXPECT_EQ(ruleChanges().size(), 2u) << "the repeat replaces its own queued change";
    // The state was built without any days, so the first entry is today's. Like the outcome, the
    // tally counts the repeat.
    EXPECT_EQ(stored().runtime.days.begin()->second.queued, 3);
    EXPECT_EQ(messages().back(), "rule applied to 3 target(s): 0 now, 3 scheduled");
}

// The model has no targets at all, so the outcome is all zeros and yields the "Nothing changed"
// sentence. The log still counts the one id that was handed in.
TEST_F(ProposalTest, ApplyWithNoOthersCountsOneTargetAndStillSavesForAnUnknownOne) {
    make(SharedState());
    clearLog();
    const auto outcome = model->apply(rule(30), "App 1", uuid(1), {});
    EXPECT_EQ(outcome, ApplyOutcome{});
    EXPECT_EQ(outcome.message(calendar), "Nothing changed. They already had these windows.");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"rule applied to 1 target(s): 0 now, 0 scheduled"});
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"rule apply"});
}

// A target sent over the device link goes out again after `apply` whatever its
// result, and after `propose` only when its rule tightened.
TEST_F(ProposalTest, TargetsAlreadySentAreSentAgain) {
    // The other device has a store of its own and meets this one only through the shared cloud.
    MemoryDefaultsStore otherSuite;
    auto otherCloud = cloud.device();
    LinkContext other{otherSuite, *otherCloud, [](std::string_view) {}, "laptop"};
    ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
    ASSERT_TRUE(DeviceLink::enroll(other, "laptop", clock.now()));
    SharedState state;
    state.config.link.sendAdditions = LinkChoice::always;
    state.config.targets = {app(1, rule(60))};
    // Sends target 1 before the model is built, so that the model starts with a target that is
    // already known to the link. An empty result from settleAwaiting() means nothing is left
    // waiting.
    LinkFlow::noteAdded(link, {uuid(1)}, Half::rules, state.config);
    ASSERT_TRUE(LinkFlow::settleAwaiting(link, state.config, clock.now(), {}).empty());
    make(state);
    // Each sending raises the stored sequence number by one, so differences in it count the
    // sendings. A number that was never stored reads as 0.
    auto sent = [this] { return defaults.integer(LinkFlow::Keys::sequence).value_or(0); };
    const auto first = sent();
    // Makes sure the preparation really sent something; otherwise the comparisons below would
    // start from a target that is not on the link.
    ASSERT_GT(first, 0);

    model->propose(rule(120), "App 1", uuid(1));  // scheduled
    EXPECT_EQ(sent(), first);
    model->propose(rule(30), "App 1", uuid(1));  // applied now
    EXPECT_EQ(sent(), first + 1);
    model->apply(rule(30), "App 1", uuid(1), {});  // unchanged
    EXPECT_EQ(sent(), first + 2);
}

TEST(ProposalResultTest, SentencesAndDiagnosticForms) {
    // A fixed time zone and locale keep the formatted dates independent of the machine that runs
    // the test.
    const Calendar calendar("UTC", "en_US");
    const Date landing = *Iso8601::parse("2026-12-15T13:14:19Z");
    struct Case {
        ProposalResult result;
        std::string message;
        std::string diagnostic;
    };
    // The message formats the date through the calendar for a reader, while the diagnostic form
    // takes no calendar and prints the offset along with the time.
    const std::vector<Case> cases{
        {ProposalResult::scheduled(landing),
         "This loosens your rules, so it takes effect " +
             TimeFormat::dateAndTime(landing, calendar) + ".",
         "scheduled(2026-12-15 13:14:19 +0000)"},
        {ProposalResult::appliedNow(), "Applied immediately.", "appliedNow"},
        {ProposalResult::unchanged(), "Nothing changed.", "unchanged"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.message(calendar), c.message);
        EXPECT_EQ(c.result.diagnostic(), c.diagnostic);
    }
    // Equality includes the landing date, not just the kind of result. The tests above that
    // compare with scheduled(landing) depend on this.
    EXPECT_NE(ProposalResult::scheduled(landing), ProposalResult::scheduled(landing.adding(1)));
}

TEST(ApplyOutcomeTest, SentencesJoinWithABlankLine) {
    const Calendar calendar("UTC", "en_US");
    const Date landing = *Iso8601::parse("2026-12-15T13:14:19Z");
    const std::string when = TimeFormat::dateAndTime(landing, calendar);
    struct Case {
        ApplyOutcome outcome;
        std::string message;
    };
    // The singular is used for exactly 1. The blank line appears only when both sentences do, and
    // 1000 is printed without a thousands separator.
    const std::vector<Case> cases{
        {{0, 0, std::nullopt}, "Nothing changed. They already had these windows."},
        {{3, 0, std::nullopt}, "Applied to 3 now."},
        {{0, 1, landing}, "1 loosens its rules, so it takes effect " + when + "."},
        {{12, 1000, landing},
         "Applied to 12 now.\n\n1000 loosen their rules, so they take effect " + when + "."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.outcome.message(calendar), c.message);
    }
}

}  // namespace proposaltest
}  // namespace
}  // namespace kestrova::app::testing

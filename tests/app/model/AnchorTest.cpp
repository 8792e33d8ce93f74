/*
 * Drives the Anchor through the model: dropping it, the reasons a drop is refused, and edits to
 * its schedules, scope and list. A drop changes the stored profile first and then publishes a
 * record to the cloud, so tests read both sides, through stored and published. Schedule edits are
 * weighed against the schedules in force: tighter ones apply at once, looser ones wait as a single
 * pending change. While the Anchor holds, the edits tried here are turned away without a save.
 */
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "core/link/AnchorCloud.h"
#include "core/link/AnchorSync.h"
#include "core/link/DeviceLink.h"
#include "core/policy/AnchorPolicy.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app::testing {
namespace {
namespace anchortest {

using Scope = AnchorProfile::Scope;
using Refusal = Policy::DropRefusal;

class AnchorTest : public ModelTest {
protected:
    void begin(const SharedState& state) {
        make(state);
        clearLog();
        enforcer.reasons.clear();
    }
    // This computer on the link beside a phone that can release the Anchor.
    void linkPhone() {
        ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
        // The phone is written to the cloud only, under a key ending in its own id. The model does
        // not know of it until it reads the link, through refreshLink or as part of dropAnchor.
        const LinkedDevice phone{"PHONE",     "phone",     AnchorRecord::Platform::phone,
                                 clock.now(), clock.now(), true};
        ASSERT_TRUE(AnchorCloud::write(*cloudDevice, "kestrova.device.PHONE", phone));
    }
    // Reads the cloud itself, not the model's idea of it, and is empty when no record was stored.
    std::optional<AnchorRecord> published() const {
        return AnchorCloud::read<AnchorRecord>(*cloudDevice, AnchorRecord::key);
    }
    // The day is chosen by trusted time, not the wall clock. A day without a record comes back as
    // a default one, so this cannot tell a missing record from one with zero counts; a test that
    // cares has to search the days itself.
    DayRecord today() const {
        const SharedState state = stored();
        const auto found = state.runtime.days.find(Policy::dayKey(trustedNow(), calendar));
        return found == state.runtime.days.end() ? DayRecord() : found->second;
    }
    // Ids start above 100 to stay clear of the small numbers used for targets. Times are minutes
    // of the day, so 540 is 09:00 and 1020 is 17:00; an empty lift leaves the schedule without an
    // end.
    static AnchorSchedule schedule(int n, std::int64_t minute, std::optional<std::int64_t> lift) {
        return AnchorSchedule{uuid(100 + n), minute, Weekdays::workdays, lift};
    }
    static SharedState withAnchor(Scope scope, std::vector<TargetKind> kinds, bool held) {
        SharedState state;
        state.config.anchor.scope = scope;
        state.config.anchor.kinds = std::move(kinds);
        state.config.anchor.isAnchored = held;
        // A known starting number, so that a drop can be seen to raise it by one, to 4.
        state.config.anchor.sequence = 3;
        return state;
    }
};

// The first five fields describe the situation to set up, the last is the one refusal expected
// from it.
struct RefusalCase {
    Scope scope;
    bool listed;
    bool cloud;
    bool phone;
    bool held;
    Refusal refusal;
};

class DropRefusalTest : public AnchorTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refused drop changes nothing, logs nothing and publishes nothing.
TEST_P(DropRefusalTest, TheFirstFailingTestRefuses) {
    const RefusalCase& c = GetParam();
    cloud.setAvailable(c.cloud);
    if (c.phone) {
        linkPhone();
    }
    std::vector<TargetKind> kinds;
    if (c.listed) {
        kinds.push_back(TargetKind::host("video.example"));
    }
    begin(withAnchor(c.scope, kinds, c.held));
    // The stored data and the published record are both taken before the attempt, to show
    // afterwards that neither moved.
    const auto before = defaults.data(SharedStore::stateKey);
    const auto record = published();

    EXPECT_EQ(model->dropAnchor(), std::string(c.refusal.message()));
    // dropRefusal answers from what the model last read, and dropAnchor has just refreshed that
    // even though it refused, so the two must agree.
    EXPECT_EQ(model->dropRefusal(), c.refusal) << "the fields agree after the refreshes";

    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    EXPECT_EQ(published(), record);
    EXPECT_TRUE(enforcer.reasons.empty());
    // Only lines that announce a drop are ruled out; the refreshes may log lines of their own.
    for (const auto& line : messages()) {
        EXPECT_FALSE(line.starts_with("anchored")) << line;
    }
    EXPECT_FALSE(model->finishedGuides().contains(Half::anchor));
}

// Each row but the last would also fail a later test, which is what proves the order. The first
// has no item, no cloud, no phone and a held Anchor, yet is refused for the empty list. The third
// shows that an empty list is no obstacle under everythingExcept. Held is true throughout, so
// alreadyAnchored can only show once the other tests pass.
INSTANTIATE_TEST_SUITE_P(
    InOrder, DropRefusalTest,
    ::testing::Values(
        RefusalCase{Scope::chosen, false, false, false, true, Refusal::nothingChosen},
        RefusalCase{Scope::chosen, true, false, false, true, Refusal::noCloud},
        RefusalCase{Scope::everythingExcept, false, false, true, true, Refusal::noCloud},
        RefusalCase{Scope::chosen, true, true, false, true, Refusal::noLinkedPhone},
        RefusalCase{Scope::chosen, true, true, true, true, Refusal::alreadyAnchored}));

TEST_F(AnchorTest, ADropSavesLogsEnforcesAndPublishes) {
    linkPhone();
    SharedState state = withAnchor(Scope::everythingExcept, {}, true);
    // The profile still says it is anchored, but its end has passed, so it does not count as held
    // and the drop goes through. The new hold must not inherit the old end, hence the empty until
    // below.
    state.config.anchor.until = clock.now().adding(-1);  // lapsed a second ago
    begin(state);
    const Date trusted = trustedNow();

    EXPECT_EQ(model->dropAnchor(), std::nullopt);

    const AnchorProfile anchor = stored().config.anchor;
    EXPECT_TRUE(anchor.isAnchored);
    EXPECT_EQ(anchor.anchoredAt, trusted);
    EXPECT_EQ(anchor.until, std::nullopt);
    EXPECT_EQ(anchor.sequence, 4);
    EXPECT_EQ(messages().front(), "anchored (computer): " + anchor.heldDescription());
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"anchor"});
    const auto record = published();
    ASSERT_TRUE(record);
    // The record repeats the sequence, time and end saved in the profile, and names this computer
    // as its writer.
    EXPECT_EQ(record->sequence, 4);
    EXPECT_TRUE(record->isAnchored);
    EXPECT_EQ(record->anchoredAt, trusted);
    EXPECT_EQ(record->until, std::nullopt);
    EXPECT_EQ(record->writer, AnchorSync::deviceID(defaults));
    EXPECT_EQ(record->origin, AnchorRecord::Origin::drop);
    EXPECT_TRUE(model->finishedGuides().contains(Half::anchor));
    // The hold just made has no end, so a second drop would now be refused.
    EXPECT_EQ(model->dropRefusal(), Refusal::alreadyAnchored);
}

TEST_F(AnchorTest, ADropTheCloudDoesNotStoreIsLoggedAsNotPublished) {
    linkPhone();
    begin(withAnchor(Scope::chosen, {TargetKind::host("video.example")}, false));
    // Set only after linkPhone, whose own write to the cloud has to succeed for the drop to be
    // allowed.
    cloud.setFailingWrites(true);

    // A failed publication is not a refusal: the caller gets no message, and the log is the only
    // place where it shows.
    EXPECT_EQ(model->dropAnchor(), std::nullopt);

    EXPECT_TRUE(stored().config.anchor.isAnchored) << "held here all the same";
    EXPECT_EQ(published(), std::nullopt);
    const auto lines = messages();
    // Two lines are needed for the first and the last to be different ones.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines.front().starts_with("anchored (computer): "));
    EXPECT_EQ(lines.back(), "anchor not published: the sync folder did not store the record");
}

TEST_F(AnchorTest, DropRefusalReadsTheFieldsAsTheyStand) {
    linkPhone();
    begin(withAnchor(Scope::chosen, {TargetKind::host("video.example")}, false));
    // The phone is already in the cloud, but dropRefusal does no reading of its own, so it answers
    // as if there were none until refreshLink has run.
    EXPECT_EQ(model->dropRefusal(), Refusal::noLinkedPhone) << "the link not yet read";
    model->refreshLink();
    EXPECT_EQ(model->dropRefusal(), std::nullopt);
}

TEST_F(AnchorTest, ScheduleChanges) {
    const auto morning = schedule(1, 540, 1020);
    // Ends at 18:00 instead of 17:00. Holding an hour longer makes it the tighter of the two.
    const auto longer = schedule(1, 540, 1080);
    struct Step {
        std::vector<AnchorSchedule> schedules;
        bool tighter;  // else queued
    };
    SharedState state;
    state.config.anchor.schedules = {morning};
    begin(state);
    const Date trusted = trustedNow();
    // The delay is configured in hours and turned into seconds here, to be added to a date.
    const double delay = double(Policy::anchorDelayHours(state.config)) * hour;
    auto format = [&](const std::vector<AnchorSchedule>& list) {
        return TimeFormat::anchorSchedules(list, calendar);
    };

    // Looser twice: one queued change, dated from the second request.
    EXPECT_EQ(model->setAnchorSchedules({}), ProposalResult::scheduled(trusted.adding(delay)));
    clock.advance(60);
    // Starting at 10:00 instead of 09:00 is looser than the schedule in force. The request
    // replaces the waiting one and its delay starts afresh, 60 seconds later than the first.
    EXPECT_EQ(model->setAnchorSchedules({schedule(2, 600, 1020)}),
              ProposalResult::scheduled(trusted.adding(60 + delay)));
    ASSERT_EQ(stored().pending.size(), 1u);
    EXPECT_EQ(stored().pending[0].kind, PendingKind::setAnchorSchedules({schedule(2, 600, 1020)}));
    EXPECT_EQ(stored().pending[0].createdAt, clock.now());
    // Counts requests, not waiting changes: two were made although only one is pending.
    EXPECT_EQ(today().queued, 2);
    EXPECT_EQ(stored().config.anchor.schedules, std::vector<AnchorSchedule>{morning});

    // The same schedules again withdraw the queued change.
    EXPECT_EQ(model->setAnchorSchedules({morning}), ProposalResult::unchanged());
    EXPECT_TRUE(stored().pending.empty());
    EXPECT_EQ(today().cancelled, 1);
    const auto saved = defaults.data(SharedStore::stateKey);
    EXPECT_EQ(model->setAnchorSchedules({morning}), ProposalResult::unchanged());
    EXPECT_EQ(defaults.data(SharedStore::stateKey), saved) << "nothing to cancel, nothing saved";

    // Tighter while a looser change waits: at once, the queued one withdrawn uncounted.
    model->setAnchorSchedules({});
    // Compared with morning, which is still in force, and not with the empty list waiting in the
    // queue.
    EXPECT_EQ(model->setAnchorSchedules({longer}), ProposalResult::appliedNow());
    EXPECT_EQ(stored().config.anchor.schedules, std::vector<AnchorSchedule>{longer});
    EXPECT_TRUE(stored().pending.empty());
    EXPECT_EQ(today().cancelled, 1);

    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "anchor schedule: " + format({}) + " (queued)",
                              "anchor schedule: " + format({schedule(2, 600, 1020)}) + " (queued)",
                              "anchor schedule: cancelled the queued change",
                              "anchor schedule: " + format({}) + " (queued)",
                              "anchor schedule: " + format({longer}) + " (now)"}));
    // Six calls but five reasons: the second request for morning had nothing to withdraw, so it
    // neither logged nor enforced.
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>(5, "anchor schedule"));
}

TEST_F(AnchorTest, TodaysRecordIsMadeOnlyWhereAScheduleChangeIsCounted) {
    const auto morning = schedule(1, 540, 1020);
    const auto longer = schedule(1, 540, 1080);
    struct Case {
        const char* name;
        bool waiting;  // a looser change is queued first
        std::vector<AnchorSchedule> schedules;
        std::optional<std::pair<std::int64_t, std::int64_t>> record;  // queued, cancelled
    };
    // A waiting case starts with one queued change, so its counts begin at 1 and 0. Looser again
    // makes that 2 and 0, and going back to morning makes it 1 and 1. A tighter change counts
    // nothing, so with nothing waiting the day gets no record.
    const Case cases[] = {
        {"tighter", false, {longer}, std::nullopt},
        {"tighter while a looser change waits: withdrawn uncounted", true, {longer}, {{1, 0}}},
        {"looser", false, {}, {{1, 0}}},
        {"looser again", true, {schedule(2, 600, 1020)}, {{2, 0}}},
        {"the same withdraws the waiting change", true, {morning}, {{1, 1}}},
        {"the same with nothing waiting", false, {morning}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState state;
        state.config.anchor.schedules = {morning};
        begin(state);
        if (c.waiting) {
            model->setAnchorSchedules({});
        }
        model->setAnchorSchedules(c.schedules);
        const SharedState after = stored();
        const auto found = after.runtime.days.find(Policy::dayKey(trustedNow(), calendar));
        // Looks for the record directly, because today would hide its absence behind a default
        // one.
        ASSERT_EQ(found != after.runtime.days.end(), c.record.has_value());
        if (c.record) {
            EXPECT_EQ(std::pair(found->second.queued, found->second.cancelled), *c.record);
            EXPECT_TRUE(found->second.targets.empty());
        }
    }
}

TEST_F(AnchorTest, TheFirstScheduleAppliesAtOnce) {
    begin(SharedState());
    // Going from no schedule to one can only hold more, so it counts as tighter and does not wait.
    EXPECT_EQ(model->setAnchorSchedules({schedule(1, 540, std::nullopt)}),
              ProposalResult::appliedNow());
    EXPECT_EQ(stored().config.anchor.schedules.size(), 1u);
}

TEST_F(AnchorTest, WhileTheAnchorHoldsNothingChanges) {
    SharedState state = withAnchor(Scope::chosen, {TargetKind::host("video.example")}, true);
    begin(state);
    const auto before = defaults.data(SharedStore::stateKey);

    // Refused although a first schedule would otherwise apply at once. Of these four edits only
    // addToAnchor explains itself, with a message; the others leave the state as it was.
    EXPECT_EQ(model->setAnchorSchedules({schedule(1, 540, 1020)}), ProposalResult::unchanged());
    model->setAnchorScope(Scope::everythingExcept);
    model->setAnchorKinds({});
    EXPECT_EQ(model->addToAnchor(TargetKind::host("feed.example")),
              "The anchor is down. Scan your tag on your iPhone to change the list.");

    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(enforcer.reasons.empty());
}

TEST_F(AnchorTest, ScopeAndList) {
    SharedState state;
    Target essential = app(1, std::nullopt, Utility::essential);
    // The essential target brings a second kind with it, so one target can put two items on the
    // list.
    essential.also = std::vector<TargetKind>{TargetKind::host("mail.example")};
    state.config.targets = {essential, app(2)};
    begin(state);
    const auto one = TargetKind::macApp("app1");
    const auto mail = TargetKind::host("mail.example");
    const auto two = TargetKind::macApp("app2");

    // The list under everythingExcept starts from the essential targets, here app1 and its
    // mail.example. The plain app2 is not included and has to be added by hand.
    model->setAnchorScope(Scope::everythingExcept);
    EXPECT_EQ(stored().config.anchor.kinds, (std::vector<TargetKind>{one, mail}));
    model->setAnchorScope(Scope::everythingExcept);  // the current scope: the list stays
    EXPECT_EQ(model->addToAnchor(mail), "That already stays open.");
    EXPECT_EQ(model->addToAnchor(two), std::nullopt);
    EXPECT_EQ(stored().config.anchor.kinds, (std::vector<TargetKind>{one, mail, two}));
    // A real change of scope discards the list, and chosen starts empty.
    model->setAnchorScope(Scope::chosen);
    EXPECT_TRUE(stored().config.anchor.kinds.empty());
    EXPECT_EQ(model->addToAnchor(two), std::nullopt);
    EXPECT_EQ(model->addToAnchor(two), "That is already held.");
    model->setAnchorKinds({two, one});
    model->setAnchorKinds({one, two});  // another order is a change
    EXPECT_EQ(stored().config.anchor.kinds, (std::vector<TargetKind>{one, two}));

    // Nine calls leave six lines: choosing the current scope again and adding an item twice, once
    // under each scope, save nothing. The wording follows the scope, lets through for
    // everythingExcept and holds for chosen.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "anchor: scope is now everythingExcept; the list starts with 2 item(s)",
                  "anchor: now lets through 3 item(s)",
                  "anchor: scope is now chosen; the list starts with 0 item(s)",
                  "anchor: now holds 1 item(s)",
                  "anchor: now holds 2 item(s)",
                  "anchor: now holds 2 item(s)",
              }));
    EXPECT_EQ(enforcer.reasons,
              (std::vector<std::string>{"anchor scope", "anchor edit", "anchor scope",
                                        "anchor edit", "anchor edit", "anchor edit"}));
}

}  // namespace anchortest
}  // namespace
}  // namespace kestrova::app::testing

/*
 * Checks start-up and the work that goes on from then: start(), the passes of enforce(), the
 * ticker with its cloud poll, the pull of what another device sent, and the enforcer's callbacks.
 * Tests prepare a stored state and the fixture's services, build the model, and mostly drive time
 * by hand through clock.advance() and tick(). They then compare the store with the log, the
 * enforcer's records and the planned notifications. Reading the installed applications runs off
 * the calling thread, so its result can be used only after settle().
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <thread>

#include "ModelFixture.h"
#include "core/link/AnchorSync.h"
#include "core/link/DeviceLink.h"
#include "core/link/LinkFlow.h"
#include "core/policy/PendingNotifications.h"

namespace kestrova::app::testing {
namespace {
namespace startuptest {

class StartupTest : public ModelTest {
protected:
    bool logged(const std::string& message) const {
        const auto all = messages();
        return std::find(all.begin(), all.end(), message) != all.end();
    }
    // A message that was never logged gives the number of messages, one past the last index.
    // Callers should check logged() first, since a missing line would otherwise pass as a late
    // one.
    std::size_t position(const std::string& message) const {
        const auto all = messages();
        return std::size_t(std::find(all.begin(), all.end(), message) - all.begin());
    }
    // The planned notices of one queued change.
    std::vector<std::string> plannedIds(const Uuid& change) const {
        // An identifier starts with the common prefix and the change's id, so matching the start
        // finds all notices of one change, however they end.
        const std::string prefix = std::string(PendingNotifications::prefix) + change.text();
        std::vector<std::string> ids;
        for (const auto& request : notifications.pending()) {
            if (request.identifier.starts_with(prefix)) {
                ids.push_back(request.identifier);
            }
        }
        return ids;
    }
};

TEST_F(StartupTest, StartRunsItsStepsInOrder) {
    catalogue.setApplications({CatalogueEntry{"app1", "Editor", "/apps/app1.desktop", "", {}}});
    // This leftover key is what makes start() report the move of the store. It is removed on the
    // way, so the move is not reported again.
    defaults.set(SharedStore::migratedKey, true);
    defaults.set(AppModel::onboardedKey, true);
    SharedState state;
    Target site;
    site.id = uuid(2);
    site.kind = TargetKind::host("video.example");
    // Both nicknames merely repeat a name known from elsewhere: the host itself here, the
    // catalogue's "Editor" below. Start-up clears both and keeps the application's name in
    // systemName.
    site.nickname = "video.example";
    Target editor = app(1, rule(60));
    editor.nickname = "Editor";
    state.config.targets = {editor, site};
    state.config.anchor.isAnchored = true;
    state.config.anchor.anchoredAt = clock.now().adding(-2 * hour);
    // Dropped 2 hours ago and due to end 1 hour ago, so the time has passed before the launch and
    // the first pass must lift it.
    state.config.anchor.until = clock.now().adding(-hour);
    make(state);
    notifications.setAuthorization(NotificationAuthorization::authorized);

    model->start();
    settle();

    // The callbacks are attached before the enforcer starts, so that it cannot report something
    // while nobody listens. The first reconcile comes last.
    EXPECT_EQ(enforcer.calls,
              (std::vector<std::string>{"onChange", "onDayRollover", "start", "reconcile launch"}));
    const std::vector<std::string> inOrder{
        "fonts: ok",
        "moved the store into the shared folder for the widget",
        "moved app names out of the nickname field",
        "sync folder at launch: reachable",
        "a timed anchor's time had passed; lifted it (launch)",
    };
    // Each line is compared only with the one before it, so other lines may stand between them.
    // The check for presence has to come first, because position() gives a large number for a
    // missing line.
    for (std::size_t n = 0; n < inOrder.size(); ++n) {
        ASSERT_TRUE(logged(inOrder[n])) << inOrder[n];
        if (n > 0) {
            EXPECT_LT(position(inOrder[n - 1]), position(inOrder[n])) << inOrder[n];
        }
    }
    EXPECT_FALSE(defaults.value(SharedStore::migratedKey));
    const SharedState after = stored();
    EXPECT_EQ(after.config.targets[0].systemName, "Editor");
    EXPECT_EQ(after.config.targets[0].nickname, "");
    EXPECT_EQ(after.config.targets[1].nickname, "");
    EXPECT_FALSE(after.config.anchor.isAnchored);
    EXPECT_EQ(after.config.anchor.until, std::nullopt);
    EXPECT_EQ(after.runtime.lastRegistration, clock.now());
    // No list was stored, so one is seeded from the targets: the editor has a rule, and the rules
    // guide therefore counts as finished.
    EXPECT_EQ(defaults.stringList(AppModel::finishedGuidesKey), std::vector<std::string>{"rules"});
    EXPECT_EQ(model->finishedGuides(), HalfSet{Half::rules});
    EXPECT_EQ(model->notificationsGranted(), true);
    EXPECT_EQ(loginItems.status(LoginItem::watchdog), LoginItemStatus::enabled)
        << "registered once onboarding is done";
    // A lower bound, because start() may reload the widget more than once on its way.
    EXPECT_GE(widgetReloads, 1);
    EXPECT_EQ(model->state(), after);
    EXPECT_EQ(model->now(), clock.now());
}

TEST_F(StartupTest, ASecondLaunchRepairsAndMovesNothing) {
    fontsLoaded = false;
    SharedState state;
    state.config.targets = {app(5)};  // its application is not installed
    make(state);
    model->start();
    const auto first = messages();
    EXPECT_EQ(first.front(), "fonts: MISSING, check ATSApplicationFontsPath");
    EXPECT_FALSE(logged("moved app names out of the nickname field"));
    // The catalogue has no name for this application, so there is nothing to compare its nickname
    // with and the target stays exactly as it was.
    EXPECT_EQ(stored().config.targets[0], app(5));
    EXPECT_EQ(defaults.stringList(AppModel::finishedGuidesKey), std::vector<std::string>{})
        << "seeded empty when no target has a rule";

    clearLog();
    // Differs on purpose from the empty list that seeding would give here, so that a second
    // seeding would show.
    defaults.set(AppModel::finishedGuidesKey, std::vector<std::string>{"anchor"});
    // Builds another model over what the first one left in the store, which is what a second
    // launch amounts to.
    makeOnly();
    model->start();
    EXPECT_FALSE(logged("moved the store into the shared folder for the widget"));
    EXPECT_FALSE(logged("moved app names out of the nickname field"));
    EXPECT_EQ(model->finishedGuides(), HalfSet{Half::anchor}) << "seeded only once";
    EXPECT_EQ(loginItems.status(LoginItem::watchdog), LoginItemStatus::notRegistered)
        << "not before onboarding";
}

TEST_F(StartupTest, EnforceLandsDueChangesStampsSavesReconcilesPlansAndReloads) {
    SharedState state;
    state.config.targets = {app(1, rule(60)), app(2, rule(60))};
    // The last two fields are the dates of creation and landing. The first change was due 60 ago
    // and lands in this pass; the second has 5 hours left and stays queued.
    state.pending = {
        PendingChange{uuid(10), PendingKind::setRule(uuid(1), rule(120)), clock.now(),
                      clock.now().adding(-60)},
        PendingChange{uuid(11), PendingKind::setRule(uuid(2), rule(120)), clock.now(),
                      clock.now().adding(5 * hour)},
    };
    make(state);
    QSignalSpy stateSpy(model.get(), &AppModel::stateChanged);

    model->enforce("manual");

    const SharedState after = stored();
    EXPECT_EQ(after.config.targets[0].rule, rule(120));
    ASSERT_EQ(after.pending.size(), 1u);
    EXPECT_EQ(after.runtime.lastRegistration, clock.now());
    EXPECT_TRUE(logged("applied due pending changes (manual)"));
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"manual"});
    EXPECT_EQ(enforcer.nows, std::vector<std::optional<Date>>{std::nullopt})
        << "the enforcer reads its own clock";
    EXPECT_FALSE(plannedIds(uuid(11)).empty()) << "the queued change's notices are planned";
    EXPECT_EQ(widgetReloads, 1);
    EXPECT_EQ(model->state(), after);
    // One notification for the whole pass, although the rule, the queue and the registration stamp
    // have all changed.
    EXPECT_EQ(stateSpy.count(), 1);

    // Nothing else to do: it still saves and stamps.
    clearLog();
    // Moves the clock so that a new stamp differs from the last one; without it a pass that saved
    // nothing would look the same.
    clock.advance(30);
    model->enforce("manual");
    EXPECT_EQ(stored().runtime.lastRegistration, clock.now());
    EXPECT_TRUE(messages().empty());
}

TEST_F(StartupTest, AnAnchorWithoutAnEndIsNeverLifted) {
    SharedState state;
    state.config.anchor.isAnchored = true;
    // The anchor is 100 hours old but has no until, and age alone does not lift it.
    state.config.anchor.anchoredAt = clock.now().adding(-100 * hour);
    make(state);
    model->enforce("launch");
    EXPECT_TRUE(stored().config.anchor.isAnchored);
}

TEST_F(StartupTest, EnforcePullsTheOtherDevicesAnchor) {
    MemoryDefaultsStore otherSuite;
    auto otherCloud = cloud.device();
    // A second device with a store of its own, joined to this one only through the cloud.
    LinkContext other{otherSuite, *otherCloud, [](std::string_view) {}, "laptop"};
    ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
    ASSERT_TRUE(DeviceLink::enroll(other, "laptop", clock.now()));
    AnchorProfile dropped;
    dropped.isAnchored = true;
    dropped.anchoredAt = clock.now();
    dropped.sequence = 1;
    // Only the other device publishes the anchor. This model is told nothing and has to find it in
    // the cloud during enforce().
    ASSERT_TRUE(AnchorSync::publish(other, dropped, AnchorRecord::Origin::drop, clock.now()));
    make(SharedState());
    clearLog();

    model->enforce("manual");

    EXPECT_TRUE(stored().config.anchor.isAnchored);
    EXPECT_TRUE(logged("sync folder anchor (manual): anchored by the other device"));
    // The moment is kept in this device's own defaults.
    EXPECT_EQ(AnchorSync::lastHeard(defaults), clock.now());
}

TEST_F(StartupTest, TickerKeepsTheTrustedNowAndPollsTheCloudEveryThirtiethTick) {
    make(SharedState());
    clearLog();
    // The account goes away after the model has read it as available, so the model holds an
    // outdated value until it polls.
    cloud.setAvailable(false);
    for (int n = 1; n <= 29; ++n) {
        clock.advance(1);
        model->tick();
        EXPECT_EQ(model->now(), clock.now());
    }
    EXPECT_TRUE(model->cloudAvailable()) << "ticks 1 to 29 poll nothing";
    EXPECT_TRUE(messages().empty());

    // The thirtieth tick is the first to poll. It notices the missing folder and logs the change
    // once.
    model->tick();
    EXPECT_FALSE(model->cloudAvailable());
    EXPECT_EQ(messages(),
              std::vector<std::string>{"sync folder is unreachable; the anchor cannot cross (poll)"});
    EXPECT_TRUE(enforcer.reasons.empty()) << "nothing came from the cloud";

    cloud.setAvailable(true);
    // The folder is back from tick 31 on, but the model learns of it only at the next poll, on
    // tick 60.
    for (int n = 31; n <= 60; ++n) {
        model->tick();
    }
    EXPECT_EQ(messages().back(), "sync folder is reachable again (poll)");
    // Despite its name this counts ticks: 60 ticks give 60, though the cloud was polled just
    // twice.
    EXPECT_EQ(model->cloudPolls(), 60);
}

TEST_F(StartupTest, TheTickerRunsOnceStarted) {
    make(SharedState());
    model->start();
    clock.advance(5);
    // The count rises with each tick, so 1 is enough to show that the timer fired by itself. This
    // waits in real time, up to 5000 milliseconds, while the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([this] { return model->cloudPolls() >= 1; }, 5000));
    EXPECT_EQ(model->now(), clock.now());
}

TEST_F(StartupTest, AnAccountChangeRefreshesTheAvailabilityBeforeThePull) {
    make(SharedState());
    model->start();
    clearLog();
    cloud.setAvailable(false);
    cloud.changeAccount();
    // A single tick is far from the thirtieth, so the line checked below cannot come from the
    // regular poll. Its ending names the account change as the cause.
    model->tick();
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().front(),
              "sync folder is unreachable; the anchor cannot cross (account changed)");
}

// With nothing new in the cloud, the pull leaves the stored bytes as they were, wakes no enforcer
// and reports no arrivals.
TEST_F(StartupTest, RemoteAnchorWithNothingNewSavesNothing) {
    make(SharedState());
    const auto before = defaults.data(SharedStore::stateKey);
    model->applyRemoteAnchor("poll");
    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    EXPECT_TRUE(enforcer.reasons.empty());
    EXPECT_TRUE(model->arrivals().empty());
}

// Another device's addition waits for the catalogue's read, which another process's change
// to the document comes during, and lands at the next look after the read: the landing is
// carried over to the document as it is then, and neither change is lost.
TEST_F(StartupTest, ArrivalsLandWithoutLosingAConcurrentWrite) {
    MemoryDefaultsStore otherSuite;
    auto otherCloud = cloud.device();
    LinkContext other{otherSuite, *otherCloud, [](std::string_view) {}, "laptop"};
    ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
    ASSERT_TRUE(DeviceLink::enroll(other, "laptop", clock.now()));
    Config otherConfig;
    otherConfig.link.sendAdditions = LinkChoice::always;
    Target chess = app(7, rule(60));
    // The application is identified by org.chess on both devices. Its display name differs,
    // "Chess" there and "Chess Board" here.
    chess.kind = TargetKind::macApp("org.chess");
    chess.systemName = "Chess";
    otherConfig.targets = {chess};
    LinkFlow::noteAdded(other, {chess.id}, Half::rules, otherConfig);
    ASSERT_TRUE(LinkFlow::settleAwaiting(other, otherConfig, clock.now(), {}).empty());

    catalogue.setApplications({CatalogueEntry{"org.chess", "Chess Board", "/c.desktop", "", {}}});
    SharedState state;
    state.config.link.acceptAdditions = LinkChoice::always;
    // Keeps the fixture from reading the catalogue in advance, so that the read falls into this
    // test and the hook below can run during it.
    readsCatalogueFirst = false;
    make(state);
    clearLog();
    // Plays the other process: it loads, changes and saves the document while the catalogue is
    // being read.
    listing.onRead = [this] {
        SharedState changed = store.load();
        changed.config.loosenDelayHours = 48;
        store.save(changed);
    };

    // The first call cannot land the addition, because what is installed here is not known yet.
    // settle() lets the read finish, and the second call lands it.
    model->applyRemoteAnchor("poll");
    EXPECT_TRUE(stored().config.targets.empty()) << "judged before anything installed was read";
    settle();
    model->applyRemoteAnchor("poll");

    const SharedState after = stored();
    ASSERT_EQ(after.config.targets.size(), 1u);
    EXPECT_EQ(after.config.targets[0].kind, TargetKind::macApp("org.chess"));
    // Only the write made during the read set 48. Finding it next to the landed target shows that
    // the landing did not save an older copy over it.
    EXPECT_EQ(after.config.loosenDelayHours, 48);
    ASSERT_FALSE(messages().empty());
    EXPECT_TRUE(messages()[0].starts_with("link: landed ")) << messages()[0];
    EXPECT_TRUE(messages()[0].ends_with(" (poll)")) << messages()[0];
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"sync folder"});
    // What is installed here was read once, on the pool.
    EXPECT_EQ(catalogue.reads(), 1);
    EXPECT_EQ(catalogue.lookups(), 0);
    // Neither the read nor the listing may run on the thread that calls the model, which would be
    // held up meanwhile.
    EXPECT_FALSE(catalogue.readingThreads().contains(std::this_thread::get_id()));
    EXPECT_FALSE(catalogue.listingThreads().contains(std::this_thread::get_id()));
}

TEST_F(StartupTest, EnforcerCallbacksReloadTheStateAndPlanOnANewDay) {
    make(SharedState());
    model->start();
    QSignalSpy stateSpy(model.get(), &AppModel::stateChanged);
    // start() may have reloaded the widget already, so only the difference from here on is
    // compared.
    const int reloads = widgetReloads;

    enforcer.onChange();
    EXPECT_EQ(stateSpy.count(), 0) << "an unchanged document notifies nobody";
    EXPECT_EQ(widgetReloads, reloads + 1);

    SharedState changed = stored();
    changed.config.targets = {app(1, rule(60))};
    changed.pending = {PendingChange{uuid(11), PendingKind::setRule(uuid(1), rule(120)),
                                     clock.now(), clock.now().adding(5 * hour)}};
    // Saved directly to the store, so the model keeps its old copy until the callback makes it
    // load again.
    store.save(changed);
    enforcer.onChange();
    EXPECT_EQ(stateSpy.count(), 1);
    EXPECT_EQ(model->state(), stored());

    // onChange() reloads the state but plans no notices. That is done when a new day begins, from
    // the document handed to onDayRollover().
    EXPECT_TRUE(plannedIds(uuid(11)).empty());
    enforcer.onDayRollover(stored());
    EXPECT_FALSE(plannedIds(uuid(11)).empty());
}

}  // namespace startuptest
}  // namespace
}  // namespace kestrova::app::testing

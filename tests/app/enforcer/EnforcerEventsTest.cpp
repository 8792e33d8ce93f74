#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

#include "../QtApplication.h"
#include "EnforcerFixture.h"
#include "app/enforcer/PassEvents.h"

namespace kestrova::app::testing {
namespace {
namespace enforcereventstest {

TEST(PassEvents, EachBatchAsksForOnePassPerReason) {
    const WorkspaceEvent launch{WorkspaceEventKind::launched, "app1", 10};
    const WorkspaceEvent activation{WorkspaceEventKind::activated, "app2", 11};
    struct Case {
        const char* name;
        std::vector<WorkspaceEvent> workspace;
        std::vector<SystemEvent> system;
        std::vector<std::string> reasons;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"launches and activations", {launch, activation, launch}, {}, {"app event"}},
        {"the clock", {}, {SystemEvent::clockChanged}, {"clock changed"}},
        {"the zone, then the clock",
         {},
         {SystemEvent::timeZoneChanged, SystemEvent::clockChanged},
         {"time zone changed", "clock changed"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassEvents::reasons(c.workspace, c.system), c.reasons) << c.name;
}

// A launch may show only when the workspace is asked, so the timer asks whether or
// not its descriptor woke anyone.
TEST(PassEvents, TheTimersPollAsksTheWorkspaceEvenWithADescriptor) {
    ensureApplication();
    MemoryWorkspace workspace;
    MemorySystemEvents system;
    std::vector<std::string> passes;
    PassEvents events(workspace, system, [&](const std::string& reason) { passes.push_back(reason); });
    ASSERT_GE(workspace.eventDescriptor(), 0);
    workspace.queue({WorkspaceEventKind::launched, "app1", 10});
    events.poll();
    EXPECT_EQ(passes, std::vector<std::string>{"app event"});
    events.poll();
    EXPECT_EQ(passes.size(), 1U) << "each launch is one pass";
}

// Runs the event loop until `done` or two seconds have passed.
bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class EnforcerLoopTest : public EnforcerTest {
protected:
    void SetUp() override { ensureApplication(); }
    void TearDown() override { enforcer.reset(); }
};

TEST_F(EnforcerLoopTest, StartInstallsEverythingOnceAndPassesRefusedConnectionsOn) {
    make(SharedState{});
    std::vector<std::pair<std::string, std::string>> refused;
    enforcer->setOnFiltered([&](const std::string& host, const std::string& app) {
        refused.emplace_back(host, app);
    });
    enforcer->start();
    enforcer->start();
    EXPECT_TRUE(enforcer->isStarted());
    EXPECT_EQ(filter.starts, 1);
    EXPECT_EQ(filter.handlersSet, 1);
    ASSERT_TRUE(filter.onBlocked);
    filter.onBlocked("news.example", "org.mozilla.firefox");
    EXPECT_EQ(refused, (std::vector<std::pair<std::string, std::string>>{
                           {"news.example", "org.mozilla.firefox"}}));
}

TEST_F(EnforcerLoopTest, DesktopAndSystemEventsRunPassesThatCountNothing) {
    SharedState state;
    state.config.targets = {app(1, rule({{0, 1440, Weekdays::everyDay}}))};
    make(state);
    front("app1");
    enforcer->start();
    clock.advance(1);

    const std::size_t before = apps.decisions.size();
    workspace.queue({WorkspaceEventKind::activated, "app1", 100});
    EXPECT_TRUE(runUntil([&] { return apps.decisions.size() > before; }));
    systemEvents.queue(SystemEvent::timeZoneChanged);
    EXPECT_TRUE(runUntil([&] { return apps.decisions.size() > before + 1; }));
    EXPECT_EQ(enforcer->ledger().secondsFor(uuid(1)), 0) << "event passes count nothing";
}

TEST_F(EnforcerLoopTest, TimerRunsAPassEverySecond) {
    make(SharedState{});
    enforcer->start();
    EXPECT_TRUE(runUntil([&] { return !apps.decisions.empty(); }));
}

// The watchdog's heartbeat comes after a timer pass has finished, never from an event.
TEST_F(EnforcerLoopTest, TheHeartbeatFollowsEachTimerPass) {
    make(SharedState{});
    std::vector<std::size_t> passesAtBeat;
    enforcer->setHeartbeat([&] { passesAtBeat.push_back(apps.decisions.size()); });
    enforcer->start();
    enforcer->tick("app event");
    EXPECT_TRUE(passesAtBeat.empty());
    ASSERT_TRUE(runUntil([&] { return !passesAtBeat.empty(); }));
    EXPECT_EQ(passesAtBeat.front(), 2U) << "the event pass, then the timer's";
}

TEST_F(EnforcerTest, StateIsDecodedOnlyAfterSomeoneWroteIt) {
    SharedState state;
    state.config.targets = {app(1, rule({{0, 1440, Weekdays::everyDay}}))};
    make(state);
    front("app1");
    enforcer->tick();  // records the first moment, a change it saves
    enforcer->tick();
    const auto decodes = enforcer->stateDecodes();
    for (int n = 0; n < 5; ++n)
        pass(1);
    EXPECT_EQ(enforcer->ledger().secondsFor(uuid(1)), 5) << "the ledger is written every pass";
    EXPECT_EQ(enforcer->stateDecodes(), decodes) << "and the state is reused";

    // Another process (the widget, a merge) writes: the next pass sees it.
    MemorySystemLog otherLog;
    SharedStore other(defaults, clock, otherLog, SharedStore::widgetIdentifier());
    SharedState changed = other.load();
    changed.config.targets.push_back(site(2, "news.example", rule({{0, 15, Weekdays::everyDay}})));
    other.save(changed);
    pass(1);
    EXPECT_EQ(enforcer->stateDecodes(), decodes + 1);
    EXPECT_EQ(enforcer->lastDecision().blockedHosts, TextSet{"news.example"});
}

// A pass that saves keeps what it stored, as the other writes of this process do: the
// passes after it decode nothing.
TEST_F(EnforcerTest, APassThatSavesLeavesNothingToDecode) {
    SharedState state;
    state.config.targets = {app(1, rule({{0, 1440, Weekdays::everyDay}}))};
    make(state);
    enforcer->tick();
    enforcer->tick();
    int saves = 0;
    enforcer->setOnChange([&] { ++saves; });
    const auto decodes = enforcer->stateDecodes();
    for (int n = 0; n < 3; ++n) {
        pass(60.25);  // a minute for the record to charge, with a fraction the store floors
        pass(1);      // and a pass that changes nothing
    }
    EXPECT_EQ(saves, 3);
    EXPECT_EQ(enforcer->stateDecodes(), decodes);
}

}  // namespace enforcereventstest
}  // namespace
}  // namespace kestrova::app::testing

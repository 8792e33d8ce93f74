// The pass with the real quitting step and the shield of refused connections in place
// of the fakes: what a spent budget and a refused connection lead to.
#include <QCoreApplication>

#include "../QtApplication.h"
#include "EnforcerFixture.h"
#include "app/catalogue/AppInfo.h"
#include "app/enforcer/AppQuitter.h"
#include "app/enforcer/FilteredShield.h"
#include "platform/memory/MemoryAppCatalogue.h"

namespace kestrova::app::testing {
namespace {
namespace enforcerwithstepstest {

// Keeps the cards in the order shown; hiding removes none, so a test can still count them
// afterwards.
class RecordingShield final : public Shield {
public:
    void show(const ShieldCardContent& card) override { cards.push_back(card); }
    void hide() override {}
    std::vector<ShieldCardContent> cards;
};

class EnforcerWithStepsTest : public EnforcerTest {
protected:
    RecordingShield shield;
    ShieldGate gate;
    MemoryAppCatalogue catalogue;
    AppInfo info{catalogue};
    // Declared last because it refers to the shield, gate and info above, and to the workspace,
    // store and clock of the base fixture.
    AppQuitter quitter{workspace, store, clock, shield, gate, info};
};

TEST_F(EnforcerWithStepsTest, SpentBudgetAsksTheApplicationToQuitInTheSamePass) {
    // Has to come before make, which binds the step to the enforcer.
    appsStep = &quitter;
    SharedState state;
    state.config.targets = {app(1, rule({{0, 1440, Weekdays::everyDay}}, 5))};
    // 299 s is one second short of the 5-minute budget of 300 s. The ledger names the clock's day
    // and is saved before make, so the enforcer starts from it.
    UsageLedger{"2026-12-14", {{uuid(1), 299}}}.save(defaults);
    make(state);
    // The variable hides the function of the same name, hence the qualified call.
    RunningApplication running = testing::running("app1", 42);
    running.launchUptime = clock.uptime() - 3600;
    workspace.setRunning({running});
    // The application in front carries the default process id 100, but the request below names 42,
    // the one in the running list.
    front("app1");
    enforcer->tick();
    EXPECT_TRUE(workspace.requests().empty());

    // This second fills the budget, and the quit request and the card follow in the same pass.
    pass(1);
    EXPECT_EQ(workspace.requests(),
              (std::vector<MemoryWorkspace::Request>{{MemoryWorkspace::Request::Kind::quit, 42}}));
    ASSERT_EQ(shield.cards.size(), 1U);
    EXPECT_EQ(shield.cards[0].name, "App 1");
}

TEST_F(EnforcerWithStepsTest, RefusedConnectionReachesTheShieldThroughTheEnforcer) {
    ensureApplication();
    SharedState state;
    // The window ended at 00:15, so the site is closed at 10:00.
    state.config.targets = {site(1, "news.example", rule({{0, 15, Weekdays::everyDay}}))};
    make(state);
    FilteredShield filtered(
        store, clock, gate, shield, browser, [](const std::string&) { return std::nullopt; },
        [this]() -> const Decision& { return enforcer->lastDecision(); },
        [this] { return enforcer->now(); });
    enforcer->setOnFiltered(
        [&](const std::string& host, const std::string& app) { filtered.noteFiltered(host, app); });
    enforcer->start();
    enforcer->tick();
    // Plays the filter's report: it travels from the kept handler through the enforcer to
    // noteFiltered. The reporting application is not in the fake's browser map, so a card is
    // shown.
    filter.onBlocked("news.example", "org.example.Mail");
    ASSERT_EQ(shield.cards.size(), 1U);
    EXPECT_EQ(shield.cards[0].name, "news.example");
    // The enforcer's callback refers to the local filtered, so the enforcer has to go first; as a
    // fixture member it would otherwise outlive it.
    enforcer.reset();
}

}  // namespace enforcerwithstepstest
}  // namespace
}  // namespace kestrova::app::testing

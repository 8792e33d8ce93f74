/*
 * Checks what the settings do when they are changed: which keys are written, how a login item
 * behaves when the service manager refuses, when the web filter is offered, and what the
 * diagnostics report. Tests set the fixture's defaults, loginItems and filterStatus as inputs,
 * call the model and compare its getters with the store and the log. begin() gives them a model
 * whose start-up work is over and whose log is empty. Changes to login items finish later, so
 * settle() has to run before their results are read.
 */
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "app/filtercontrol/WebFilter.h"
#include "core/policy/NotificationPreferences.h"

namespace kestrova::app::testing {
namespace {
namespace settingstest {

// The alert names the cause the log names.
constexpr const char* watchdogFailed = "Could not change the watchdog: no service manager";

class SettingsTest : public ModelTest {
protected:
    // The order matters: settle() has to come before clearLog(), or work started by make() could
    // still write lines into a log that was meant to be empty.
    void begin(const SharedState& state = SharedState()) {
        make(state);
        settle();
        clearLog();
    }
};

TEST_F(SettingsTest, HalvesWriteTheirKeys) {
    begin();
    model->chooseStart(Half::rules, false);  // the current values: both keys all the same
    EXPECT_EQ(defaults.string(AppModel::startHalfKey), "rules");
    EXPECT_EQ(defaults.boolean(AppModel::bothHalvesKey), false);

    // chooseStart() has just stored the key, so it is removed to make a further write visible. The
    // setter compares with the model's current half, not with the store, and so leaves the key
    // absent.
    defaults.remove(AppModel::startHalfKey);
    model->setStartHalf(Half::rules);
    EXPECT_FALSE(defaults.value(AppModel::startHalfKey)) << "the current half writes nothing";
    model->setStartHalf(Half::anchor);
    EXPECT_EQ(defaults.string(AppModel::startHalfKey), "anchor");
    EXPECT_EQ(model->startHalf(), Half::anchor);

    // The same rule with the other first value: additions go to the anchor already, so only the
    // change to rules is written.
    model->setAnchorHalfAdds(Half::anchor);
    EXPECT_FALSE(defaults.value(AppModel::anchorHalfAddsKey));
    model->setAnchorHalfAdds(Half::rules);
    EXPECT_EQ(defaults.string(AppModel::anchorHalfAddsKey), "rules");
    EXPECT_EQ(model->anchorHalfAdds(), Half::rules);
}

TEST_F(SettingsTest, FinishingOnboardingSwitchesBothServicesOn) {
    begin();
    model->finishOnboarding();
    // Both registrations finish here; until then the two switches cannot be relied on to show the
    // result.
    settle();
    EXPECT_EQ(defaults.boolean(AppModel::onboardedKey), true);
    EXPECT_TRUE(model->isOnboarded());
    EXPECT_TRUE(model->launchesAtLogin());
    EXPECT_TRUE(model->watchdogIsOn());
    EXPECT_EQ(model->lastError(), std::nullopt);
}

TEST_F(SettingsTest, WhenBothServicesFailTheWatchdogsSentenceStays) {
    begin();
    // Both items fail with the same cause, so only the start of each sentence tells which service
    // an error belongs to.
    loginItems.failRegister(LoginItem::mainApp, "no service manager");
    loginItems.failRegister(LoginItem::watchdog, "no service manager");

    model->finishOnboarding();
    settle();

    EXPECT_TRUE(model->isOnboarded()) << "onboarding counts as finished all the same";
    EXPECT_FALSE(model->launchesAtLogin());
    EXPECT_FALSE(model->watchdogIsOn());
    // There is room for one error, and the later failure replaces the earlier one. The log below
    // keeps both, autostart first.
    EXPECT_EQ(model->lastError(), watchdogFailed);
    const auto lines = messages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "autostart: no service manager");
    EXPECT_TRUE(lines[1].starts_with("watchdog")) << lines[1];
}

TEST_F(SettingsTest, ALoginItemThatCannotChangeSpringsBack) {
    // Set before begin(), so that the model picks the status up while it settles and the switch
    // starts out on.
    loginItems.setStatus(LoginItem::mainApp, LoginItemStatus::enabled);
    begin();
    ASSERT_TRUE(model->launchesAtLogin());
    loginItems.failUnregister(LoginItem::mainApp, "denied");

    model->setLaunchAtLogin(false);
    settle();

    // The switch shows what the service manager reports and not what was asked for. Unregistering
    // failed, so the item is still enabled and the switch is on.
    EXPECT_TRUE(model->launchesAtLogin());
    EXPECT_EQ(model->lastError(), "Could not change starting at login: denied");
    EXPECT_EQ(messages(), std::vector<std::string>{"autostart: denied"});

    // The failure was arranged for the main app only, so the watchdog can still be changed after
    // it.
    model->setWatchdog(true);
    settle();
    EXPECT_TRUE(model->watchdogIsOn());
}

TEST_F(SettingsTest, TheWebFilterIsOfferedOnceUnderItsConditions) {
    struct Case {
        const char* name;
        bool offered;
        bool onboarded;
        bool wanted;
        WebFilterStatus::Kind filter;
        bool anchorHost;
        bool expected;
    };
    using Kind = WebFilterStatus::Kind;
    // The first row meets every condition and each later one changes a single input, so a failing
    // row names its cause. Five of the changes withdraw the offer. "filter off" does not: a filter
    // that is there but does not run is offered just as a missing one is.
    const std::vector<Case> cases = {
        {"all hold", false, true, false, Kind::notInstalled, true, true},
        {"offered", true, true, false, Kind::notInstalled, true, false},
        {"not onboarded", false, false, false, Kind::notInstalled, true, false},
        {"wanted", false, true, true, Kind::notInstalled, true, false},
        {"filter on", false, true, false, Kind::on, true, false},
        {"filter off", false, true, false, Kind::filterOff, true, true},
        {"no host", false, true, false, Kind::notInstalled, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three keys are written for each row, so a value from the row before cannot carry
        // over.
        defaults.set(AppModel::filterOfferedKey, c.offered);
        defaults.set(AppModel::onboardedKey, c.onboarded);
        defaults.set(WebFilter::wantedKey, c.wanted);
        filterStatus = WebFilterStatus::of(c.filter);
        SharedState state;
        state.config.targets = {app(1)};
        // The host has to be among the anchor's kinds. The app target above is present in every
        // row and does not replace it.
        if (c.anchorHost) {
            state.config.anchor.kinds = {TargetKind::host("video.example")};
        }
        begin(state);
        EXPECT_EQ(model->shouldOfferWebFilter(), c.expected);
    }

    // Sets the model's flag and the stored one in one call. The stored flag is what a later model
    // reads, as in the "offered" row above.
    model->noteWebFilterOffered();
    EXPECT_TRUE(model->hasOfferedWebFilter());
    EXPECT_EQ(defaults.boolean(AppModel::filterOfferedKey), true);
    EXPECT_FALSE(model->shouldOfferWebFilter());
}

// What is stored is the set of muted kinds, so switching a notification off adds it to the set. A
// kind starts out on, and setting a switch to the state it already has logs nothing.
TEST_F(SettingsTest, NotificationSwitches) {
    begin();

    model->setNotification(NotificationKind::budgetWarning, true);  // already on
    EXPECT_TRUE(messages().empty());
    model->setNotification(NotificationKind::budgetWarning, false);
    model->setNotification(NotificationKind::budgetWarning, false);  // already off
    model->setNotification(NotificationKind::weeklyDigest, false);

    EXPECT_EQ(model->mutedNotifications(), (NotificationKindSet{NotificationKind::budgetWarning,
                                                                NotificationKind::weeklyDigest}));
    // Read straight from the store, to show that the model's set and the saved one agree.
    EXPECT_EQ(NotificationPreferences::muted(defaults), model->mutedNotifications());
    EXPECT_EQ(messages(), (std::vector<std::string>{"notification budgetWarning off",
                                                    "notification weeklyDigest off"}));
}

// The expected reading is filled in by hand and passed through the same macSummary(). What is
// tested is therefore how the model's values are mapped to a reading, not the wording of the
// summary.
TEST_F(SettingsTest, DiagnosticsReadTheFilterTheBrowsersAndTheNotifications) {
    begin();
    filterStatus = WebFilterStatus::of(WebFilterStatus::Kind::awaitingApproval);
    Diagnostics::MacReading reading;
    reading.filter = Diagnostics::FilterState::waiting;
    reading.notificationsAllowed = false;
    model->setNotificationsGranted(std::nullopt);  // not read yet: not allowed
    EXPECT_EQ(model->diagnostics(), Diagnostics::macSummary(reading));

    model->setNotificationsGranted(true);
    // Only the denied browser is reported, by its display name and not its id.
    model->setBrowserAccess({{"firefox", "Firefox", BrowserAccess::Status::allowed},
                             {"chromium", "Chromium", BrowserAccess::Status::denied}});
    // A filter that failed is reported as off; the text of the failure does not enter the reading.
    filterStatus = WebFilterStatus::failed("broken");
    reading.filter = Diagnostics::FilterState::off;
    reading.notificationsAllowed = true;
    reading.unreadable = "Chromium";
    EXPECT_EQ(model->diagnostics(), Diagnostics::macSummary(reading));
}

// The summary says what the web card says: a filter this copy cannot have is not installed,
// never "switched off"; a filter the system has and does not run is.
TEST_F(SettingsTest, DiagnosticsSayOfTheFilterWhatTheCardSays) {
    begin();
    // Granted first, so that the filter is the only thing left for the summary to report.
    model->setNotificationsGranted(true);
    using Kind = WebFilterStatus::Kind;
    const std::pair<WebFilterStatus, const char*> cases[] = {
        {WebFilterStatus::of(Kind::notInApplications), "The web filter is not installed"},
        {WebFilterStatus::of(Kind::unavailable), "The web filter is not installed"},
        {WebFilterStatus::of(Kind::notInstalled), "The web filter is not installed"},
        {WebFilterStatus::of(Kind::disabledInSettings), "The web filter is switched off"},
        {WebFilterStatus::of(Kind::filterOff), "The web filter is switched off"},
    };
    for (const auto& [status, summary] : cases) {
        filterStatus = status;
        EXPECT_EQ(model->diagnostics().summary, summary) << status.label();
    }
}

TEST_F(SettingsTest, DiagnosticsCountABrowserWhoseAddOnNeverConnectedAsUnreadable) {
    begin();
    model->setNotificationsGranted(true);
    // With the filter on and notifications granted, the browsers alone decide the result.
    filterStatus = WebFilterStatus::of(WebFilterStatus::Kind::on);
    // notAsked counts as unreadable, while notRunning does not, so Chromium is named and Firefox
    // is left out. Below, Chromium is notRunning as well and the level is good.
    model->setBrowserAccess({{"firefox", "Firefox", BrowserAccess::Status::notRunning},
                             {"chromium", "Chromium", BrowserAccess::Status::notAsked}});
    EXPECT_EQ(model->diagnostics().summary, "Kestrova cannot read Chromium");

    model->setBrowserAccess({{"firefox", "Firefox", BrowserAccess::Status::allowed},
                             {"chromium", "Chromium", BrowserAccess::Status::notRunning}});
    EXPECT_EQ(model->diagnostics().level, Diagnostics::Level::good);
}

}  // namespace settingstest
}  // namespace
}  // namespace kestrova::app::testing

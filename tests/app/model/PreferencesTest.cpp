/*
 * Checks how the model reads its stored preferences when it is built, and which later writes reach
 * the store and the observers. Tests that need stored values or service states put them in place
 * before makeOnly() builds the model, then ask its getters. Login item states take one step more:
 * they arrive while settle() runs, after the constructor has returned. QSignalSpy objects count
 * notifications, so a setter that is given an equal value can be seen to stay silent.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ModelFixture.h"

namespace kestrova::app::testing {
namespace {
namespace preferencestest {

using PreferencesTest = ModelTest;

// With nothing stored, each getter falls back to its own first value. The two halves differ: rules
// to start with, anchor for additions. The notification permission is nullopt, not false, because
// it has not been read yet.
TEST_F(PreferencesTest, AnEmptySuiteGivesTheFirstValues) {
    makeOnly();
    EXPECT_FALSE(model->isOnboarded());
    EXPECT_EQ(model->startHalf(), Half::rules);
    EXPECT_FALSE(model->wantsBothHalves());
    EXPECT_EQ(model->anchorHalfAdds(), Half::anchor);
    EXPECT_TRUE(model->finishedGuides().empty());
    EXPECT_FALSE(model->hasOfferedWebFilter());
    EXPECT_EQ(model->notificationsGranted(), std::nullopt);
    EXPECT_EQ(model->lastError(), std::nullopt);
    EXPECT_EQ(model->state(), SharedState());
    EXPECT_FALSE(model->isEnrolled());
    EXPECT_TRUE(model->cloudAvailable());
    EXPECT_TRUE(enforcer.calls.empty()) << "the constructor starts nothing";
    EXPECT_TRUE(messages().empty()) << "and logs nothing";
}

// Text is matched exactly and the stored type has to fit; a value that does not fit falls back and
// is not converted. So "Anchor" reads as rules, the text "true" does not count as onboarded, and
// of {"rules", "Rules", "help"} only the first survives.
TEST_F(PreferencesTest, StoredValuesReadByTheirEdgeCases) {
    struct Case {
        std::string name;
        std::string_view key;
        DefaultsValue stored;
        // A predicate, not an expected value, because the cases ask getters of different types: a
        // Half, a bool and a HalfSet.
        std::function<bool(const AppModel&)> holds;
    };
    const std::vector<Case> cases{
        {"start half anchor", AppModel::startHalfKey, std::string("anchor"),
         [](const AppModel& m) { return m.startHalf() == Half::anchor; }},
        {"start half in another letter case reads as rules", AppModel::startHalfKey,
         std::string("Anchor"), [](const AppModel& m) { return m.startHalf() == Half::rules; }},
        {"adds to rules", AppModel::anchorHalfAddsKey, std::string("rules"),
         [](const AppModel& m) { return m.anchorHalfAdds() == Half::rules; }},
        {"an empty text adds to the anchor", AppModel::anchorHalfAddsKey, std::string(),
         [](const AppModel& m) { return m.anchorHalfAdds() == Half::anchor; }},
        {"onboarded", AppModel::onboardedKey, true,
         [](const AppModel& m) { return m.isOnboarded(); }},
        {"onboarded stored as text reads as false", AppModel::onboardedKey, std::string("true"),
         [](const AppModel& m) { return !m.isOnboarded(); }},
        {"both halves", AppModel::bothHalvesKey, true,
         [](const AppModel& m) { return m.wantsBothHalves(); }},
        {"filter offered", AppModel::filterOfferedKey, true,
         [](const AppModel& m) { return m.hasOfferedWebFilter(); }},
        {"guides drop what is no half", AppModel::finishedGuidesKey,
         std::vector<std::string>{"rules", "Rules", "help"},
         [](const AppModel& m) { return m.finishedGuides() == HalfSet{Half::rules}; }},
        {"a single text is no list of guides", AppModel::finishedGuidesKey, std::string("rules"),
         [](const AppModel& m) { return m.finishedGuides().empty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value has to be in the store before makeOnly(). It is removed again after the check,
        // so a case cannot inherit the key of the one before it.
        defaults.set(c.key, c.stored);
        makeOnly();
        EXPECT_TRUE(c.holds(*model));
        defaults.remove(c.key);
    }
}

// Both getters must know of the missing account straight from construction, with no settle() or
// tick() in between.
TEST_F(PreferencesTest, WithoutACloudAccountTheLinkSaysSoToo) {
    cloud.setAvailable(false);
    makeOnly();
    EXPECT_FALSE(model->cloudAvailable());
    EXPECT_FALSE(model->link().cloudAvailable);
}

TEST_F(PreferencesTest, LoginItemsArriveFromTheServiceManager) {
    loginItems.setStatus(LoginItem::mainApp, LoginItemStatus::enabled);
    loginItems.setStatus(LoginItem::watchdog, LoginItemStatus::requiresApproval);
    makeOnly();
    // Attached after construction and before settle(), so a count of 1 shows that the status is
    // delivered later, and in a single notification.
    QSignalSpy spy(model.get(), &AppModel::launchesAtLoginChanged);
    settle();
    EXPECT_TRUE(model->launchesAtLogin());
    EXPECT_FALSE(model->watchdogIsOn()) << "only enabled counts";
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(PreferencesTest, FieldsNotifyOnlyOnARealChange) {
    makeOnly();
    QSignalSpy access(model.get(), &AppModel::browserAccessChanged);
    QSignalSpy granted(model.get(), &AppModel::notificationsGrantedChanged);
    QSignalSpy error(model.get(), &AppModel::lastErrorChanged);

    // The list starts out empty, so setting an empty one is no change.
    model->setBrowserAccess({});
    EXPECT_EQ(access.count(), 0);
    const BrowserAccess firefox{"org.mozilla.firefox", "Firefox", BrowserAccess::Status::allowed};
    model->setBrowserAccess({firefox});
    model->setBrowserAccess({firefox});
    EXPECT_EQ(access.count(), 1);

    model->setNotificationsGranted(false);
    EXPECT_EQ(granted.count(), 1) << "none to false is a change";
    model->setNotificationsGranted(false);
    EXPECT_EQ(granted.count(), 1);

    // The error is nullopt already, so the first call is silent. The second notifies, and the
    // third carries the same characters and compares equal, which leaves the count at 1.
    model->setLastError(std::nullopt);
    model->setLastError("It failed");
    model->setLastError(std::string("It failed"));
    EXPECT_EQ(error.count(), 1);
}

TEST_F(PreferencesTest, GuidesAreStoredSortedAndFinishedOnce) {
    makeOnly();
    QSignalSpy spy(model.get(), &AppModel::finishedGuidesChanged);
    model->finishGuide(Half::rules);
    // Finishing a half a second time is no change, hence 2 signals for 3 calls. "anchor" is
    // finished last but stored first, so the stored order does not depend on the order of the
    // calls.
    model->finishGuide(Half::rules);
    model->finishGuide(Half::anchor);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(defaults.stringList(AppModel::finishedGuidesKey),
              (std::vector<std::string>{"anchor", "rules"}));
    // Writing an empty set clears the stored list and the model's own set in the same call.
    model->write(HalfSet{});
    EXPECT_EQ(defaults.stringList(AppModel::finishedGuidesKey), std::vector<std::string>{});
    EXPECT_TRUE(model->finishedGuides().empty());
}

}  // namespace preferencestest
}  // namespace
}  // namespace kestrova::app::testing

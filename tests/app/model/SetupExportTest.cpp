// Start-up's watchdog registration read back, and the setup file the settings sheet saves.
#include <gtest/gtest.h>

#include <variant>

#include "ModelFixture.h"
#include "core/setup/ConfigImport.h"

namespace kestrova::app::testing {
namespace {
namespace setupexporttest {

class SetupExportTest : public ModelTest {};

TEST_F(SetupExportTest, StartUpsWatchdogRegistrationIsReadBackIntoTheSwitch) {
    // Has to be stored before the model is built: start() registers the watchdog only when
    // onboarding is done.
    defaults.set(AppModel::onboardedKey, true);
    make(SharedState{});
    settle();
    // Off at this point, so the registration found below can only have come from start().
    ASSERT_FALSE(model->watchdogIsOn());
    model->start();
    settle();
    ASSERT_EQ(loginItems.status(LoginItem::watchdog), LoginItemStatus::enabled);
    // The line above asks the service manager and this one the model, which must have read the
    // status again after registering.
    EXPECT_TRUE(model->watchdogIsOn());
}

TEST_F(SetupExportTest, RefreshingTheLoginItemsFollowsChangesMadeOutside) {
    make(SharedState{});
    settle();
    // The model has read the old states by now, so these changes stay unseen until
    // refreshLoginItems() asks again.
    loginItems.setStatus(LoginItem::mainApp, LoginItemStatus::enabled);
    loginItems.setStatus(LoginItem::watchdog, LoginItemStatus::enabled);
    model->refreshLoginItems();
    settle();
    EXPECT_TRUE(model->launchesAtLogin());
    EXPECT_TRUE(model->watchdogIsOn());
}

TEST_F(SetupExportTest, TheFileCarriesTheStoredConfigurationAndItsDayInTheName) {
    SharedState first;
    first.config.targets = {app(1, rule(60))};
    make(first);
    // Another process saves after the model read the store: the file takes what is saved.
    SharedState later = first;
    later.config.targets.push_back(app(2, rule(30), Utility::idle));
    later.config.loosenDelayHours = 36;
    store.save(later);

    // The result is a variant, and get_if gives a null pointer when it holds something other than
    // a file.
    const auto made = model->exportSetup();
    const auto* file = std::get_if<AppModel::SetupFile>(&made);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->name, "Kestrova Setup 2026-12-14");
    const ConfigExport read = ConfigImport::read(file->data);
    // Both the 36 hours and the second target exist only in the later save, so the export must
    // have loaded the store and not used the model's copy.
    EXPECT_EQ(read.loosenDelayHours, 36);
    ASSERT_EQ(read.targets.size(), 2U);
    EXPECT_EQ(read.targets[1].utility, ExportedTarget::Tier::idle);
    EXPECT_TRUE(messages().empty());  // nothing is logged until the file is written
}

TEST_F(SetupExportTest, TheWriteIsLoggedAsItWent) {
    make(SharedState{});
    struct Case {
        // Without a value the write succeeded; otherwise this is the reason, which is logged word
        // for word.
        std::optional<std::string> failure;
        const char* line;
    };
    const Case cases[] = {
        {std::nullopt, "exported setup"},
        {std::string("No space left on device"), "export failed: No space left on device"},
    };
    for (const Case& c : cases) {
        clearLog();
        model->noteSetupSaved(c.failure);
        EXPECT_EQ(messages(), std::vector<std::string>{c.line});
    }
}

}  // namespace setupexporttest
}  // namespace
}  // namespace kestrova::app::testing

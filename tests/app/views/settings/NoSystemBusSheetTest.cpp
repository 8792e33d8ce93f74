// The settings sheet over the real filter backend on a machine with no system bus: the web
// card says what was found, not a failure, until the user has tried to install.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "../../model/ModelFixture.h"
#include "app/filtercontrol/WebFilter.h"
#include "app/views/settings/SettingsCards.h"
#include "app/views/settings/SettingsControls.h"
#include "app/views/settings/SettingsSheet.h"
#include "app/views/webfilter/FilterDirections.h"
#include "platform/memory/MemoryFilterLink.h"
#include "platform/qt/SystemdFilterManager.h"
#include "ui/CardAction.h"

namespace kestrova::app {
namespace {
namespace nosystembussheettest {

class NoSystemBusSheetTest : public testing::ModelTest {
protected:
    ~NoSystemBusSheetTest() override {
        sheet.reset();
        model.reset();  // before the filter control it was given
    }

    std::filesystem::path daemon() {
        const std::filesystem::path script = folder.filePath("kestrova-filter").toStdString();
        std::ofstream(script) << "#!/bin/sh\necho 1.2\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script;
    }

    SystemdFilterOptions options() {
        SystemdFilterOptions made;
        made.daemon.executable = daemon();
        // This test program stands at the installed place, so a refresh asks the system.
        made.installedApplication = std::filesystem::canonical("/proc/self/exe");
        return made;
    }

    // Turns the main loop until the filter's status is no longer `kind`.
    bool leaves(const WebFilter& filter, WebFilterStatus::Kind kind) {
        return QTest::qWaitFor([&] { return filter.status().kind != kind; }, 20000);
    }

    QString row() const { return cards().filterRow()->value()->text(); }
    bool shown(QWidget* widget) const { return widget->isVisibleTo(sheet.get()); }
    SettingsCards& cards() const { return *sheet->cards(); }

    QTemporaryDir folder;
    std::unique_ptr<SettingsSheet> sheet;
};

TEST_F(NoSystemBusSheetTest, TheWebCardSaysNotAvailableAndFailedOnlyAfterATry) {
    SystemdFilterManager manager(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kestrova-bus"),
                                      QStringLiteral("kestrova-no-system-bus")),
        options());
    MemoryFilterLink filterLink;
    WebFilter filter{manager, filterLink, store, clock};
    store.save(SharedState{});
    AppModelHooks hooks{[] { return true; }, [] {}, [] { return std::vector<BrowserAccess>{}; }};
    hooks.webFilterStatus = [&] { return filter.status(); };
    hooks.webFilter = &filter;
    model = std::make_unique<AppModel>(
        AppModelPorts{store, clock, *cloudDevice, notifications, loginItems, watchdog, link,
                      enforcer, catalog, appInfo, files},
        std::move(hooks));
    model->setNotificationsGranted(true);  // so the summary's first word is the filter's
    settle();

    // Opening the sheet asks the system, which is not there to answer.
    sheet = std::make_unique<SettingsSheet>(*model, nullptr);
    sheet->show();
    ASSERT_TRUE(leaves(filter, WebFilterStatus::Kind::notInstalled));
    ASSERT_EQ(filter.status().kind, WebFilterStatus::Kind::unavailable);
    EXPECT_EQ(row(), QStringLiteral("Not available here"));
    // Nothing to install here, nothing to remove.
    EXPECT_FALSE(shown(cards().installAction()));
    EXPECT_FALSE(shown(cards().removeAction()));
    ASSERT_TRUE(shown(cards().filterDirections()));
    EXPECT_EQ(cards().filterDirections()->lead()->text().toStdString(),
              WebFilterTexts::noServiceManager);
    // The diagnostics row says what the card says: nothing is installed, nothing switched off.
    EXPECT_EQ(cards().diagnosticsRow()->summary().summary, "The web filter is not installed");

    // Tried all the same (a command, a stale button): now it failed, and the card says where
    // the report is without sending the user where they already are.
    filter.install();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return filter.status().kind == WebFilterStatus::Kind::failed; }, 20000));
    EXPECT_EQ(row(), QStringLiteral("Failed"));
    ASSERT_TRUE(shown(cards().filterDirections()));
    const auto caution = cards().filterDirections()->steps().guidance().caution;
    ASSERT_TRUE(caution);
    EXPECT_NE(caution->find("Copy diagnostics above"), std::string::npos) << *caution;
    EXPECT_EQ(caution->find("Settings > Web"), std::string::npos) << *caution;
}

}  // namespace nosystembussheettest
}  // namespace
}  // namespace kestrova::app

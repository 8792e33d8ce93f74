// The settings sheet over the real filter backend with no system bus: the sheet appears at
// once, and the main thread keeps turning while a daemon that says its version only when
// the test lets it is asked; the web card says what was found, not a failure, until an
// install is tried.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
namespace slowdaemonsheettest {

class SlowDaemonSheetTest : public testing::ModelTest {
protected:
    ~SlowDaemonSheetTest() override { sheet.reset(); }

    // The daemon: notes that it was asked, and says its version at once or, `held`, only
    // once the test writes a line to its release pipe.
    std::filesystem::path daemon(bool held) {
        const std::filesystem::path script = folder.filePath("kestrova-filter").toStdString();
        std::ofstream(script) << "#!/bin/sh\ntouch '" << started() << "'\n"
                              << (held ? "read go < '" + release() + "'\n" : "") << "echo 1.2\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        if (held) {
            EXPECT_EQ(::mkfifo(release().c_str(), 0600), 0);
        }
        return script;
    }
    std::string started() const { return folder.filePath("started").toStdString(); }
    std::string release() const { return folder.filePath("release").toStdString(); }

    // The backend with no system bus, over the daemon.
    std::unique_ptr<SystemdFilterManager> backend(bool held) {
        SystemdFilterOptions options;
        options.daemon.executable = daemon(held);
        // This test program stands at the installed place, so a refresh asks the system.
        options.installedApplication = std::filesystem::canonical("/proc/self/exe");
        // systemd's part of each question fails at once.
        return std::make_unique<SystemdFilterManager>(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kestrova-bus"),
                                          QStringLiteral("kestrova-no-system-bus")),
            options);
    }

    // The model over `filter`, as the program builds it.
    void modelOver(WebFilter& filter) {
        store.save(SharedState{});
        AppModelHooks hooks{[] { return true; }, [] {}, [] { return std::vector<BrowserAccess>{}; }};
        hooks.webFilterStatus = [&filter] { return filter.status(); };
        hooks.webFilter = &filter;
        model = std::make_unique<AppModel>(
            AppModelPorts{store, clock, *cloudDevice, notifications, loginItems, watchdog, link,
                          enforcer, catalog, appInfo, files},
            std::move(hooks));
        settle();
    }

    QString row() const { return sheet->cards()->filterRow()->value()->text(); }
    bool shown(QWidget* widget) const { return widget->isVisibleTo(sheet.get()); }

    QTemporaryDir folder;
    std::unique_ptr<SettingsSheet> sheet;
};

TEST_F(SlowDaemonSheetTest, TheSheetAppearsAtOnceAndTheWindowNeverWaitsForTheDaemon) {
    const auto manager = backend(true);
    MemoryFilterLink filterLink;
    WebFilter filter{*manager, filterLink, store, clock};
    modelOver(filter);

    // Showing is what asks the daemon (the sheet's refresh); the daemon cannot answer yet.
    sheet = std::make_unique<SettingsSheet>(*model, nullptr);
    sheet->show();
    EXPECT_TRUE(sheet->isVisible());

    // Only this (main) thread lets the daemon answer, and the question gives it 2 s: an
    // answer that arrives means the main thread kept turning while the daemon was asked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(started()); }, 60000))
        << "the daemon was never asked";
    const int letGo = ::open(release().c_str(), O_RDWR | O_CLOEXEC);  // never waits for a reader
    ASSERT_GE(letGo, 0);
    ASSERT_EQ(::write(letGo, "go\n", 3), 3);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return filter.status().kind != WebFilterStatus::Kind::notInstalled; }, 60000));
    ::close(letGo);
    EXPECT_EQ(manager->bundledVersion(), std::optional<std::string>("1.2"))
        << "the daemon's answer was not awaited off the main thread";
    // No system bus: nobody to ask, which is no failure.
    EXPECT_EQ(filter.status().kind, WebFilterStatus::Kind::unavailable);
    sheet.reset();
    model.reset();  // before the filter control it was given
}

TEST_F(SlowDaemonSheetTest, TheWebCardSaysNotAvailableAndFailedOnlyAfterATry) {
    const auto manager = backend(false);
    MemoryFilterLink filterLink;
    WebFilter filter{*manager, filterLink, store, clock};
    modelOver(filter);
    model->setNotificationsGranted(true);  // so the summary's first word is the filter's

    // Opening the sheet asks the system, which is not there to answer.
    sheet = std::make_unique<SettingsSheet>(*model, nullptr);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return filter.status().kind != WebFilterStatus::Kind::notInstalled; }, 20000));
    ASSERT_EQ(filter.status().kind, WebFilterStatus::Kind::unavailable);
    SettingsCards& cards = *sheet->cards();
    EXPECT_EQ(row(), QStringLiteral("Not available here"));
    // Nothing to install here, nothing to remove.
    EXPECT_FALSE(shown(cards.installAction()));
    EXPECT_FALSE(shown(cards.removeAction()));
    ASSERT_TRUE(shown(cards.filterDirections()));
    EXPECT_EQ(cards.filterDirections()->lead()->text().toStdString(),
              WebFilterTexts::noServiceManager);
    // The diagnostics row says what the card says: nothing is installed, nothing switched off.
    EXPECT_EQ(cards.diagnosticsRow()->summary().summary, "The web filter is not installed");

    // Tried all the same (a command, a stale button): now it failed, and the card says where
    // the report is without sending the user where they already are.
    filter.install();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return filter.status().kind == WebFilterStatus::Kind::failed; }, 20000));
    EXPECT_EQ(row(), QStringLiteral("Failed"));
    ASSERT_TRUE(shown(cards.filterDirections()));
    const auto caution = cards.filterDirections()->steps().guidance().caution;
    ASSERT_TRUE(caution);
    EXPECT_NE(caution->find("Copy diagnostics above"), std::string::npos) << *caution;
    EXPECT_EQ(caution->find("Settings > Web"), std::string::npos) << *caution;
    sheet.reset();
    model.reset();  // before the filter control it was given
}

}  // namespace slowdaemonsheettest
}  // namespace
}  // namespace kestrova::app

// The settings sheet over the real filter backend with no system bus: the sheet appears at
// once, and the main thread keeps turning while a daemon that takes 3 s to say its version
// is asked; the web card says what was found, not a failure, until an install is tried.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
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

    // The daemon: notes that it was asked, and answers after `seconds`.
    std::filesystem::path daemon(int seconds) {
        const std::filesystem::path script = folder.filePath("kestrova-filter").toStdString();
        std::ofstream(script) << "#!/bin/sh\ntouch '" << started() << "'\nsleep " << seconds
                              << "\necho 1.2\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script;
    }
    std::string started() const { return folder.filePath("started").toStdString(); }

    // The backend with no system bus, over a daemon answering after `seconds`.
    std::unique_ptr<SystemdFilterManager> backend(int seconds) {
        SystemdFilterOptions options;
        options.daemon.executable = daemon(seconds);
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
    const auto manager = backend(3);
    MemoryFilterLink filterLink;
    WebFilter filter{*manager, filterLink, store, clock};
    modelOver(filter);

    // A tick every 5 ms on the main thread: the longest gap between two is the longest the
    // window could not paint or take input.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });

    // Showing is what asks the daemon (the sheet's refresh); building the cards is not timed.
    sheet = std::make_unique<SettingsSheet>(*model, nullptr);
    QElapsedTimer opening;
    opening.start();
    sheet->show();
    QCoreApplication::processEvents();
    const qint64 shownAfter = opening.elapsed();
    EXPECT_TRUE(sheet->isVisible());
    // Under 100 ms on a quiet machine; the bound is loose for a busy sanitized run, and still
    // far below the 2 s an answer awaited on this thread would take.
    EXPECT_LT(shownAfter, 1000) << "the sheet took " << shownAfter << " ms to appear";

    sinceTick.start();
    ticks.start();
    // The sheet's refresh asks the daemon, off the main thread, and ends once the question
    // has run out (2 s).
    QElapsedTimer waiting;
    waiting.start();
    while (filter.status().kind == WebFilterStatus::Kind::notInstalled &&
           waiting.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ticks.stop();
    EXPECT_TRUE(std::filesystem::exists(started())) << "the daemon was never asked";
    EXPECT_GE(waiting.elapsed(), 1500) << "the refresh did not wait for the daemon at all";
    // No system bus: nobody to ask, which is no failure.
    EXPECT_EQ(filter.status().kind, WebFilterStatus::Kind::unavailable);
    // Asking on the main thread would stop it for the question's whole 2 s bound; a busy
    // machine may hold it for a few scheduling slices.
    EXPECT_LT(longestGap, 1000) << "the main thread stood still for " << longestGap << " ms";
    sheet.reset();
    model.reset();  // before the filter control it was given
}

TEST_F(SlowDaemonSheetTest, TheWebCardSaysNotAvailableAndFailedOnlyAfterATry) {
    const auto manager = backend(0);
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

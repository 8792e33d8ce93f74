// The settings sheet over the real filter backend whose daemon takes 3 s to say its version:
// the sheet appears at once, and the main thread keeps turning while the daemon is asked.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "../../model/ModelFixture.h"
#include "app/filtercontrol/WebFilter.h"
#include "app/views/settings/SettingsSheet.h"
#include "platform/memory/MemoryFilterLink.h"
#include "platform/qt/SystemdFilterManager.h"

namespace kestrova::app {
namespace {
namespace slowdaemonsheettest {

class SlowDaemonSheetTest : public testing::ModelTest {
protected:
    ~SlowDaemonSheetTest() override { sheet.reset(); }

    // The daemon: notes that it was asked, and answers after 3 s.
    std::filesystem::path daemon() {
        const std::filesystem::path script = folder.filePath("kestrova-filter").toStdString();
        std::ofstream(script) << "#!/bin/sh\ntouch '" << started() << "'\nsleep 3\necho 1.2\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script;
    }
    std::string started() const { return folder.filePath("started").toStdString(); }

    QTemporaryDir folder;
    std::unique_ptr<SettingsSheet> sheet;
};

TEST_F(SlowDaemonSheetTest, TheSheetAppearsAtOnceAndTheWindowNeverWaitsForTheDaemon) {
    SystemdFilterOptions options;
    options.daemon.executable = daemon();
    // This test program stands at the installed place, so a refresh asks the system.
    options.installedApplication = std::filesystem::canonical("/proc/self/exe");
    // No system bus: systemd's part of each question fails at once; the daemon's is slow.
    SystemdFilterManager manager(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kestrova-bus"),
                                      QStringLiteral("kestrova-slow-daemon")),
        options);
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
    settle();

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

}  // namespace slowdaemonsheettest
}  // namespace
}  // namespace kestrova::app

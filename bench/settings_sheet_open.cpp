// How long the settings sheet takes to appear when the filter daemon takes 3 s to say
// its version: the time from show() until the sheet is on screen with its first events
// handled, over the real filter backend. The daemon is asked off the main thread, so
// the figure is the sheet's own; building the cards is not counted. Run it inside a
// desktop session (tests/desktop/session.sh) for X11's painting; without one it draws
// offscreen.
#include <benchmark/benchmark.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <optional>

#include "WidgetBench.h"
#include "app/filtercontrol/WebFilter.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/settings/SettingsSheet.h"
#include "platform/memory/MemoryFilterLink.h"
#include "platform/qt/SystemdFilterManager.h"

namespace {

using namespace kestrova;
using bench::runFor;

void SettingsSheetWithSlowDaemon(benchmark::State& run) {
    bench::startWidgets();

    QTemporaryDir folder;
    const std::filesystem::path daemon = folder.filePath("kestrova-filter").toStdString();
    const std::filesystem::path asked = folder.filePath("asked").toStdString();
    std::ofstream(daemon) << "#!/bin/sh\ntouch '" << asked.string() << "'\nsleep 3\necho 1.2\n";
    std::filesystem::permissions(daemon, std::filesystem::perms::owner_all);
    SystemdFilterOptions options;
    options.daemon.executable = daemon;
    // This program stands at the installed place, so every refresh asks the system.
    options.installedApplication = std::filesystem::canonical("/proc/self/exe");
    // No system bus: systemd's part of each question fails at once; the daemon's is slow.
    SystemdFilterManager manager(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kestrova-bus"),
                                      QStringLiteral("kestrova-bench-slow-daemon")),
        options);
    MemoryFilterLink filterLink;
    std::optional<app::WebFilter> filter;
    app::PreviewModel preview(
        app::PreviewModel::sample(), true,
        [&](app::AppModelHooks& hooks, SharedStore& store, ManualClock& clock) {
            filter.emplace(manager, filterLink, store, clock);
            hooks.webFilterStatus = [&] { return filter->status(); };
            hooks.webFilter = &*filter;
        });
    runFor(200);

    for (auto _ : run) {
        auto sheet = std::make_unique<app::SettingsSheet>(preview.model(), nullptr);
        QElapsedTimer opening;
        opening.start();
        sheet->show();
        QCoreApplication::processEvents();
        run.SetIterationTime(static_cast<double>(opening.nsecsElapsed()) / 1e9);
        runFor(50);
        sheet.reset();
    }
    // The last questions end within their bound before the backends go.
    runFor(3500);
    run.counters["daemon asked"] = std::filesystem::exists(asked) ? 1 : 0;
}

}  // namespace

BENCHMARK(SettingsSheetWithSlowDaemon)
    ->Iterations(20)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

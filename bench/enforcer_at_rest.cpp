// The application's enforcer at rest on the real backends: the SQLite suite, the
// machine's clocks, /proc and X11 for the running and front applications, the
// session's idle time, timerfd and inotify for clock and zone changes, a cloud folder.
// It runs its one-second timer and its event passes in a Qt event loop for
// KESTROVA_AT_REST_SECONDS (60 by default) and reports the process's CPU time as a
// share of one core. 200 targets of 4 windows each; the steps other features carry
// out are left out. Run it inside a desktop session (tests/desktop/session.sh) to
// include the front-application and idle queries. "ScriptedDesktop" puts a list of
// 30 applications in place of /proc and X11, which leaves the enforcer's own share.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "TwoHundredTargets.h"
#include "app/enforcer/Enforcer.h"
#include "platform/linux/HeapPolicy.h"
#include "platform/linux/AppIdentifier.h"
#include "platform/linux/FolderCloudKeyValueStore.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/LinuxSystemEvents.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/SessionIdleMonitor.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "platform/linux/SyslogSystemLog.h"
#include "platform/memory/MemoryNotificationCenter.h"
#include "platform/memory/MemoryWorkspace.h"

namespace {

using namespace kestrova;
using namespace kestrova::app;

struct CountingApps final : AppsStep {
    void enforceApps(const Decision&, const Config&, const RuntimeState&, Date) override {
        ++passes;
    }
    int passes = 0;
};
struct NoBrowser final : BrowserStep {
    std::optional<BrowserKind> kind(const std::string&) const override { return std::nullopt; }
    std::optional<std::string> frontAddress(const std::string&, BrowserKind) override {
        return std::nullopt;
    }
    void enforceBrowser(const Decision&, const Config&, const RuntimeState&, Date) override {}
};
struct NoFilter final : FilterStep {
    void setOnBlocked(BlockedHandler) override {}
    void start() override {}
    void sync(const TextSet& hosts, Date until) override {
        benchmark::DoNotOptimize(hosts);
        benchmark::DoNotOptimize(until);
    }
};

using bench::appId;

double processSeconds() {
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

std::unique_ptr<Workspace> realDesktop() {
    return std::make_unique<LinuxWorkspace>(AppIdentifier::fromSystem());
}

std::unique_ptr<Workspace> scriptedDesktop() {
    auto workspace = std::make_unique<MemoryWorkspace>();
    std::vector<RunningApplication> running;
    for (int n = 0; n < 30; ++n) {
        RunningApplication app;
        app.bundleIdentifier = n < 10 ? appId(n * 2) : "org.example.other" + std::to_string(n);
        app.processIdentifier = 1000 + n;
        app.regular = true;
        running.push_back(app);
    }
    workspace->setRunning(running);
    return workspace;
}

void measure(benchmark::State& run, std::unique_ptr<Workspace> (*desktop)()) {
    HeapPolicy::keepFreedMemory();  // as the application's main() does
    const char* asked = getenv("KESTROVA_AT_REST_SECONDS");
    const int seconds = asked ? std::max(1, atoi(asked)) : 60;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestrova-bench-XXXXXX").string();
    const std::filesystem::path folder = mkdtemp(pattern.data());

    int argc = 1;
    char name[] = "kestrova_bench_enforcer_at_rest";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    {
        SqliteDefaultsStore suite(folder / "suite.sqlite");
        LinuxSystemClock clock;
        SyslogSystemLog systemLog;
        SharedStore store(suite, clock, systemLog, SharedStore::applicationIdentifier());
        store.save(bench::twoHundredTargets());
        const std::unique_ptr<Workspace> desktopWorkspace = desktop();
        Workspace& workspace = *desktopWorkspace;
        SessionIdleMonitor idle;
        LinuxSystemEvents events;
        MemoryNotificationCenter notifications;  // nothing is posted at rest
        FolderCloudKeyValueStore cloud(folder / "cloud");
        LinkContext link{suite, cloud, [&](std::string_view line) { store.log(line); }};
        CountingApps apps;
        NoBrowser browser;
        NoFilter filter;
        Enforcer enforcer(EnforcerPorts{store, clock, workspace, idle, events, notifications, link},
                          apps, browser, filter);
        enforcer.start();
        for (auto _ : run) {
            const double before = processSeconds();
            QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
            QCoreApplication::exec();
            const double spent = processSeconds() - before;
            run.counters["cpu % of a core"] = spent / seconds * 100;
            run.counters["cpu ms per pass"] = apps.passes ? spent * 1000 / apps.passes : 0;
            run.counters["passes"] = apps.passes;
            run.counters["decodes"] = double(enforcer.stateDecodes());
        }
    }
    std::filesystem::remove_all(folder);
}

void AtRest(benchmark::State& state) {
    measure(state, realDesktop);
}

void AtRestScriptedDesktop(benchmark::State& state) {
    measure(state, scriptedDesktop);
}

}  // namespace

BENCHMARK(AtRest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(AtRestScriptedDesktop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

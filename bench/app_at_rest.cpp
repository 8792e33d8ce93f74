// The whole application at rest: `kestrova --background` started as a user's session
// starts it, on the real backends, with 200 targets of 4 windows each and nothing to
// count or block. After it settles, its CPU time is taken over KESTROVA_AT_REST_SECONDS
// (60 by default) and reported as a share of one core, with its resident memory; a bare
// Qt tray program runs beside it over the same seconds, and the ratio of the two is
// reported too. Run it inside a desktop session (tests/desktop/session.sh): the tray,
// the front-application and idle queries need one. Its home, data and configuration
// folders are a fresh temporary folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ProgramAtRest.h"
#include "TwoHundredTargets.h"
#include "core/store/SharedStore.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/SharedSuite.h"
#include "platform/memory/MemorySystemLog.h"

namespace {

using namespace kestrova;
namespace fs = std::filesystem;

void seedState() {
    const SharedSuite suite = SharedSuite::open(SharedStore::applicationIdentifier());
    LinuxSystemClock clock;
    MemorySystemLog log;
    SharedStore store(suite.defaults(), clock, log, SharedStore::applicationIdentifier());
    store.save(bench::twoHundredTargets());
}

void AppAtRest(benchmark::State& run) {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        run.SkipWithError("no desktop session: run inside tests/desktop/session.sh");
        return;
    }
    const int seconds = bench::secondsFrom("KESTROVA_AT_REST_SECONDS", 60);
    const int settle = bench::secondsFrom("KESTROVA_AT_REST_SETTLE_SECONDS", 10);
    const fs::path home = bench::freshHome();
    seedState();
    {
        const bench::Program app({KESTROVA_APP_PROGRAM, "--background"});
        const bench::Program tray({KESTROVA_BARE_TRAY_PROGRAM});
        for (auto _ : run) {
            std::this_thread::sleep_for(std::chrono::seconds(settle));
            const double appBefore = app.cpuSeconds();
            const double trayBefore = tray.cpuSeconds();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const double appAfter = app.cpuSeconds();
            const double trayAfter = tray.cpuSeconds();
            if (appBefore < 0 || appAfter < 0 || trayBefore < 0 || trayAfter < 0) {
                run.SkipWithError("a program ended early");
                break;
            }
            const double appShare = (appAfter - appBefore) / seconds * 100;
            const double trayShare = (trayAfter - trayBefore) / seconds * 100;
            run.counters["cpu % of a core"] = appShare;
            run.counters["rss MB"] = app.residentMegabytes();
            run.counters["bare tray cpu %"] = trayShare;
            run.counters["bare tray rss MB"] = tray.residentMegabytes();
            run.counters["x bare tray"] = trayShare > 0 ? appShare / trayShare : 0;
        }
    }
    fs::remove_all(home);
}

}  // namespace

BENCHMARK(AppAtRest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

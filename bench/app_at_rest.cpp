// The whole application at rest: `kestrova --background` started as a user's session
// starts it, on the real backends, with 200 targets of 4 windows each and nothing to
// count or block. After it settles, its CPU time is taken over KESTROVA_AT_REST_SECONDS
// (60 by default) and reported as a share of one core, with its resident memory; a bare
// Qt tray program runs beside it over the same seconds, and the ratio of the two is
// reported too. Run it inside a desktop session (tests/desktop/session.sh): the tray,
// the front-application and idle queries need one. Its home, data and configuration
// folders are a fresh temporary folder.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "ProgramAtRest.h"
#include "TwoHundredTargets.h"

namespace {

using namespace kestrova;

void AppAtRest(benchmark::State& run) {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        run.SkipWithError("no desktop session: run inside tests/desktop/session.sh");
        return;
    }
    const std::filesystem::path home = bench::freshHome();
    bench::seed(bench::twoHundredTargets());
    {
        const bench::Program app({KESTROVA_APP_PROGRAM, "--background"});
        const bench::Program tray({KESTROVA_BARE_TRAY_PROGRAM});
        for (auto _ : run) {
            const auto measured = bench::sideBySide(app, tray);
            if (!measured) {
                run.SkipWithError("a program ended early");
                break;
            }
            const auto& [ours, bare] = *measured;
            run.counters["cpu % of a core"] = ours.cpuShare;
            run.counters["rss MB"] = ours.residentMegabytes;
            run.counters["bare tray cpu %"] = bare.cpuShare;
            run.counters["bare tray rss MB"] = bare.residentMegabytes;
            run.counters["x bare tray"] = bare.cpuShare > 0 ? ours.cpuShare / bare.cpuShare : 0;
        }
    }
    std::filesystem::remove_all(home);
}

}  // namespace

BENCHMARK(AppAtRest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

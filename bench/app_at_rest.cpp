// The whole application at rest: `kestrova --background` started as a user's session
// starts it, on the real backends, with 200 targets of 4 windows each and nothing to
// count or block. After it settles, its CPU time is taken over KESTROVA_AT_REST_SECONDS
// (60 by default) and reported as a share of one core, with its resident memory; a bare
// Qt tray program runs beside it over the same seconds, and the ratio of the two is
// reported too. Run it inside a desktop session (tests/desktop/session.sh): the tray,
// the front-application and idle queries need one. Its home, data and configuration
// folders are a fresh temporary folder.
#include <benchmark/benchmark.h>

#include "ProgramAtRest.h"
#include "TwoHundredTargets.h"

namespace {

using namespace kestrova;

void AppAtRest(benchmark::State& run) {
    bench::measureBeside(run, bench::twoHundredTargets(), {KESTROVA_APP_PROGRAM, "--background"},
                         KESTROVA_BARE_TRAY_PROGRAM, "bare tray");
}

}  // namespace

BENCHMARK(AppAtRest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The status widget at rest: `kestrova-widget` on the real backends over a store of 200
// targets of 4 windows each and one that is open for the next hour, so the widget counts
// down every second. After it settles, its CPU time is taken over
// KESTROVA_AT_REST_SECONDS (60 by default) as a share of one core, with its resident
// memory, beside a bare Qt window that counts down the same way. Run it inside a desktop
// session (tests/desktop/session.sh).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "ProgramAtRest.h"
#include "TwoHundredTargets.h"
#include "foundation/Calendar.h"

namespace {

using namespace kestrova;

// The 200 targets and one more, open from now for an hour (to midnight at the latest).
SharedState withOneOpen() {
    SharedState state = bench::twoHundredTargets();
    const LinuxSystemClock clock;
    const Calendar calendar(clock.timeZoneIdentifier(), clock.localeIdentifier());
    const Date now = clock.now();
    const auto minute = std::int64_t(now.secondsSince(calendar.startOfDay(now)) / 60);
    Target open;
    open.id = bench::idOf(200);
    open.kind = TargetKind::macApp("org.example.open");
    open.nickname = "Open now";
    Rule rule;
    rule.windows = {{std::max<std::int64_t>(0, minute - 30),
                     std::min<std::int64_t>(1440, minute + 60), Weekdays::everyDay}};
    open.rule = rule;
    state.config.targets.push_back(open);
    return state;
}

void WidgetAtRest(benchmark::State& run) {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        run.SkipWithError("no desktop session: run inside tests/desktop/session.sh");
        return;
    }
    const std::filesystem::path home = bench::freshHome();
    bench::seed(withOneOpen());
    {
        const bench::Program widget({KESTROVA_WIDGET_PROGRAM});
        const bench::Program countdown({KESTROVA_BARE_COUNTDOWN_PROGRAM});
        for (auto _ : run) {
            const auto measured = bench::sideBySide(widget, countdown);
            if (!measured) {
                run.SkipWithError("a program ended early");
                break;
            }
            const auto& [ours, bare] = *measured;
            run.counters["cpu % of a core"] = ours.cpuShare;
            run.counters["rss MB"] = ours.residentMegabytes;
            run.counters["bare countdown cpu %"] = bare.cpuShare;
            run.counters["bare countdown rss MB"] = bare.residentMegabytes;
        }
    }
    std::filesystem::remove_all(home);
}

}  // namespace

BENCHMARK(WidgetAtRest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

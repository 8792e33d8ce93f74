// The status widget at rest: `kestrova-widget` on the real backends over a store of 200
// targets of 4 windows each and one that is open for the next hour, so the widget counts
// down every second. After it settles, its CPU time is taken over
// KESTROVA_AT_REST_SECONDS (60 by default) as a share of one core, with its resident
// memory, beside a bare Qt window that counts down the same way. Run it inside a desktop
// session (tests/desktop/session.sh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ProgramAtRest.h"
#include "TwoHundredTargets.h"
#include "core/store/SharedStore.h"
#include "foundation/Calendar.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/SharedSuite.h"
#include "platform/memory/MemorySystemLog.h"

namespace {

using namespace kestrova;
namespace fs = std::filesystem;

// The 200 targets and one more, open from now for an hour (to midnight at the latest).
void seedState() {
    const SharedSuite suite = SharedSuite::open(SharedStore::applicationIdentifier());
    LinuxSystemClock clock;
    MemorySystemLog log;
    SharedStore store(suite.defaults(), clock, log, SharedStore::applicationIdentifier());
    SharedState state = bench::twoHundredTargets();
    const Calendar calendar(clock.timeZoneIdentifier(), clock.localeIdentifier());
    const Date now = clock.now();
    const std::int64_t minute = std::int64_t(now.secondsSince(calendar.startOfDay(now)) / 60);
    Target open;
    open.id = bench::idOf(200);
    open.kind = TargetKind::macApp("org.example.open");
    open.nickname = "Open now";
    Rule rule;
    rule.windows = {{std::max<std::int64_t>(0, minute - 30), std::min<std::int64_t>(1440, minute + 60),
                     Weekdays::everyDay}};
    open.rule = rule;
    state.config.targets.push_back(open);
    store.save(state);
}

void WidgetAtRest(benchmark::State& run) {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        run.SkipWithError("no desktop session: run inside tests/desktop/session.sh");
        return;
    }
    const int seconds = bench::secondsFrom("KESTROVA_AT_REST_SECONDS", 60);
    const int settle = bench::secondsFrom("KESTROVA_AT_REST_SETTLE_SECONDS", 10);
    const fs::path home = bench::freshHome();
    seedState();
    {
        const bench::Program widget({KESTROVA_WIDGET_PROGRAM});
        const bench::Program bare({KESTROVA_BARE_COUNTDOWN_PROGRAM});
        for (auto _ : run) {
            std::this_thread::sleep_for(std::chrono::seconds(settle));
            const double widgetBefore = widget.cpuSeconds();
            const double bareBefore = bare.cpuSeconds();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const double widgetAfter = widget.cpuSeconds();
            const double bareAfter = bare.cpuSeconds();
            if (widgetBefore < 0 || widgetAfter < 0 || bareBefore < 0 || bareAfter < 0) {
                run.SkipWithError("a program ended early");
                break;
            }
            run.counters["cpu % of a core"] = (widgetAfter - widgetBefore) / seconds * 100;
            run.counters["rss MB"] = widget.residentMegabytes();
            run.counters["bare countdown cpu %"] = (bareAfter - bareBefore) / seconds * 100;
            run.counters["bare countdown rss MB"] = bare.residentMegabytes();
        }
    }
    fs::remove_all(home);
}

}  // namespace

BENCHMARK(WidgetAtRest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The status widget at rest: `kestrova-widget` on the real backends over a store of 200
// targets of 4 windows each and one that is open for the next hour, so the widget counts
// down every second. After it settles, its CPU time is taken over
// KESTROVA_AT_REST_SECONDS (60 by default) as a share of one core, with its resident
// memory, beside a bare Qt window that counts down the same way. Run it inside a desktop
// session (tests/desktop/session.sh).
#include <benchmark/benchmark.h>

#include <algorithm>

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
    rule.dailyBudgetMinutes = 1440;  // no budget: open for the whole window
    open.rule = rule;
    state.config.targets.push_back(open);
    return state;
}

void WidgetAtRest(benchmark::State& run) {
    bench::measureBeside(run, withOneOpen(), {KESTROVA_WIDGET_PROGRAM},
                         KESTROVA_BARE_COUNTDOWN_PROGRAM, "bare countdown");
}

}  // namespace

BENCHMARK(WidgetAtRest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

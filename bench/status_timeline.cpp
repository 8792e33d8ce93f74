// The status widget's timeline: up to 200 entries over 36 hours, each evaluating the
// whole configuration. The widget computes it at start, on every reload request and
// when its last entry is on. "Open" keeps a target open all day, which gives the full
// 200 entries at 180 s; "Evening" starts at 23:00 with everything closed, stepping from
// transition to transition until the morning's windows open.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/Calendar.h"
#include "core/widget/StatusProvider.h"
#include "platform/memory/ManualClock.h"

namespace {

using namespace kestrova;

Uuid idOf(int n) {
    Uuid::Bytes bytes{};
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

SharedState makeState(int targets, bool openAllDay) {
    SharedState state;
    for (int n = 0; n < targets; ++n) {
        Target target;
        target.id = idOf(n);
        target.kind = TargetKind::macApp("org.example.app" + std::to_string(n));
        Rule rule;
        const std::int64_t shift = (n * 7) % 120;
        rule.windows = {{9 * 60 + shift, 11 * 60 + shift, Weekdays::everyDay},
                        {18 * 60 + shift, 20 * 60 + shift, Weekdays::workdays}};
        rule.dailyBudgetMinutes = 1440;
        if (openAllDay && n == 0) {
            rule.windows.clear();
            rule.dailyBudgetMinutes = 120;
        }
        target.rule = rule;
        state.config.targets.push_back(std::move(target));
    }
    return state;
}

void timeline(benchmark::State& run, bool openAllDay, int hour) {
    const Calendar calendar("Europe/Berlin");
    const ManualClock clock(*calendar.date({2026, 12, 14, hour, 0, 0, 0}), 5000, "Europe/Berlin");
    const SharedState state = makeState(int(run.range(0)), openAllDay);
    std::size_t entries = 0;
    for (auto _ : run) {
        const auto found = StatusProvider::timeline(state, clock);
        entries = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    run.counters["entries"] = double(entries);
}

void BM_TimelineOpen(benchmark::State& run) {
    timeline(run, true, 12);
}
void BM_TimelineEvening(benchmark::State& run) {
    timeline(run, false, 23);
}

BENCHMARK(BM_TimelineOpen)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineEvening)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

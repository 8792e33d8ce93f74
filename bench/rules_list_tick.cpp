// One tick of the Rules half's list for 200 targets of 4 windows each: the due changes
// landed on a copy, every status, the groups and every row's texts, chip and glass.
// The list redraws from this once a second while the Rules half is shown.
#include <benchmark/benchmark.h>

#include <string>

#include "TwoHundredTargets.h"
#include "app/views/list/RulesListRows.h"
#include "foundation/Calendar.h"

namespace {

using namespace kestrova;

using bench::idOf;

SharedState makeState(const Calendar& calendar, Date now) {
    SharedState state;
    for (int n = 0; n < 200; ++n) {
        Target target;
        target.id = idOf(n);
        target.kind = n % 2 ? TargetKind::host("site" + std::to_string(n) + ".example")
                            : TargetKind::macApp("org.example.app" + std::to_string(n));
        target.nickname = n % 3 ? "" : "Target " + std::to_string(n);
        if (n % 7 != 6) {
            Rule rule;
            rule.windows = bench::fourWindows(n);
            rule.dailyBudgetMinutes = 30 + n;
            target.rule = rule;
        }
        state.config.targets.push_back(std::move(target));
        if (n % 10 == 0) {
            state.runtime.exhausted[idOf(n).text()] = calendar.dayKey(now);
        }
    }
    state.config.anchor.kinds = {TargetKind::macApp("org.example.app0")};
    return state;
}

void tick(benchmark::State& run) {
    const Calendar calendar("America/New_York");
    const Date now = *calendar.date({2026, 12, 14, 12, 30, 0, 0});
    const SharedState state = makeState(calendar, now);
    const std::optional<Uuid> selection = idOf(42);
    for (auto _ : run) {
        auto content =
            app::RulesListRows::content({&state, now, "America/New_York", "", selection}, calendar);
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(tick)->Unit(benchmark::kMillisecond);

}  // namespace

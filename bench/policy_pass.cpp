// One enforcement pass of the policy: statuses, decision and next transition for 200
// targets of 4 windows each. The enforcer runs this every second for the life of the
// machine. "held" evaluates under a held zone, which doubles the evaluation.
#include <benchmark/benchmark.h>

#include <string>

#include "TwoHundredTargets.h"
#include "foundation/Calendar.h"
#include "core/policy/Policy.h"

namespace {

using namespace kestrova;

using bench::idOf;

// Derives everything from the index, so each run measures the same mix: odd targets are hosts,
// even ones apps. `calendar` and `now` must be the pair the pass evaluates with, as they date the
// exhausted budgets.
SharedState makeState(const Calendar& calendar, Date now) {
    SharedState state;
    for (int n = 0; n < 200; ++n) {
        Target target;
        target.id = idOf(n);
        target.kind = n % 2 ? TargetKind::host("site" + std::to_string(n) + ".example")
                            : TargetKind::macApp("org.example.app" + std::to_string(n));
        // Multiples of five, 40 of the 200, carry a second kind; target 5 is a host with another
        // host, target 10 an app with a host.
        if (n % 5 == 0) {
            target.also = std::vector{TargetKind::host("also" + std::to_string(n) + ".example")};
        }
        Rule rule;
        rule.windows = bench::fourWindows(n);
        rule.dailyBudgetMinutes = 30 + n;
        target.rule = rule;
        state.config.targets.push_back(std::move(target));
        // Twenty targets, 0 to 190, have spent today's budget. The id is computed again because
        // `target` has been moved from.
        if (n % 10 == 0) {
            state.runtime.exhausted[idOf(n).text()] = calendar.dayKey(now);
        }
    }
    state.config.anchor.kinds = {TargetKind::macApp("org.example.app0")};
    return state;
}

void pass(benchmark::State& run, const Clock::ZoneReading& zone) {
    const Calendar calendar("Europe/Berlin");
    const Date now = *calendar.date({2026, 12, 14, 12, 30, 0, 0});
    const SharedState state = makeState(calendar, now);
    for (auto _ : run) {
        // The decision reads these statuses, so they come first; the next transition needs only
        // the configuration.
        const TargetStatuses statuses =
            Policy::statuses(state.config, state.runtime, now, zone, calendar);
        const Decision decision = Policy::decision(state.config, now, statuses);
        const Date until = Policy::nextTransition(state.config, now, calendar);
        benchmark::DoNotOptimize(decision);
        benchmark::DoNotOptimize(until);
    }
}

void settled(benchmark::State& run) {
    pass(run, Clock::ZoneReading::settled());
}
void held(benchmark::State& run) {
    // Tokyo differs from the Berlin calendar that `pass` evaluates in.
    pass(run, Clock::ZoneReading::moved("Asia/Tokyo", Date{4e9}));
}

}  // namespace

BENCHMARK(settled)->Unit(benchmark::kMicrosecond);
BENCHMARK(held)->Unit(benchmark::kMicrosecond);

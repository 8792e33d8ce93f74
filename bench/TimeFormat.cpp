// The time texts that screens and the menu bar redraw every second for every target:
// a status line, a clock time, a rule, and the first-call cost of a new locale (which
// builds ICU formatters the later calls reuse).
#include "core/policy/TimeFormat.h"

#include <benchmark/benchmark.h>

#include <string>

#include "foundation/Calendar.h"
#include "core/policy/TargetStatus.h"

namespace {

using namespace kestrova;

const Date kNow{1797267600};  // 2026-12-14, noon in New York

void statusLine(benchmark::State& state) {
    const Calendar calendar("America/New_York", "en_US");
    const TargetStatus status = TargetStatus::closed(NextOpen{540, 3});
    for (auto _ : state) {
        benchmark::DoNotOptimize(TimeFormat::status(status, kNow, calendar));
    }
}

void minuteText(benchmark::State& state) {
    const Calendar calendar("America/New_York", "en_US");
    std::int64_t minute = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TimeFormat::minute(minute, calendar));
        minute = (minute + 7) % 1440;
    }
}

void ruleText(benchmark::State& state) {
    const Calendar calendar("America/New_York", "en_US");
    const Rule rule{{{540, 720, Weekdays::workdays},
                     {1200, 1440, Weekdays::weekend},
                     {0, 120, Weekdays::weekend.shifted(1)}},
                    60,
                    std::vector<std::int64_t>{120, 60, 60, 60, 60, 60, 120}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(TimeFormat::rule(rule, calendar));
    }
}

void countdown(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TimeFormat::countdown(kNow, kNow.adding(seconds)));
        seconds += 1;
    }
}

// A fresh zone every call: what the first text of a locale and zone costs.
void firstClockOfAZone(benchmark::State& state) {
    const char* zones[] = {"Europe/Berlin", "Asia/Tokyo", "America/Chicago", "Europe/Paris"};
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Calendar calendar(zones[i % 4], i % 8 < 4 ? "en_US" : "de_DE");
        ++i;
        // Enough other formatters to push this one out of the per-thread cache.
        for (int k = 0; k < 64; ++k) {
            TimeFormat::clock(kNow, Calendar("Etc/GMT+" + std::to_string(k % 12), "fr_FR"));
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(TimeFormat::clock(kNow, calendar));
    }
}

BENCHMARK(statusLine);
BENCHMARK(minuteText);
BENCHMARK(ruleText);
BENCHMARK(countdown);
BENCHMARK(firstClockOfAZone)->Iterations(200);

}  // namespace

// Calendar::components and Calendar::startOfDay, which the policy calls for every
// target every second. "same_day" spreads moments over one local day, the usual
// case, served from the cached offset span; "across_decades" spreads them over 33
// years, so nearly every call lands in another span and goes through ICU.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/Calendar.h"

namespace {

using kestrova::Calendar;
using kestrova::Date;

constexpr size_t kCount = 512;  // a power of two: the index wraps with a mask

std::vector<Date> spread(double from, double step) {
    std::vector<Date> dates;
    for (size_t i = 0; i < kCount; ++i) {
        dates.push_back(Date{from + static_cast<double>(i) * step});
    }
    return dates;
}

const std::vector<Date> kSameDay = spread(1797224400, 163.7);              // 2026-12-14, Berlin
const std::vector<Date> kAcrossDecades = spread(946684800, 23.5 * 86400);  // from 2000-01-01

void components(benchmark::State& state, const std::vector<Date>* dates) {
    const Calendar calendar("Europe/Berlin");
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.components((*dates)[i++ & (kCount - 1)]));
    }
}

void startOfDay(benchmark::State& state, const std::vector<Date>* dates) {
    const Calendar calendar("Europe/Berlin");
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.startOfDay((*dates)[i++ & (kCount - 1)]));
    }
}

BENCHMARK_CAPTURE(components, same_day, &kSameDay);
BENCHMARK_CAPTURE(components, across_decades, &kAcrossDecades);
BENCHMARK_CAPTURE(startOfDay, same_day, &kSameDay);
BENCHMARK_CAPTURE(startOfDay, across_decades, &kAcrossDecades);

}  // namespace

// The figure's per-frame numeric work: grains of the stream and the two sand
// outlines at given levels (the tables are built once, before timing).
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/hourglass/HourglassGeometry.h"
#include "core/hourglass/HourglassStream.h"

namespace {

using namespace kestrova;

void BM_Grains(benchmark::State& state) {
    const double peak = HourglassGeometry::peak(0.5);
    const auto surface = [peak](double x) {
        return peak + 0.62 * (std::sqrt((x - 60) * (x - 60) + 12.25) - 3.5);
    };
    double phase = 7.9e8;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HourglassStream::grains(phase, 80, peak - 0.5, surface));
        phase += 1.0 / 20;  // a frame of the living hourglass, at its rate
    }
}
BENCHMARK(BM_Grains);

void BM_SandOutlines(benchmark::State& state) {
    benchmark::DoNotOptimize(HourglassGeometry::charge());
    double level = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HourglassGeometry::topSand(HourglassGeometry::topEdge(level)));
        benchmark::DoNotOptimize(HourglassGeometry::pile(HourglassGeometry::peak(1 - level)));
        level = level >= 1 ? 0 : level + 0.001;
    }
}
BENCHMARK(BM_SandOutlines);

void BM_TablesFromScratch(benchmark::State& state) {
    // What the first frame pays: a fresh pile and sand table's worth of polygons.
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i <= 240; ++i) {
            total += HourglassGeometry::area(HourglassGeometry::pile(84 + 0.25 * i));
        }
        for (int i = 0; i <= 260; ++i) {
            total += HourglassGeometry::area(HourglassGeometry::topSand(16 + 0.25 * i));
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_TablesFromScratch);

}  // namespace

// Lookups over the built-in tables and the configuration's targets, as the enforcer
// and the screens make them.
#include <benchmark/benchmark.h>

#include <string>

#include "core/model/AppUtility.h"
#include "core/model/Companions.h"
#include "core/model/ConfigLookup.h"

namespace kestrova {
namespace {

// Builds a host target with a fresh random id. Callers do this before their timed loops, so
// generating the id isn't measured.
Target site(const std::string& host) {
    Target target;
    target.id = Uuid::random();
    target.kind = TargetKind::host(host);
    return target;
}

Target app(const std::string& bundleID) {
    Target target;
    target.id = Uuid::random();
    target.kind = TargetKind::macApp(bundleID);
    return target;
}

void AdviceForHost(benchmark::State& state) {
    const Target target = site("eu.maps.google.com");
    for (auto _ : state) {
        benchmark::DoNotOptimize(AppUtility::suggestion(target));
    }
}
BENCHMARK(AdviceForHost);

void AdviceForUnknownApplication(benchmark::State& state) {
    Target target = app("org.example.unknown.editor");
    // Set before the loop, so the lookup gets a nickname as well as an identifier.
    target.nickname = "Editor";
    for (auto _ : state) {
        benchmark::DoNotOptimize(AppUtility::suggestion(target));
    }
}
BENCHMARK(AdviceForUnknownApplication);

void CompanionForHost(benchmark::State& state) {
    for (auto _ : state) {
        // Passes the host alone as a string_view, unlike the two-argument call below, which takes
        // an identifier and a name.
        benchmark::DoNotOptimize(Companions::pair(std::string_view("www.music.youtube.com")));
    }
}
BENCHMARK(CompanionForHost);

void CompanionForUnknownApplication(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Companions::pair("org.example.unknown", "Some Editor"));
    }
}
BENCHMARK(CompanionForUnknownApplication);

void TargetForHost(benchmark::State& state) {
    Config config;
    // Needs at least 8 targets, or the site7 looked up below wouldn't exist. It sits at index 7
    // with both 10 and 200 targets, so the larger run adds only entries behind it.
    for (int i = 0; i < state.range(0); ++i) {
        config.targets.push_back(site("site" + std::to_string(i) + ".example.com"));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConfigLookup::targetForHost(config, "www.a.b.site7.example.com"));
    }
}
BENCHMARK(TargetForHost)->Arg(10)->Arg(200);

}  // namespace
}  // namespace kestrova

// The real program's main window with a hero on show: `kestrova` started with its window
// over 200 targets of 4 windows each, where one target is open now (HeroRunning: its
// hero's hourglass runs) or opens later today and nothing is open (HeroWaiting: its
// hourglass breathes). Two programs run beside it over the same seconds: the same program
// over the same targets with the desktop's animations off (its hero still), and a bare Qt
// program that paints a 114 × 157 image 20 times a second. After they settle
// (KESTROVA_AT_REST_SETTLE_SECONDS, 10 by default), each one's CPU time over
// KESTROVA_AT_REST_SECONDS (60 by default) is a share of one core, and the ratios to the
// two are reported. Run it inside a desktop session (tests/desktop/session.sh).
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "ProgramAtRest.h"
#include "TwoHundredTargets.h"

namespace {

using namespace kestrova;
namespace fs = std::filesystem;

// The minute of the local day now.
std::int64_t minuteNow() {
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    return local.tm_hour * 60 + local.tm_min;
}

// The 200 targets with no window open now, and target 1 open from an hour ago to three
// hours on, or opening in half an hour for an hour.
SharedState targets(bool openNow) {
    SharedState state = bench::twoHundredTargets();
    const std::int64_t now = minuteNow();
    for (Target& target : state.config.targets) {
        std::erase_if(target.rule->windows,
                      [now](const TimeWindow& w) { return w.startMinute <= now && now < w.endMinute; });
    }
    const std::int64_t start = openNow ? std::max<std::int64_t>(0, now - 60) : now + 30;
    const std::int64_t end = std::min<std::int64_t>(24 * 60, openNow ? now + 180 : now + 90);
    state.config.targets[1].rule->windows = {{start, std::max(end, start + TimeWindow::minimumLength),
                                              Weekdays::everyDay}};
    return state;
}

// A fresh home over `state` with the window's first run behind it: onboarded, the rules'
// set-up guide finished, so the detail shows the hero pager.
fs::path homeOver(const SharedState& state) {
    const fs::path home = bench::freshHome();
    bench::seed(state);
    const SharedSuite suite = SharedSuite::open(SharedStore::applicationIdentifier());
    suite.defaults().set("kestrova.mac.onboarded", true);
    suite.defaults().set("kestrova.mac.finishedGuides", std::vector<std::string>{"rules"});
    return home;
}

// A `gsettings` in `home` that says the desktop's animations are off, first on the PATH of
// programs started until `restore` runs.
std::string animationsOff(const fs::path& home) {
    const fs::path bin = home / "bin";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "gsettings");
        script << "#!/bin/sh\necho false\n";
    }
    fs::permissions(bin / "gsettings", fs::perms::owner_all);
    const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    return path;
}

void measureIn(benchmark::State& run, const fs::path& movingHome, const fs::path& stillHome) {
    bench::useHome(movingHome);
    const bench::Program moving({KESTROVA_APP_PROGRAM, "open"});
    bench::useHome(stillHome);
    const std::string path = animationsOff(stillHome);
    const bench::Program still({KESTROVA_APP_PROGRAM, "open"});
    setenv("PATH", path.c_str(), 1);
    const bench::Program bare({KESTROVA_BARE_PAINTER_PROGRAM});
    const int seconds = bench::secondsFrom("KESTROVA_AT_REST_SECONDS", 60);
    for (auto _ : run) {
        std::this_thread::sleep_for(
            std::chrono::seconds(bench::secondsFrom("KESTROVA_AT_REST_SETTLE_SECONDS", 10)));
        const auto before = std::array{moving.cpuSample(), still.cpuSample(), bare.cpuSample()};
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto after = std::array{moving.cpuSample(), still.cpuSample(), bare.cpuSample()};
        double share[3];
        for (int i = 0; i < 3; ++i) {
            if (before[i].empty() || after[i].empty()) {
                run.SkipWithError("a program ended early");
                return;
            }
            share[i] = bench::Program::cpuSecondsBetween(before[i], after[i]) / seconds * 100;
        }
        run.counters["cpu % of a core"] = share[0];
        run.counters["rss MB"] = moving.residentMegabytes();
        run.counters["still window cpu %"] = share[1];
        run.counters["bare painter cpu %"] = share[2];
        if (share[1] > 0)
            run.counters["x still window"] = share[0] / share[1];
        if (share[2] > 0)
            run.counters["x bare painter"] = share[0] / share[2];
    }
}

void measure(benchmark::State& run, bool openNow) {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        run.SkipWithError("no desktop session: run inside tests/desktop/session.sh");
        return;
    }
    const SharedState state = targets(openNow);
    const fs::path movingHome = homeOver(state);
    const fs::path stillHome = homeOver(state);
    measureIn(run, movingHome, stillHome);
    fs::remove_all(movingHome);
    fs::remove_all(stillHome);
}

void HeroRunning(benchmark::State& run) {
    measure(run, true);
}

void HeroWaiting(benchmark::State& run) {
    measure(run, false);
}

}  // namespace

BENCHMARK(HeroRunning)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(HeroWaiting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

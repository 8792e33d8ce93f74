// The whole application after its window was opened and closed, against a copy that never
// opened it: both started as a user's session starts them, on the real backends, with 200
// targets of 4 windows each, each in a home of its own. One is started with its window,
// which is closed as the user's click on its close button would once it showed; the other
// is started in the tray. After they settle, each one's CPU time over
// KESTROVA_AT_REST_SECONDS (60 by default) is a share of one core, and the ratio of the
// two is reported. Run it inside a desktop session (tests/desktop/session.sh).
#include <benchmark/benchmark.h>

#include "ProgramAtRest.h"
#include "TwoHundredTargets.h"
#include "platform/linux/X11Desktop.h"

namespace {

using namespace kestrova;

// The windows the X server says `pid` made, once it has one; none after a minute.
std::vector<X11Desktop::Window> windowsOf(X11Desktop& desktop, pid_t pid) {
    for (int tries = 0; tries < 1200; ++tries) {
        std::vector<X11Desktop::Window> made;
        const auto windows = desktop.clientWindows();
        const auto creators = desktop.windowCreators(windows);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (creators[i] == ProcessId(pid))
                made.push_back(windows[i]);
        }
        if (!made.empty())
            return made;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

void WindowClosed(benchmark::State& run) {
    if (!getenv("DISPLAY")) {
        run.SkipWithError("no X11 session: run inside tests/desktop/session.sh");
        return;
    }
    const auto desktop = X11Desktop::connect();
    if (!desktop) {
        run.SkipWithError("the X server cannot be reached");
        return;
    }
    const std::filesystem::path openedHome = bench::freshHome();
    bench::seed(bench::twoHundredTargets());
    const bench::Program opened({KESTROVA_APP_PROGRAM});
    const std::filesystem::path trayHome = bench::freshHome();
    bench::seed(bench::twoHundredTargets());
    const bench::Program never({KESTROVA_APP_PROGRAM, "--background"});

    const auto windows = windowsOf(*desktop, opened.pid());
    if (windows.empty()) {
        run.SkipWithError("the window never showed");
        return;
    }
    // Drawn and at rest on screen for a while first, as a user looks at it.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    for (X11Desktop::Window window : windows)
        desktop->requestClose(window);
    const auto stillShown = [&] {
        const auto now = desktop->clientWindows();
        return std::ranges::any_of(windows, [&](auto window) { return std::ranges::count(now, window) > 0; });
    };
    for (int tries = 0; tries < 200 && stillShown(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (stillShown()) {
        run.SkipWithError("the window did not close");
        return;
    }
    for (auto _ : run) {
        const auto measured = bench::sideBySide(opened, never);
        if (!measured) {
            run.SkipWithError("a program ended early");
            break;
        }
        const auto& [closed, tray] = *measured;
        run.counters["cpu % of a core"] = closed.cpuShare;
        run.counters["rss MB"] = closed.residentMegabytes;
        run.counters["never opened cpu %"] = tray.cpuShare;
        run.counters["never opened rss MB"] = tray.residentMegabytes;
        if (tray.cpuShare > 0)
            run.counters["x never opened"] = closed.cpuShare / tray.cpuShare;
    }
    std::filesystem::remove_all(openedHome);
    std::filesystem::remove_all(trayHome);
}

}  // namespace

BENCHMARK(WindowClosed)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

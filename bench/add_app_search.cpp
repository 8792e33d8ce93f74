// The add-application sheet's search over a thousand installed applications: one
// keystroke recomputes the matches and the sections (the keys were folded once, when
// the catalogue arrived), and the arrival itself.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/views/adding/AddAppRows.h"

namespace {

using kestrova::app::AddAppRows;
using kestrova::app::InstalledApp;

// Gives the same list for the same count. The number in each name and identifier keeps them
// distinct although the twelve words repeat: entry 13 is "Video 13" with "org.example.Video13".
std::vector<InstalledApp> catalogue(int count) {
    static const char* const words[] = {"Music", "Video", "Chat", "Mail", "Notes",  "Photos",
                                        "Game",  "Shop",  "Maps", "Café", "Straße", "Reader"};
    std::vector<InstalledApp> apps;
    for (int i = 0; i < count; ++i) {
        InstalledApp app;
        const std::string word = words[i % 12];
        app.name = word + " " + std::to_string(i);
        app.bundleID = "org.example." + word + std::to_string(i);
        // Every fiftieth entry counts as running, starting with entry 0: 20 of 1000.
        app.isRunning = i % 50 == 0;
        apps.push_back(std::move(app));
    }
    return apps;
}

void BM_Keystroke(benchmark::State& state, const char* query) {
    AddAppRows rows;
    // Loading stays outside the timed loop, so only rows() is measured.
    rows.load(catalogue(int(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(rows.rows(query));
    }
}
BENCHMARK_CAPTURE(BM_Keystroke, empty, "")->Arg(1000);
BENCHMARK_CAPTURE(BM_Keystroke, oneLetter, "a")->Arg(1000);
// Entries 0, 12, 24 and so on up to 996 carry this word: 84 of the 1000.
BENCHMARK_CAPTURE(BM_Keystroke, word, "music")->Arg(1000);
BENCHMARK_CAPTURE(BM_Keystroke, folded, "STRASSE")->Arg(1000);
BENCHMARK_CAPTURE(BM_Keystroke, nothing, "zzzz")->Arg(1000);

void BM_Arrival(benchmark::State& state) {
    const std::vector<InstalledApp> apps = catalogue(int(state.range(0)));
    for (auto _ : state) {
        // A new object each time, so no load finds rows left by the one before; its construction
        // and destruction are timed too.
        AddAppRows rows;
        rows.load(apps);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_Arrival)->Arg(1000);

}  // namespace

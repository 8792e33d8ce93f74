// The application loads the state document once a second: one read of the document,
// its decode and one read of the learned names, on a real file with 200 targets.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/store/SharedStore.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemorySystemLog.h"

namespace {

using namespace kestrova;

// Builds a state of app and host targets in turn, saves it through a SharedStore into a SQLite
// file in a new temporary folder, and times loading and saving it. The fixture does the building
// and the first save in SetUp, outside the timed loops, so both cases start with the document
// already stored. Both work through store_, which is built over defaults_, and TearDown deletes
// the folder.
SharedState document(int targets) {
    SharedState state;
    for (int n = 0; n < targets; ++n) {
        Target target;
        target.id = Uuid::random();
        target.kind = n % 2 == 0 ? TargetKind::macApp("org.example.app" + std::to_string(n))
                                 : TargetKind::host("site" + std::to_string(n) + ".example.com");
        target.nickname = "Target " + std::to_string(n);
        target.addedAt = Date::fromSeconds(1.78e9 + n);
        target.systemName = "Example " + std::to_string(n);
        target.rule = Rule{{{540, 720, Weekdays::workdays}, {1080, 1320, Weekdays::everyDay}},
                           90,
                           std::vector<std::int64_t>{120, 60, 60, 60, 60, 60, 120}};
        target.utilityLevel = Utility::idle;
        state.config.targets.push_back(std::move(target));
    }
    return state;
}

class LoadFixture : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        // mkdtemp writes the folder's real name over the six X's, so it needs a writable buffer,
        // not a literal.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrova-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        defaults_ = std::make_unique<SqliteDefaultsStore>(folder_ / "suite.sqlite");
        store_ = std::make_unique<SharedStore>(*defaults_, clock_, log_,
                                               SharedStore::applicationIdentifier());
        store_->save(document(200));
    }
    void TearDown(const benchmark::State&) override {
        // The store was built over *defaults_, so it goes first, then the database object, and the
        // folder last, once neither object is left to use the file.
        store_.reset();
        defaults_.reset();
        std::filesystem::remove_all(folder_);
    }

protected:
    std::filesystem::path folder_;
    ManualClock clock_{Date::fromSeconds(1.8e9), 1000, "Europe/Berlin"};
    MemorySystemLog log_;
    std::unique_ptr<SqliteDefaultsStore> defaults_;
    std::unique_ptr<SharedStore> store_;
};

BENCHMARK_F(LoadFixture, Load200Targets)(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(store_->load());
    state.counters["bytes"] = double(defaults_->data(SharedStore::stateKey)->size());
}

BENCHMARK_F(LoadFixture, Save200Targets)(benchmark::State& state) {
    // Loaded once before the loop, so the timing covers the save alone, of the same state each
    // time.
    const SharedState loaded = store_->load();
    for (auto _ : state)
        benchmark::DoNotOptimize(store_->save(loaded));
}

}  // namespace

// One timer pass of the enforcer, as it runs every second for the life of the session:
// 200 targets of 4 windows each, 30 running applications, the state in a real SQLite
// suite. The steps other features carry out (quitting, tabs, the filter) are left out.
//   Unchanged:         the user is away; nothing to count, nothing saved.
//   Counting:          a target in front; the ledger is written, the state is not.
//   ChangedElsewhere:  another process wrote the state before the pass, which decodes it.
//   SavedByPass:       a minute went by, so the record step changes the state and saves.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TwoHundredTargets.h"
#include "app/enforcer/Enforcer.h"
#include "platform/linux/HeapPolicy.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryCloud.h"
#include "platform/memory/MemoryIdleMonitor.h"
#include "platform/memory/MemoryNotificationCenter.h"
#include "platform/memory/MemorySystemEvents.h"
#include "platform/memory/MemorySystemLog.h"
#include "platform/memory/MemoryWorkspace.h"

namespace {

using namespace kestrova;
using namespace kestrova::app;

struct NoApps final : AppsStep {
    void enforceApps(const Decision&, const Config&, const RuntimeState&, Date) override {}
};
struct NoBrowser final : BrowserStep {
    std::optional<BrowserKind> kind(const std::string&) const override { return std::nullopt; }
    std::optional<std::string> frontAddress(const std::string&, BrowserKind) override {
        return std::nullopt;
    }
    void enforceBrowser(const Decision&, const Config&, const RuntimeState&, Date) override {}
};
struct NoFilter final : FilterStep {
    void setOnBlocked(BlockedHandler) override {}
    void start() override {}
    void sync(const TextSet& hosts, Date until) override {
        benchmark::DoNotOptimize(hosts);
        benchmark::DoNotOptimize(until);
    }
};

using bench::appId;

class PassFixture : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        HeapPolicy::keepFreedMemory();  // as the application's main() does
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrova-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        suite_ = std::make_unique<SqliteDefaultsStore>(folder_ / "suite.sqlite");
        otherSuite_ = std::make_unique<SqliteDefaultsStore>(folder_ / "suite.sqlite");
        store_ = std::make_unique<SharedStore>(*suite_, clock_, log_,
                                               SharedStore::applicationIdentifier());
        other_ = std::make_unique<SharedStore>(*otherSuite_, clock_, log_,
                                               SharedStore::widgetIdentifier());
        saves_ = 0;
        store_->save(bench::twoHundredTargets());
        std::vector<RunningApplication> running;
        for (int n = 0; n < 30; ++n) {
            RunningApplication app;
            app.bundleIdentifier = n < 10 ? appId(n * 2) : "org.example.other" + std::to_string(n);
            app.processIdentifier = 1000 + n;
            app.regular = true;
            running.push_back(app);
        }
        workspace_.setRunning(running);
        cloudDevice_ = cloud_.device();
        link_ = std::make_unique<LinkContext>(
            LinkContext{*suite_, *cloudDevice_, [](std::string_view) {}});
        enforcer_ = std::make_unique<Enforcer>(
            EnforcerPorts{*store_, clock_, workspace_, idle_, events_, notifications_, *link_},
            apps_, browser_, filter_);
        enforcer_->tick();  // records the first moment and saves
        enforcer_->tick();
        enforcer_->setOnChange([this] { ++saves_; });
    }
    void TearDown(const benchmark::State&) override {
        enforcer_.reset();
        other_.reset();
        store_.reset();
        otherSuite_.reset();
        suite_.reset();
        std::filesystem::remove_all(folder_);
    }

protected:
    void report(benchmark::State& state, std::int64_t decodesBefore) {
        state.counters["decodes/pass"] = benchmark::Counter(
            double(enforcer_->stateDecodes() - decodesBefore), benchmark::Counter::kAvgIterations);
        state.counters["saves/pass"] =
            benchmark::Counter(double(saves_), benchmark::Counter::kAvgIterations);
        state.counters["state bytes"] = double(suite_->data(SharedStore::stateKey)->size());
    }

    std::filesystem::path folder_;
    // Monday 14 December 2026, 12:30 in Berlin: inside many targets' windows.
    ManualClock clock_{Date::fromSeconds(1797247800), 50000, "Europe/Berlin"};
    MemorySystemLog log_;
    std::unique_ptr<SqliteDefaultsStore> suite_;
    std::unique_ptr<SqliteDefaultsStore> otherSuite_;
    std::unique_ptr<SharedStore> store_;
    std::unique_ptr<SharedStore> other_;
    MemoryWorkspace workspace_;
    MemoryIdleMonitor idle_;
    MemorySystemEvents events_;
    MemoryNotificationCenter notifications_;
    MemoryCloud cloud_;
    std::unique_ptr<CloudKeyValueStore> cloudDevice_;
    std::unique_ptr<LinkContext> link_;
    NoApps apps_;
    NoBrowser browser_;
    NoFilter filter_;
    std::unique_ptr<Enforcer> enforcer_;
    int saves_ = 0;
};

BENCHMARK_DEFINE_F(PassFixture, Unchanged)(benchmark::State& state) {
    idle_.setIdleSeconds(600.0);
    const auto decodes = enforcer_->stateDecodes();
    for (auto _ : state)
        enforcer_->tick();
    report(state, decodes);
}

BENCHMARK_DEFINE_F(PassFixture, Counting)(benchmark::State& state) {
    idle_.setIdleSeconds(0.0);
    RunningApplication front;
    front.bundleIdentifier = appId(2);  // open all day at 12:30 with a large budget
    front.processIdentifier = 1001;
    workspace_.setFront(front);
    const auto decodes = enforcer_->stateDecodes();
    for (auto _ : state) {
        clock_.advance(0.001);  // counts, and no minute goes by for the record
        enforcer_->tick();
    }
    report(state, decodes);
}

BENCHMARK_DEFINE_F(PassFixture, ChangedElsewhere)(benchmark::State& state) {
    idle_.setIdleSeconds(600.0);
    SharedState document = other_->load();
    const auto decodes = enforcer_->stateDecodes();
    for (auto _ : state) {
        state.PauseTiming();
        // A write of the same bytes changes nothing the suite would report.
        document.config.loosenDelayHours = document.config.loosenDelayHours == 24 ? 25 : 24;
        if (!other_->saveReporting(document).stored)
            state.SkipWithError("the other process could not write");
        state.ResumeTiming();
        enforcer_->tick();
    }
    report(state, decodes);
}

BENCHMARK_DEFINE_F(PassFixture, SavedByPass)(benchmark::State& state) {
    idle_.setIdleSeconds(600.0);
    const auto decodes = enforcer_->stateDecodes();
    for (auto _ : state) {
        clock_.advance(60);  // the record step charges a minute: the pass saves
        enforcer_->tick();
    }
    report(state, decodes);
}

}  // namespace

BENCHMARK_REGISTER_F(PassFixture, Unchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK_REGISTER_F(PassFixture, Counting)->Unit(benchmark::kMicrosecond);
BENCHMARK_REGISTER_F(PassFixture, ChangedElsewhere)->Unit(benchmark::kMicrosecond);
BENCHMARK_REGISTER_F(PassFixture, SavedByPass)->Unit(benchmark::kMicrosecond);

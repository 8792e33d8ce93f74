// Costs of the shared store's common operations on a real file: the status
// widget polls changeCounter() and reads; the application writes small values
// and appends to its log with update().
#include "platform/linux/SqliteDefaultsStore.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class StoreFixture : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrova-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        store_ = std::make_unique<kestrova::SqliteDefaultsStore>(folder_ / "defaults.sqlite");
        store_->set("state", kestrova::Bytes(8 * 1024, 0x41));
    }
    void TearDown(const benchmark::State&) override {
        store_.reset();
        std::filesystem::remove_all(folder_);
    }

protected:
    std::filesystem::path folder_;
    std::unique_ptr<kestrova::SqliteDefaultsStore> store_;
};

BENCHMARK_F(StoreFixture, ChangeCounter)(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(store_->changeCounter());
}

BENCHMARK_F(StoreFixture, Read8KiBData)(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(store_->data("state"));
}

BENCHMARK_F(StoreFixture, Write8KiBData)(benchmark::State& state) {
    const kestrova::Bytes bytes(8 * 1024, 0x42);
    for (auto _ : state)
        benchmark::DoNotOptimize(store_->set("state", bytes));
}

// Appends one line to a list already holding `range(0)` lines.
BENCHMARK_DEFINE_F(StoreFixture, AppendToList)(benchmark::State& state) {
    const std::vector<std::string> lines(static_cast<std::size_t>(state.range(0)),
                                         std::string(80, 'x'));
    for (auto _ : state) {
        state.PauseTiming();
        store_->set("log", lines);
        state.ResumeTiming();
        store_->update("log", [](std::optional<kestrova::DefaultsValue> current) {
            std::vector<std::string> list;
            if (current) {
                if (auto* stored = std::get_if<std::vector<std::string>>(&current->value)) {
                    list = std::move(*stored);
                }
            }
            list.push_back("line");
            return std::optional<kestrova::DefaultsValue>(std::move(list));
        });
    }
}
BENCHMARK_REGISTER_F(StoreFixture, AppendToList)->Arg(100)->Arg(1000);

}  // namespace

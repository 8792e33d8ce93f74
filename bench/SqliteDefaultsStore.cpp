// Costs of the shared store's common operations on a real file: the status
// widget polls changeCounter() and reads; the application writes small values
// and appends to its log with update(), and writes the state document whole.
#include "platform/linux/SqliteDefaultsStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>

#include "platform/linux/HeapPolicy.h"

namespace {

class StoreFixture : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        // As the programs' main() does: otherwise freeing a large value hands its pages
        // back and the next write faults them in again, whatever the store does.
        kestrova::HeapPolicy::keepFreedMemory();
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

// The state document's sizes: 200 targets, and a store grown over months of records.
constexpr std::int64_t kDocumentSizes[] = {84 * 1024, 1600 * 1024};

// Alternates two documents of one length, so every write changes the stored bytes.
std::array<kestrova::DefaultsValue, 2> documents(std::int64_t size) {
    return {kestrova::Bytes(static_cast<std::size_t>(size), 0x41),
            kestrova::Bytes(static_cast<std::size_t>(size), 0x42)};
}

BENCHMARK_DEFINE_F(StoreFixture, WriteDocument)(benchmark::State& state) {
    const auto written = documents(state.range(0));
    std::size_t n = 0;
    for (auto _ : state) {
        if (!store_->set("kestrova.state.v1", written[++n % 2]))
            state.SkipWithError("the store did not write");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK_REGISTER_F(StoreFixture, WriteDocument)
    ->Arg(kDocumentSizes[0])
    ->Arg(kDocumentSizes[1])
    ->Unit(benchmark::kMicrosecond);

// The floor the store's write is held against: the same bytes into a plain table of a
// file with the store's journal settings, one statement, nothing around it.
void BareSqliteWrite(benchmark::State& state) {
    kestrova::HeapPolicy::keepFreedMemory();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestrova-bench-XXXXXX").string();
    const std::filesystem::path folder = mkdtemp(pattern.data());
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_open((folder / "bare.sqlite").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE bare (key TEXT PRIMARY KEY NOT NULL, value)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO bare (key, value) VALUES ('state', ?1)", -1,
                       &insert, nullptr);
    const auto written = documents(state.range(0));
    std::size_t n = 0;
    for (auto _ : state) {
        const auto& bytes = std::get<kestrova::Bytes>(written[++n % 2].value);
        sqlite3_bind_blob64(insert, 1, bytes.data(), bytes.size(), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            state.SkipWithError("the bare write failed");
        sqlite3_reset(insert);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    sqlite3_finalize(insert);
    sqlite3_close(db);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BareSqliteWrite)
    ->Arg(kDocumentSizes[0])
    ->Arg(kDocumentSizes[1])
    ->Unit(benchmark::kMicrosecond);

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

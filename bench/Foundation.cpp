/*
 * Times the JSON, date, UUID and text helpers in isolation. The two document benchmarks share one
 * generated text: one parses it and reads typed fields back, the other parses it once up front and
 * times only the dump. Inputs are prepared outside the timed loops, and each result goes through
 * DoNotOptimize so that the compiler can't discard the work.
 */
#include <benchmark/benchmark.h>

#include "foundation/Json.h"
#include "foundation/Unicode.h"

namespace kestrova {

namespace {

// A document shaped like a large stored state: many members holding identifiers,
// dates and integers.
std::string sampleDocument(int targets) {
    OrderedJson list = OrderedJson::array();
    for (int i = 0; i < targets; ++i) {
        OrderedJson target;
        target["id"] = JsonWrite::uuid(Uuid::random());
        target["nickname"] = "Target " + std::to_string(i);
        target["addedAt"] = JsonWrite::date(Date::fromSeconds(1797254059 + i));
        // Builds a nested object with a single member, for i = 7 {"host": {"_0": "example7.com"}}.
        // readDocument calls singleKey() on it, so a second member here would break that read.
        target["kind"] = {{"host", {{"_0", "example" + std::to_string(i) + ".com"}}}};
        target["limit"] = i * 60;
        list.push_back(std::move(target));
    }
    return dumpJson(OrderedJson{{"config", {{"targets", std::move(list)}}}});
}

void readDocument(benchmark::State& state) {
    const std::string text = sampleDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const Json json = parseJson(text);
        std::int64_t sum = 0;
        for (const auto& target : JsonReader(json).required("config").required("targets").array()) {
            // Folding a value from each field into the sum keeps the reads from being optimized
            // away. With 10 targets the limits alone add 60 * (0 + ... + 9) = 2700.
            sum += target.required("limit").integer();
            sum += target.required("id").uuid().bytes()[0];
            sum += static_cast<std::int64_t>(target.required("addedAt").date().secondsSince1970);
            sum += static_cast<std::int64_t>(target.required("kind").singleKey().first.size());
        }
        benchmark::DoNotOptimize(sum);
    }
    // Total bytes over all iterations, from which the library reports throughput, making the 10
    // and 200 target runs comparable.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(readDocument)->Arg(10)->Arg(200);

void writeDocument(benchmark::State& state) {
    const OrderedJson value = OrderedJson::parse(sampleDocument(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(dumpJson(value));
    }
}
BENCHMARK(writeDocument)->Arg(10)->Arg(200);

void parseDate(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Iso8601::parse("2026-12-14T13:14:19Z"));
    }
}
BENCHMARK(parseDate);

void formatDate(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Iso8601::format(Date::fromSeconds(1797254059)));
    }
}
BENCHMARK(formatDate);

void parseUuid(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Uuid::parse("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
    }
}
BENCHMARK(parseUuid);

void lowercase(benchmark::State& state) {
    // Argument 0 takes the ASCII text, 1 the accented one; both have outer spaces, so trimming has
    // work to do.
    const char* text = state.range(0) != 0 ? "  École Normale Supérieure  " : "  WWW.Example.COM  ";
    for (auto _ : state) {
        benchmark::DoNotOptimize(Unicode::lowercased(Unicode::trimmed(text)));
    }
}
BENCHMARK(lowercase)->Arg(0)->Arg(1);

}  // namespace

}  // namespace kestrova

// Decoding and encoding the whole state document, which the enforcer loads every
// second and saves after every change: 200 targets with four-window rules, 30
// pending changes and 60 day records. The argument is how many targets each day
// record holds (a busy day records every target).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "foundation/Json.h"
#include "core/model/SharedState.h"

namespace {

using namespace kestrova;

// Builds one large sample state and times four jobs on it: decoding its text to a state, encoding
// the state, parsing the text as JSON alone, and writing a ready JSON tree as text. Each benchmark
// makes its input with sampleState before its loop, so the building is not timed. Ids are random,
// so two builds hold different text, but the counts and the pattern of rules, changes and days
// follow from the loop indexes.
constexpr int kTargets = 200;
constexpr int kPending = 30;
constexpr int kDays = 60;
constexpr double kStart = 1797224400;  // 2026-12-14

// Windows are in minutes from midnight. The seed varies the first start, the number after the
// windows and whether the list is there: seed 31 gives 421 to 540 (7:01 to 9:00), then 91, and no
// list, as 31 % 3 is 1.
Rule fourWindows(int seed) {
    return Rule{{{420 + seed % 30, 540, Weekdays::workdays},
                 {600, 720, Weekdays::workdays},
                 {780, 1020, Weekdays::workdays},
                 {600, 1320, Weekdays::weekend}},
                60 + seed % 60,
                seed % 3 == 0
                    ? std::optional(std::vector<std::int64_t>{120, 60, 60, 60, 60, 60, 120})
                    : std::nullopt};
}

// targetsPerDay must not exceed kTargets, since the day records index the targets made here.
SharedState sampleState(int targetsPerDay) {
    SharedState state;
    for (int i = 0; i < kTargets; ++i) {
        Target target;
        target.id = Uuid::random();
        target.kind = i % 2 == 0 ? TargetKind::macApp("org.example.App" + std::to_string(i))
                                 : TargetKind::host("site" + std::to_string(i) + ".example.com");
        target.nickname = i % 4 == 0 ? "Target " + std::to_string(i) : "";
        target.rule = fourWindows(i);
        target.addedAt = Date{kStart - 86400.0 * (i % 90)};
        target.systemName = "Application " + std::to_string(i);
        target.utilityLevel = Utility::fromRawValue(i % 4);
        state.config.targets.push_back(std::move(target));
    }
    for (int i = 0; i < kPending; ++i) {
        const Uuid targetID = state.config.targets[std::size_t(i)].id;
        // The three kinds take turns, ten of each. The seed i + 1 makes the pending rule differ
        // from the target's own, which came from seed i.
        PendingKind kind = i % 3 == 0   ? PendingKind::setRule(targetID, fourWindows(i + 1))
                           : i % 3 == 1 ? PendingKind::setUtility(targetID, Utility::essential)
                                        : PendingKind::removeTarget(targetID);
        state.pending.push_back(
            {Uuid::random(), std::move(kind), Date{kStart + i}, Date{kStart + 86400.0 + i}});
    }
    for (int day = 0; day < kDays; ++day) {
        char key[32];
        // Months of 28 days keep the keys valid and distinct: day 28 gives 2026-11-01 and day 59,
        // the last, 2026-12-04.
        std::snprintf(key, sizeof key, "2026-%02d-%02d", 10 + day / 28, 1 + day % 28);
        DayRecord record;
        record.queued = day % 3;
        record.landed = day % 2;
        for (int i = 0; i < targetsPerDay; ++i) {
            record.targets[state.config.targets[std::size_t(i)].id.text()] =
                TargetDay{i % 5 == 0, i % 7 == 0, 30 + i % 60, i % 45, 0};
        }
        state.runtime.days[key] = std::move(record);
    }
    for (int i = 0; i < 40; ++i) {
        const std::string key = state.config.targets[std::size_t(i)].id.text();
        state.runtime.exhausted[key] = "2026-12-14";
        state.runtime.warned[key] = "2026-12-14";
        state.runtime.warnedAt[key] = Date{kStart + 3600.0 + i};
    }
    state.runtime.clock = ClockMark{Date{kStart}, 123456.25};
    state.runtime.zone = ZoneMark{"Europe/Berlin", std::nullopt};
    return state;
}

void decode(benchmark::State& run) {
    const std::string text = sampleState(int(run.range(0))).encode();
    for (auto _ : run) {
        benchmark::DoNotOptimize(SharedState::decode(text));
    }
    // Bytes of text times iterations, from which the library reports a rate.
    run.SetBytesProcessed(std::int64_t(run.iterations() * text.size()));
    run.counters["bytes"] = double(text.size());
}

void encode(benchmark::State& run) {
    const SharedState state = sampleState(int(run.range(0)));
    for (auto _ : run) {
        benchmark::DoNotOptimize(state.encode());
    }
}

// The JSON text alone, to tell the parser's and the writer's share from the records'.
void parseOnly(benchmark::State& run) {
    const std::string text = sampleState(int(run.range(0))).encode();
    for (auto _ : run) {
        benchmark::DoNotOptimize(JsonDocument::parse(text));
    }
}

void dumpOnly(benchmark::State& run) {
    const OrderedJson json = sampleState(int(run.range(0))).toJson();
    for (auto _ : run) {
        benchmark::DoNotOptimize(dumpJson(json));
    }
}

// The argument reaches sampleState through run.range(0): 200 puts 60 * 200 = 12000 target entries
// in the day records, 20 puts 1200 and 0 none.
BENCHMARK(decode)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(encode)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(parseOnly)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(dumpOnly)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

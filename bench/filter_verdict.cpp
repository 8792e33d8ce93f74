#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/filter/FilterEngine.h"

namespace kestrova {
namespace {

std::vector<std::uint8_t> chromiumHello() {
    std::ifstream file(
        std::string(KESTROVA_SOURCE_DIR) + "/tests/core/filter/fixtures/chromium.bin",
        std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// 10,000 blocked hosts, sorted as the application publishes them; with or without the host
// the captured ClientHello names.
FilterRules tenThousandHosts(bool withHelloHost) {
    FilterRules rules{{}, Date::fromSeconds(4e9), 1};
    for (int i = 0; rules.hosts.size() < 9999; ++i) {
        rules.hosts.push_back("site" + std::to_string(i) + ".example" + std::to_string(i % 97) +
                              ".com");
    }
    rules.hosts.push_back(withHelloHost ? "blocked.example.com" : "unblocked.example.com");
    std::sort(rules.hosts.begin(), rules.hosts.end());
    return rules;
}

// One unnamed HTTPS flow: its whole ClientHello arrives, is parsed and matched.
void flowVerdict(benchmark::State& state, bool blocked) {
    const auto hello = chromiumHello();
    FilterEngine engine;
    engine.applyRules(tenThousandHosts(blocked));
    FilterFlow flow{1, FlowRules::Endpoint(std::nullopt, 443, false), "app"};
    const Date now = Date::fromSeconds(1.8e9);
    const auto expected = blocked ? FilterVerdict::Kind::drop : FilterVerdict::Kind::allow;
    for (auto _ : state) {
        FilterVerdict verdict = engine.handleOutboundData(flow, 0, hello, now);
        if (verdict.kind != expected) {
            state.SkipWithError("unexpected verdict");
            break;
        }
        benchmark::DoNotOptimize(verdict);
    }
}

void BM_FlowVerdictBlocked(benchmark::State& state) {
    flowVerdict(state, true);
}
void BM_FlowVerdictAllowed(benchmark::State& state) {
    flowVerdict(state, false);
}

void BM_ServerNameOnly(benchmark::State& state) {
    const auto hello = chromiumHello();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FlowRules::TLS::serverName(hello));
    }
}

void BM_MatchOnly(benchmark::State& state) {
    FlowRules::HostIndex index(tenThousandHosts(true).hosts);
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.match("www.blocked.example.com"));
    }
}

BENCHMARK(BM_FlowVerdictBlocked);
BENCHMARK(BM_FlowVerdictAllowed);
BENCHMARK(BM_ServerNameOnly);
BENCHMARK(BM_MatchOnly);

}  // namespace
}  // namespace kestrova

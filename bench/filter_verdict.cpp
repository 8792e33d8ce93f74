#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "core/filter/FilterEngine.h"

namespace kestrova {
namespace {

std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream file(std::string(KESTROVA_SOURCE_DIR) + "/tests/core/filter/fixtures/" + name,
                       std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> chromiumHello() {
    return fixture("chromium.bin");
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

// One flow's head fed in pieces of `state.range(0)` bytes, as a client that writes little at
// a time sends it: 17 KB of HTTP headers before the Host line, or a 20000-byte ClientHello.
void headInPieces(benchmark::State& state, const char* file, int port) {
    const auto head = fixture(file);
    const auto piece = static_cast<std::size_t>(state.range(0));
    FilterEngine engine;
    engine.applyRules(tenThousandHosts(true));
    FilterFlow flow{1, FlowRules::Endpoint(std::nullopt, port, false), "app"};
    const Date now = Date::fromSeconds(1.8e9);
    std::span<const std::uint8_t> all(head);
    for (auto _ : state) {
        FilterVerdict verdict;
        for (std::size_t at = 0; at < all.size(); at += piece) {
            verdict = engine.handleOutboundData(
                flow, at, all.subspan(at, std::min(piece, all.size() - at)), now);
        }
        if (verdict.kind != FilterVerdict::Kind::drop) {
            state.SkipWithError("unexpected verdict");
            break;
        }
    }
}

void BM_HttpHeadInPieces(benchmark::State& state) {
    headInPieces(state, "http-17k-headers.bin", 80);
}
void BM_LongHelloInPieces(benchmark::State& state) {
    headInPieces(state, "tls-padded-20k.bin", 443);
}

BENCHMARK(BM_HttpHeadInPieces)->Arg(1)->Arg(1448);
BENCHMARK(BM_LongHelloInPieces)->Arg(1)->Arg(1448);
BENCHMARK(BM_FlowVerdictBlocked);
BENCHMARK(BM_FlowVerdictAllowed);
BENCHMARK(BM_ServerNameOnly);
BENCHMARK(BM_MatchOnly);

}  // namespace
}  // namespace kestrova

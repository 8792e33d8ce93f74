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

// About 200 header lines, each sent as a segment of its own, after a request line: a
// proxy's CONNECT with a Host line each time, beside a plain GET of the same size.
std::vector<std::string> headLines(bool proxy) {
    std::vector<std::string> lines{proxy ? "CONNECT allowed.example:443 HTTP/1.1\r\n"
                                         : "GET /index.html HTTP/1.1\r\n"};
    for (int i = 0; i < 200; ++i) {
        lines.push_back(proxy ? "Host: allowed.example\r\n" : "X-Trace: allowed.exa\r\n");
    }
    lines.push_back("\r\n");
    return lines;
}

// Each line handed over as the daemon does: the head gathered so far, read where it lies.
void headOneLineASegment(benchmark::State& state, bool proxy) {
    std::string head;
    std::vector<std::size_t> ends;
    for (const std::string& line : headLines(proxy)) {
        head += line;
        ends.push_back(head.size());
    }
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(head.data()),
                                            head.size());
    FilterEngine engine;
    engine.applyRules(tenThousandHosts(true));
    FilterFlow flow{1, FlowRules::Endpoint(std::nullopt, 3128, false), "app"};
    const Date now = Date::fromSeconds(1.8e9);
    // A CONNECT to an allowed name waits for what it tunnels; a plain head is judged.
    const auto expected = proxy ? FilterVerdict::Kind::peek : FilterVerdict::Kind::allow;
    for (auto _ : state) {
        FilterVerdict verdict;
        for (std::size_t end : ends) {
            verdict = engine.handleHead(flow, all.first(end), now);
        }
        engine.forget(flow.identifier);
        if (verdict.kind != expected) {
            state.SkipWithError("unexpected verdict");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(head.size());
}

void BM_ProxyHeadOneLineASegment(benchmark::State& state) {
    headOneLineASegment(state, true);
}
void BM_PlainHeadOneLineASegment(benchmark::State& state) {
    headOneLineASegment(state, false);
}

// A 64 KiB head in one piece: a Host line of 16,000 comma-separated names, each judged,
// beside a head of the same size whose one long header names nothing.
void wholeHead(benchmark::State& state, bool names) {
    std::string head = "GET / HTTP/1.1\r\nHost: ";
    if (names) {
        for (int i = 0; i < 16000; ++i) {
            const char name[] = {static_cast<char>('a' + i / 676), static_cast<char>('a' + i / 26 % 26),
                                 static_cast<char>('a' + i % 26), ','};
            head.append(name, sizeof name);
        }
        head.back() = '\r';
        head += "\n\r\n";
    } else {
        head += "allowed.example\r\nX-Pad: ";
        head.resize(16 + 16000 * 4 - 1, 'p');
        head += "\r\n\r\n";
    }
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(head.data()),
                                            head.size());
    FilterEngine engine;
    engine.applyRules(tenThousandHosts(true));
    FilterFlow flow{1, FlowRules::Endpoint(std::nullopt, 80, false), "app"};
    const Date now = Date::fromSeconds(1.8e9);
    for (auto _ : state) {
        FilterVerdict verdict = engine.handleHead(flow, all, now);
        if (verdict.kind != FilterVerdict::Kind::allow) {
            state.SkipWithError("unexpected verdict");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(head.size());
}

void BM_HeadOfSixteenThousandNames(benchmark::State& state) {
    wholeHead(state, true);
}
void BM_PlainHeadOfTheSameSize(benchmark::State& state) {
    wholeHead(state, false);
}

double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_ProxyHeadOneLineASegment)->Repetitions(10)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PlainHeadOneLineASegment)->Repetitions(10)->ComputeStatistics("min", fastest);
BENCHMARK(BM_HeadOfSixteenThousandNames)->Repetitions(10)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PlainHeadOfTheSameSize)->Repetitions(10)->ComputeStatistics("min", fastest);
BENCHMARK(BM_HttpHeadInPieces)->Arg(1)->Arg(1448);
BENCHMARK(BM_LongHelloInPieces)->Arg(1)->Arg(1448);
BENCHMARK(BM_FlowVerdictBlocked);
BENCHMARK(BM_FlowVerdictAllowed);
BENCHMARK(BM_ServerNameOnly);
BENCHMARK(BM_MatchOnly);

}  // namespace
}  // namespace kestrova

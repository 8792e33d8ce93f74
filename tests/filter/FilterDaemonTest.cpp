#include <gtest/gtest.h>

#include "Packets.h"
#include "filter/FilterDaemon.h"
#include "filter/Firewall.h"

namespace kestrova {
namespace {

using test::Bytes;
using test::Endpoints;

struct Accepted {
    std::uint32_t id;
    std::optional<std::uint32_t> mark;
    friend bool operator==(const Accepted&, const Accepted&) = default;
};

constexpr Date now = Date::fromSeconds(1'800'000'000);
constexpr std::uint32_t otherBits = 0x00000101;
const std::uint32_t allowed = VerdictMark::apply(otherBits, VerdictMark::allowed);
const std::uint32_t blocked = VerdictMark::apply(otherBits, VerdictMark::blocked);

class FilterDaemonTest : public testing::Test {
protected:
    FilterDaemonTest()
        : daemon_(
              FilterDaemon::Ports{[this](std::uint32_t id, std::optional<std::uint32_t> mark) {
                                      accepted.push_back({id, mark});
                                  },
                                  [this] { return clock; },
                                  [this](const FlowKey& key, std::optional<uid_t> uid) {
                                      asked.emplace_back(key, uid);
                                      return std::string("org.example.Browser");
                                  },
                                  [this](const FilterReport& report) { reports.push_back(report); },
                                  [this](const std::string& line) { logs.push_back(line); }}) {}

    void block(std::vector<std::string> hosts, double untilFromNow = 600) {
        daemon_.applyRules({std::move(hosts), clock.adding(untilFromNow), 1});
    }
    void send(std::uint32_t id, const Bytes& packet, FilterDaemon::Clock::time_point at = start) {
        daemon_.handle(id, otherBits, 1000, packet, at);
    }

    static inline const FilterDaemon::Clock::time_point start{};
    Date clock = now;
    FilterDaemon daemon_;
    std::vector<Accepted> accepted;
    std::vector<std::pair<FlowKey, std::optional<uid_t>>> asked;
    std::vector<FilterReport> reports;
    std::vector<std::string> logs;
};

TEST_F(FilterDaemonTest, HoldsAClientHelloSplitOverSegmentsUntilItIsWhole) {
    block({"blocked.example.com"});
    const Bytes hello = test::captured("chromium.bin");  // 2027 bytes, www.blocked.example.com
    const std::uint32_t first = 0xFFFFFF00;              // the sequence wraps inside the hello
    const Endpoints ends;
    send(1, test::tcp(ends, first, Bytes(hello.begin(), hello.begin() + 700)));
    send(2, test::tcp(ends, first + 700, Bytes(hello.begin() + 700, hello.begin() + 1400)));
    EXPECT_TRUE(accepted.empty());
    EXPECT_EQ(daemon_.heldPackets(), 2u);

    send(3, test::tcp(ends, first + 1400, Bytes(hello.begin() + 1400, hello.end())));

    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, blocked}, {2, blocked}, {3, blocked}}));
    EXPECT_EQ(reports,
              (std::vector<FilterReport>{{"www.blocked.example.com", "org.example.Browser"}}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first.destinationText(), "10.213.77.2:443");
    EXPECT_EQ(asked[0].second, 1000u);
    EXPECT_EQ(logs.back(), "dropped www.blocked.example.com for org.example.Browser");
}

TEST_F(FilterDaemonTest, ReadsDataCarriedOnASyn) {
    block({"blocked.example.com"});
    const Bytes hello = test::captured("chromium.bin");
    send(1, test::tcp({}, 5000, Bytes(hello.begin(), hello.begin() + 1000), 0x02));
    send(2, test::tcp({}, 5001 + 1000, Bytes(hello.begin() + 1000, hello.end())));
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, blocked}, {2, blocked}}));
}

TEST_F(FilterDaemonTest, FirstPacketVerdicts) {
    struct Case {
        std::string name;
        std::vector<std::string> hosts;
        double untilFromNow;
        Bytes packet;
        std::uint32_t mark;
        bool reported;
    };
    Endpoints http;
    http.destinationPort = 80;
    Endpoints v6{"fd77:213::1", 40001, "fd77:213::2", 443};
    Endpoints quic;
    Endpoints other;
    other.destinationPort = 8443;
    const Bytes tls = test::captured("curl-openssl.bin");   // blocked.example.com
    const Bytes request = test::captured("curl-http.bin");  // plain.example.net
    const std::vector<Case> cases{
        {"tls to a blocked host",
         {"blocked.example.com"},
         600,
         test::tcp({}, 1, tls),
         blocked,
         true},
        {"tls over ipv6", {"blocked.example.com"}, 600, test::tcp(v6, 1, tls), blocked, true},
        {"tls to another host", {"other.example.com"}, 600, test::tcp({}, 1, tls), allowed, false},
        {"http to a blocked host",
         {"example.net"},
         600,
         test::tcp(http, 1, request),
         blocked,
         true},
        {"rules past their until",
         {"blocked.example.com"},
         -1,
         test::tcp({}, 1, tls),
         allowed,
         false},
        {"no rules", {}, 600, test::tcp({}, 1, tls), allowed, false},
        {"bytes that are no ClientHello",
         {"blocked.example.com"},
         600,
         test::tcp({}, 1, test::text("SSH-2.0-OpenSSH\r\n")),
         allowed,
         false},
        {"udp 443 while hosts are blocked",
         {"blocked.example.com"},
         600,
         test::udp(quic, Bytes(1200, 0xC3)),
         blocked,
         false},
        {"udp 443 with nothing blocked",
         {},
         600,
         test::udp(quic, Bytes(1200, 0xC3)),
         allowed,
         false},
        {"udp 443 after until",
         {"blocked.example.com"},
         -1,
         test::udp(quic, Bytes(1200, 0xC3)),
         allowed,
         false},
        {"another port", {"blocked.example.com"}, 600, test::tcp(other, 1, tls), allowed, false},
    };
    std::uint32_t id = 0;
    std::uint16_t port = 41000;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        accepted.clear();
        reports.clear();
        block(testCase.hosts, testCase.untilFromNow);
        // Each case its own flow: patch the source port into the packet.
        Bytes packet = testCase.packet;
        const std::size_t transport = (packet[0] >> 4) == 4 ? 20 : 40;
        test::put16(packet, transport, ++port);
        send(++id, packet);
        EXPECT_EQ(accepted, (std::vector<Accepted>{{id, testCase.mark}}));
        EXPECT_EQ(reports.size(), testCase.reported ? 1u : 0u);
        // Reports are once per host every 8 s: move on for the next case to report again.
        clock = clock.adding(FilterEngine::reportInterval);
    }
}

TEST_F(FilterDaemonTest, PacketsWithoutBytesToReadPassUnmarked) {
    block({"blocked.example.com"});
    send(1, test::tcp({}, 1, {}, 0x10));  // a bare acknowledgement
    send(2, Bytes{0x45, 0x00});           // not a whole packet
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, std::nullopt}, {2, std::nullopt}}));
    EXPECT_EQ(daemon_.flows(), 0u);
}

TEST_F(FilterDaemonTest, LaterPacketsOfADecidedFlowGetItsVerdict) {
    block({"blocked.example.com"});
    const Bytes tls = test::captured("curl-openssl.bin");
    send(1, test::tcp({}, 1, tls));
    send(2, test::tcp({}, 1, tls));  // a retransmission queued before the mark was saved
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, blocked}, {2, blocked}}));
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(FilterDaemonTest, ARefusedFlowIsJudgedAgainUnderNewRulesOrOnceTheyLapse) {
    const Bytes quic(1200, 0xC3);
    block({"blocked.example.com"}, 10);
    send(1, test::udp({}, quic));
    block({"other.example.com"}, 10);  // new rules: judged again, still refused
    send(2, test::udp({}, quic));
    clock = clock.adding(10);  // their moment passes
    send(3, test::udp({}, quic));
    daemon_.applyRules(FilterRules::empty());
    send(4, test::udp({}, quic));
    EXPECT_EQ(accepted,
              (std::vector<Accepted>{{1, blocked}, {2, blocked}, {3, allowed}, {4, allowed}}));
}

TEST_F(FilterDaemonTest, AHeldFlowPassesOnceItHasWaitedTooLong) {
    block({"blocked.example.com"});
    const Bytes hello = test::captured("chromium.bin");
    send(1, test::tcp({}, 1, Bytes(hello.begin(), hello.begin() + 500)));
    daemon_.expire(start + FilterDaemon::holdLimit - std::chrono::milliseconds(1));
    EXPECT_TRUE(accepted.empty());
    daemon_.expire(start + FilterDaemon::holdLimit);
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, allowed}}));
    daemon_.expire(start + FilterDaemon::holdLimit + FilterDaemon::decidedLimit);
    EXPECT_EQ(daemon_.flows(), 0u);
}

TEST_F(FilterDaemonTest, AFlowEndingWhileHeldPasses) {
    block({"blocked.example.com"});
    const Bytes hello = test::captured("chromium.bin");
    send(1, test::tcp({}, 1, Bytes(hello.begin(), hello.begin() + 500)));
    send(2, test::tcp({}, 501, {}, 0x11));  // FIN
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, allowed}, {2, allowed}}));
}

TEST_F(FilterDaemonTest, StoppingLetsHeldPacketsGoUnmarked) {
    block({"blocked.example.com"});
    const Bytes hello = test::captured("chromium.bin");
    send(1, test::tcp({}, 1, Bytes(hello.begin(), hello.begin() + 500)));
    daemon_.stop();
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, std::nullopt}}));
    EXPECT_EQ(daemon_.flows(), 0u);
}

TEST_F(FilterDaemonTest, NewRulesAreLoggedOnce) {
    const FilterRules rules{{"blocked.example.com"}, now.adding(60), 3};
    EXPECT_TRUE(daemon_.applyRules(rules));
    EXPECT_FALSE(daemon_.applyRules(rules));
    EXPECT_EQ(logs, (std::vector<std::string>{FilterEngine::rulesLine(rules)}));
}

}  // namespace
}  // namespace kestrova

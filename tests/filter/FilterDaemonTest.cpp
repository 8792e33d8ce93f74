/*
 * Drives a FilterDaemon with built and captured packets and checks what it decides, with the
 * fixture's callbacks in place of the kernel and the program lookup. Rules go in through `block`,
 * outgoing packets through `send` or `handle`, program names through `answer`, and the server's
 * acknowledgements through `handleInbound`. What comes out gathers in lists: packets released with
 * or without a mark, marks set on whole connections, questions, reports and log lines. Time has
 * two sources: `clock` decides when rules lapse and reports repeat, while the time points given to
 * `send` and `expire` run the limits on waiting. The lists keep growing through a test, so tests
 * that loop over cases clear those they compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Packets.h"
#include "filter/FilterDaemon.h"
#include "filter/Firewall.h"

namespace kestrova {
namespace {
namespace filterdaemontest {

using test::Bytes;
using test::Endpoints;

// One packet released by the daemon. No mark means it went on without a verdict; the defaulted
// equality lets tests compare whole lists, order included.
struct Accepted {
    std::uint32_t id;
    std::optional<std::uint32_t> mark;
    friend bool operator==(const Accepted&, const Accepted&) = default;
};

constexpr Date now = Date::fromSeconds(1'800'000'000);
// Bits of the packet mark that are not part of the verdict. They go in with each packet from
// `send` and are expected back, so a verdict that overwrote them would fail the comparisons.
constexpr std::uint32_t otherBits = 0x00000101;
// Packet marks are compared whole, with the other bits merged in. The marks set on a connection,
// gathered in `marked`, are compared with the bare VerdictMark values instead.
const std::uint32_t allowed = VerdictMark::apply(otherBits, VerdictMark::allowed);
const std::uint32_t blocked = VerdictMark::apply(otherBits, VerdictMark::blocked);
// An allowed stream until the server acknowledges the bytes it was judged on.
const std::uint32_t confirming = VerdictMark::apply(otherBits, VerdictMark::confirming);

class FilterDaemonTest : public testing::Test {
protected:
    // The callbacks capture `this` and fill lists declared after daemon_, so they can be used only
    // once the whole fixture is constructed.
    FilterDaemonTest()
        : daemon_(FilterDaemon::Ports{
              [this](std::uint32_t id, std::optional<std::uint32_t> mark) {
                  accepted.push_back({id, mark});
              },
              [this] { return clock; },
              [this](const FilterDaemon::Identification& question) { asked.push_back(question); },
              [this](const FilterReport& report) { reports.push_back(report); },
              [this](const std::string& line) { logs.push_back(line); },
              [this](const FlowKey& key, std::uint32_t verdict) {
                  marked.emplace_back(key.destinationText() + " " + std::to_string(key.sourcePort),
                                      verdict);
              }}) {}

    void block(std::vector<std::string> hosts, double untilFromNow = 600) {
        // The end is counted from the fixture's clock, so a negative span gives rules that have
        // already lapsed. The rising version makes each call a new set of rules, even with the
        // same hosts.
        daemon_.applyRules({std::move(hosts), clock.adding(untilFromNow), ++version});
    }
    void send(std::uint32_t id, const Bytes& packet, FilterDaemon::Clock::time_point at = start) {
        // Sends as user 1000 and without a connection entry; tests that need the kernel's entry
        // call `handle` themselves.
        daemon_.handle(id, otherBits, 1000, packet, at);
    }
    // The program lookup answers every question asked so far.
    void answer(const std::string& app = "org.example.Browser") {
        // The questions stay in the list, so a later call answers them again. Tests that reuse the
        // fixture for several flows clear `asked` in between.
        for (const auto& question : asked) {
            daemon_.identified(question.flow, app);
        }
    }

    // Static because it serves as a default argument of `send`, where a non-static member is not
    // allowed.
    static inline const FilterDaemon::Clock::time_point start{};
    // Stands still until a test moves it, so limits are met to the exact second without sleeping.
    Date clock = now;
    std::int64_t version = 0;
    FilterDaemon daemon_;
    std::vector<Accepted> accepted;
    std::vector<FilterDaemon::Identification> asked;
    std::vector<FilterReport> reports;
    std::vector<std::string> logs;
    std::vector<std::pair<std::string, std::uint32_t>> marked;
};

TEST_F(FilterDaemonTest, TheSegmentThatCompletesAClientHelloWaitsForTheVerdict) {
    block({"blocked.example.com"});
    const Bytes hello = test::captured("chromium.bin");  // 2027 bytes, www.blocked.example.com
    const std::uint32_t first = 0xFFFFFF00;              // the sequence wraps inside the hello
    const Endpoints ends;
    send(1, test::tcp(ends, first, Bytes(hello.begin(), hello.begin() + 700)));
    // 256 bytes of the first segment come before the wrap, so this segment starts at sequence 444
    // and the third at 1144.
    send(2, test::tcp(ends, first + 700, Bytes(hello.begin() + 700, hello.begin() + 1400)));
    send(3, test::tcp(ends, first + 1400, Bytes(hello.begin() + 1400, hello.end())));
    // The receiver cannot answer a ClientHello without its end: the rest passed.
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, std::nullopt}, {2, std::nullopt}}));
    // The last segment, bytes 1400 to 2026, completes the hello and stays held while the program
    // is looked up.
    EXPECT_EQ(daemon_.heldPackets(), 1u);
    // Three packets of one flow lead to one question, asked when the host is known to be blocked.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].key.destinationText(), "10.213.77.2:443");
    EXPECT_EQ(asked[0].uid, 1000u);

    answer();

    EXPECT_EQ(accepted.back(), (Accepted{3, blocked}));
    EXPECT_EQ(reports,
              (std::vector<FilterReport>{{"www.blocked.example.com", "org.example.Browser"}}));
    EXPECT_EQ(logs.back(), "dropped www.blocked.example.com for org.example.Browser");
    // Once the flow is refused, neither its packets nor its bytes are kept.
    EXPECT_EQ(daemon_.heldPackets(), 0u);
    EXPECT_EQ(daemon_.bufferedBytes(), 0u);
}

// However the bytes are cut, repeated or reordered on the way, no byte that lets the host be
// read passes before the verdict, and the verdict is the same.
TEST_F(FilterDaemonTest, StreamsCutAnyWayGetTheSameVerdict) {
    const Bytes hello = test::captured("chromium.bin");
    // A range of offsets into the hello, with `to` just past the last byte.
    struct Piece {
        std::size_t from, to;
    };
    // Cuts the hello into runs of `size` bytes, the last one shorter where needed: by 300, the
    // 2027 bytes give seven pieces, the last being 1800 to 2027.
    auto pieces = [&](std::size_t size) {
        std::vector<Piece> list;
        for (std::size_t at = 0; at < hello.size(); at += size) {
            list.push_back({at, std::min(hello.size(), at + size)});
        }
        return list;
    };
    // Puts each copy right behind its original, so the second copy of the final piece arrives when
    // the stream is already complete.
    auto twice = [](std::vector<Piece> list) {
        std::vector<Piece> doubled;
        for (const auto& piece : list) {
            doubled.push_back(piece);
            doubled.push_back(piece);  // a retransmission
        }
        return doubled;
    };
    // The offsets written out by hand rely on the capture being 2027 bytes long. In the last cut
    // the tail comes before the bytes it follows, so the stream becomes readable only when piece
    // 100 to 1000 fills the gap.
    const std::vector<std::pair<std::string, std::vector<Piece>>> cuts{
        {"one write", pieces(hello.size())},
        {"1-byte writes", pieces(1)},
        {"5-byte writes", pieces(5)},
        {"every segment sent twice", twice(pieces(300))},
        {"a retransmission that joins earlier segments",
         {{0, 10}, {10, 20}, {0, 500}, {500, 2027}}},
        {"a segment after a gap, then the gap",
         {{0, 100}, {1000, 2027}, {100, 1000}, {1000, 2027}}},
    };
    // Raised before each use, which gives each of the twelve streams a flow of its own.
    std::uint16_t port = 42000;
    for (const std::string host : {"blocked.example.com", "other.example.com"}) {
        const bool refused = host == "blocked.example.com";
        for (const auto& [name, cut] : cuts) {
            SCOPED_TRACE(host + ": " + name);
            block({host});
            accepted.clear();
            asked.clear();
            Endpoints ends;
            ends.sourcePort = ++port;
            std::uint32_t id = 0;
            for (const auto& piece : cut) {
                send(++id, test::tcp(ends, 1000 + static_cast<std::uint32_t>(piece.from),
                                     Bytes(hello.begin() + static_cast<std::ptrdiff_t>(piece.from),
                                           hello.begin() + static_cast<std::ptrdiff_t>(piece.to))));
            }
            // Matters for the refused streams; the allowed ones raise no question, as the count
            // below checks.
            answer();
            // The packet that completed the stream, and any after it, carry the verdict.
            ASSERT_EQ(accepted.size(), cut.size());
            const auto withVerdict =
                std::count_if(accepted.begin(), accepted.end(),
                              [](const Accepted& a) { return a.mark.has_value(); });
            EXPECT_GE(withVerdict, 1);
            // Packets that passed while the host was still unreadable have no mark and are
            // skipped; the marked ones must agree. An allowed stream is marked confirming because
            // no acknowledgement has come from the server.
            for (const auto& each : accepted) {
                if (each.mark) {
                    EXPECT_EQ(*each.mark, refused ? blocked : confirming) << each.id;
                }
            }
            EXPECT_EQ(asked.size(), refused ? 1u : 0u);
            clock = clock.adding(FilterEngine::reportInterval);
        }
    }
    // Checked after all the streams, so a packet left behind by one of them would show here.
    EXPECT_EQ(daemon_.heldPackets(), 0u);
}

TEST_F(FilterDaemonTest, ReadsDataCarriedOnASyn) {
    block({"blocked.example.com"});
    const Bytes hello = test::captured("chromium.bin");
    // Flag 0x02 is SYN, which takes up one sequence number itself: data sent on a SYN at 5000
    // starts at 5001.
    send(1, test::tcp({}, 5000, Bytes(hello.begin(), hello.begin() + 1000), 0x02));
    // The first 1000 bytes fill 5001 to 6000, so this part follows at 6001. Reading the first part
    // from 5000 instead would leave a gap of one byte and no host to judge.
    send(2, test::tcp({}, 5001 + 1000, Bytes(hello.begin() + 1000, hello.end())));
    answer();
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, std::nullopt}, {2, blocked}}));
}

TEST_F(FilterDaemonTest, FirstPacketVerdicts) {
    // One packet on a flow of its own: the rules in force, the mark it must leave with, and
    // whether a report is due.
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
    // A port used for neither web protocol by default, to show that the host is read from the
    // bytes whatever the port.
    other.destinationPort = 8443;
    const Bytes tls = test::captured("curl-openssl.bin");   // blocked.example.com
    const Bytes request = test::captured("curl-http.bin");  // plain.example.net
    // An allowed TCP flow leaves as confirming until the server acknowledges it, while an allowed
    // datagram gets the final mark at once. Datagrams to port 443 are refused while there are
    // blocked hosts, and without a report, since no host was read from them.
    const std::vector<Case> cases{
        {"tls to a blocked host",
         {"blocked.example.com"},
         600,
         test::tcp({}, 1, tls),
         blocked,
         true},
        {"tls over ipv6", {"blocked.example.com"}, 600, test::tcp(v6, 1, tls), blocked, true},
        {"tls to another host",
         {"other.example.com"},
         600,
         test::tcp({}, 1, tls),
         confirming,
         false},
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
         confirming,
         false},
        {"no rules", {}, 600, test::tcp({}, 1, tls), confirming, false},
        {"bytes that are no ClientHello",
         {"blocked.example.com"},
         600,
         test::tcp({}, 1, test::text("SSH-2.0-OpenSSH\r\n")),
         confirming,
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
        {"tls on another port",
         {"blocked.example.com"},
         600,
         test::tcp(other, 1, tls),
         blocked,
         true},
        {"http on another port", {"example.net"}, 600, test::tcp(other, 1, request), blocked, true},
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
        // The upper half of the first byte is the IP version. The transport header follows 20
        // bytes of IPv4 header or 40 of IPv6, and TCP and UDP both begin with the source port.
        const std::size_t transport = (packet[0] >> 4) == 4 ? 20 : 40;
        test::put16(packet, transport, ++port);
        send(++id, packet);
        answer();
        // Otherwise the next `answer` would also name the program for flows already finished.
        asked.clear();
        // The comparison is with the whole list, so the packet must come out exactly once.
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
    // Neither packet may take a place in the flow table, as there is nothing to judge them by.
    EXPECT_EQ(daemon_.flows(), 0u);
}

// Both packets are waiting when the answer comes; one answer must release both, and the host is
// reported once.
TEST_F(FilterDaemonTest, LaterPacketsOfADecidedFlowGetItsVerdict) {
    block({"blocked.example.com"});
    const Bytes tls = test::captured("curl-openssl.bin");
    send(1, test::tcp({}, 1, tls));
    send(2, test::tcp({}, 1, tls));  // a retransmission queued before the mark was saved
    answer();
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, blocked}, {2, blocked}}));
    EXPECT_EQ(reports.size(), 1u);
}

// Ports are reused: a new connection on the ports of one refused a moment ago is judged
// by its own bytes.
TEST_F(FilterDaemonTest, ANewConnectionOnTheSamePortsIsJudgedAnew) {
    block({"blocked.example.com"});
    send(1, test::tcp({}, 1000, test::captured("curl-openssl.bin")));         // blocked.example.com
    send(2, test::tcp({}, 1000, test::captured("curl-openssl.bin")));         // its retransmission
    // Its sequence number is far from 1000, which has to be enough to tell the connections apart,
    // as `send` gives no connection entry. The rule does not cover the host this request names, so
    // only its own bytes lead to the right verdict.
    send(3, test::tcp({}, 3'000'000'000u, test::captured("curl-http.bin")));  // another one
    answer();
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, blocked}, {2, blocked}, {3, confirming}}));
}

TEST_F(FilterDaemonTest, ARefusalWhoseProgramStaysUnknownIsReportedWithoutIt) {
    block({"blocked.example.com"});
    send(1, test::tcp({}, 1, test::captured("curl-openssl.bin")));
    // One millisecond short of the limit the packet must still wait; at the limit itself it is let
    // go.
    daemon_.expire(start + FilterDaemon::identifyLimit - std::chrono::milliseconds(1));
    EXPECT_TRUE(accepted.empty());
    daemon_.expire(start + FilterDaemon::identifyLimit);
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, blocked}}));
    // An empty program name in the report stands for a program that was not identified in time.
    EXPECT_EQ(reports, (std::vector<FilterReport>{{"blocked.example.com", ""}}));
    answer();  // too late: nothing more happens
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(FilterDaemonTest, ARefusedFlowIsJudgedAgainUnderNewRulesOrOnceTheyLapse) {
    const Bytes quic(1200, 0xC3);
    // The packets below share one flow, so each verdict shows whether the earlier refusal was
    // looked at again.
    block({"blocked.example.com"}, 10);
    send(1, test::udp({}, quic));
    block({"other.example.com"}, 10);  // new rules: judged again, still refused
    send(2, test::udp({}, quic));
    // The clock now equals the rules' end exactly, so the end moment itself no longer belongs to
    // the block.
    clock = clock.adding(10);  // their moment passes
    send(3, test::udp({}, quic));
    daemon_.applyRules(FilterRules::empty());
    send(4, test::udp({}, quic));
    EXPECT_EQ(accepted,
              (std::vector<Accepted>{{1, blocked}, {2, blocked}, {3, allowed}, {4, allowed}}));
}

// Time never lets an undecided flow through: it is reset.
TEST_F(FilterDaemonTest, AFlowUndecidedTooLongIsReset) {
    block({"blocked.example.com"});
    const Bytes hello = test::captured("chromium.bin");
    // One byte shows too little to read a host and passes unmarked.
    send(1, test::tcp({}, 1, Bytes(hello.begin(), hello.begin() + 1)));
    // The stream starts at sequence 1, so offset 999 belongs at 1000. Offsets 1 to 998 are
    // missing, and the segment is held because it cannot be read yet.
    send(2, test::tcp({}, 1000, Bytes(hello.begin() + 999, hello.begin() + 1200)));  // after a gap
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, std::nullopt}}));
    daemon_.expire(start + FilterDaemon::undecidedLimit - std::chrono::milliseconds(1));
    EXPECT_EQ(accepted.size(), 1u);
    // The flow is refused at the limit itself. The held packet leaves with the blocked mark, and
    // the flow and its bytes are forgotten.
    daemon_.expire(start + FilterDaemon::undecidedLimit);
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, std::nullopt}, {2, blocked}}));
    EXPECT_EQ(daemon_.flows(), 0u);
    EXPECT_EQ(daemon_.bufferedBytes(), 0u);
}

// Ways a client could make the daemon read other bytes than the server gets: each refuses
// the flow, whether or not anything is blocked at the moment.
TEST_F(FilterDaemonTest, BytesTheServerMayReadOtherwiseRefuseTheFlow) {
    const Bytes head = test::text("GET / HTTP/1.1\r\nHost: allowed.test\r\n\r\n");
    const Bytes other = test::text("GET / HTTP/1.1\r\nHost: blocked.test\r\n\r\n");
    // Cut inside the host name, after "allowed.", so the flow is still undecided when the next
    // segment arrives.
    const Bytes opening(head.begin(), head.begin() + 30);
    // The last segment is the one that must be refused; those before it may already have passed.
    struct Case {
        std::string name;
        std::vector<Bytes> segments;  // each sent in turn
    };
    Endpoints http;
    http.destinationPort = 80;
    // Flags 0x38 are URG, ACK and PSH. Sequence 31 follows directly on the 30 bytes of `opening`.
    // The two requests have the same length and differ from offset 22 on, where the host name
    // begins, so the overlap in the last case, offsets 20 to 29, holds bytes that disagree.
    const std::vector<Case> cases{
        {"urgent byte first", {test::tcp(http, 1, test::text("x"), 0x38)}},
        {"urgent byte inside the head",
         {test::tcp(http, 1, opening), test::tcp(http, 31, test::text("x"), 0x38)}},
        {"bytes already read come again unlike before",
         {test::tcp(http, 1, opening), test::tcp(http, 1, other)}},
        {"bytes from before the first seen that overlap it unlike it",
         {test::tcp(http, 21, Bytes(head.begin() + 20, head.begin() + 30)),
          test::tcp(http, 1, other)}},
    };
    // The second round has an empty host list, so a refusal there can come only from the way the
    // bytes were sent.
    for (const bool blocking : {true, false}) {
        block(blocking ? std::vector<std::string>{"blocked.test"} : std::vector<std::string>{});
        for (const auto& testCase : cases) {
            SCOPED_TRACE(testCase.name + (blocking ? ", blocking" : ", nothing blocked"));
            accepted.clear();
            // The port keeps rising through both rounds, so no case meets a flow left by another.
            ++http.sourcePort;
            std::uint32_t id = 0;
            // Taken as a copy because the source port is written into it; the table is used again
            // in the second round. Offset 20 fits since these packets are IPv4.
            for (Bytes segment : testCase.segments) {
                test::put16(segment, 20, http.sourcePort);
                send(++id, segment);
            }
            answer();
            ASSERT_FALSE(accepted.empty());
            EXPECT_EQ(accepted.back(), (Accepted{id, blocked}));
        }
    }
}

// A retransmission that says what was read changes nothing.
TEST_F(FilterDaemonTest, ARetransmissionOfTheSameBytesIsNoConflict) {
    block({"blocked.test"});
    Endpoints http;
    http.destinationPort = 80;
    const Bytes head = test::text("GET / HTTP/1.1\r\nHost: allowed.test\r\n\r\n");
    // The cuts at 20 and 25 both fall before the end of the host name, so the verdict has to wait
    // for the third segment, which repeats the first 25 bytes and adds the rest.
    send(1, test::tcp(http, 1, Bytes(head.begin(), head.begin() + 20)));
    send(2, test::tcp(http, 1, Bytes(head.begin(), head.begin() + 25)));
    send(3, test::tcp(http, 1, head));
    EXPECT_EQ(accepted,
              (std::vector<Accepted>{{1, std::nullopt}, {2, std::nullopt}, {3, confirming}}));
}

// A first flight with a low hop limit may die before the server and come again saying
// something else: the verdict holds only for the bytes the server acknowledges.
TEST_F(FilterDaemonTest, AnAllowedFlowIsConfirmedByTheServersAcknowledgement) {
    block({"blocked.test"});
    Endpoints http;
    http.destinationPort = 80;
    // The client's endpoints swapped round, for packets coming back from the server.
    const Endpoints server{http.destination, 80, http.source, http.sourcePort};
    const Bytes head = test::text("GET / HTTP/1.1\r\nHost: allowed.test\r\n\r\n");
    const Bytes other = test::text("GET / HTTP/1.1\r\nHost: blocked.test\r\n\r\n");
    // The head is 38 bytes from sequence 1, so `end` is 39, the lowest acknowledgement that covers
    // all of it.
    const auto end = static_cast<std::uint32_t>(1 + head.size());
    // Allowed without a question about the program, so it leaves at once, with the confirming
    // mark.
    send(1, test::tcp(http, 1, head));
    send(2, test::tcp(http, 1, head));                  // the same bytes again
    send(3, test::tcp(http, end, test::text("more")));  // bytes after the head
    // Copies of the server's packets: the packets themselves went on.
    daemon_.handleInbound(test::tcp(server, 7, {}, 0x10, end - 1), start);
    EXPECT_EQ(accepted,
              (std::vector<Accepted>{{1, confirming}, {2, std::nullopt}, {3, std::nullopt}}));
    // The acknowledgement of 38 leaves the last byte of the head open, so nothing may be allowed
    // yet.
    EXPECT_TRUE(marked.empty());
    // Now the whole head is covered. The connection is marked allowed and the bytes kept for
    // comparison are dropped.
    daemon_.handleInbound(test::tcp(server, 7, {}, 0x10, end), start);
    EXPECT_EQ(marked, (std::vector<std::pair<std::string, std::uint32_t>>{
                          {"10.213.77.2:80 40000", VerdictMark::allowed}}));
    EXPECT_EQ(daemon_.bufferedBytes(), 0u);
    send(4, test::tcp(http, end, test::text("more")));
    EXPECT_EQ(accepted.back(), (Accepted{4, allowed}));

    accepted.clear();
    http.sourcePort += 1;
    send(6, test::tcp(http, 1, head));
    // Same sequence numbers but another host, sent while the first bytes are unacknowledged. The
    // mismatch refuses the flow, and the packet after it is refused as well.
    send(7, test::tcp(http, 1, other));       // what the server gets instead
    send(8, test::tcp(http, 1, head, 0x38));  // urgent data
    EXPECT_EQ(accepted, (std::vector<Accepted>{{6, confirming}, {7, blocked}, {8, blocked}}));

    // Allowed on a later segment whose forerunner never reached the filter: the forerunner,
    // sent again, has the stream read from its true start.
    accepted.clear();
    http.sourcePort += 1;
    // Starts at offset 20, just before the host name, so it looks like neither protocol and is
    // allowed for the time being.
    send(10, test::tcp(http, 21, Bytes(other.begin() + 20, other.end())));
    send(11, test::tcp(http, 1, other));
    // Needed here because the stream, read from its true start, names a blocked host, and the
    // refusal waits for the program.
    answer();
    EXPECT_EQ(accepted, (std::vector<Accepted>{{10, confirming}, {11, blocked}}));

    // A server that never acknowledges: refused once an undecided flow would be.
    http.sourcePort += 1;
    send(9, test::tcp(http, 1, head));
    // Nothing is held for this flow, since its packet has already left, so the refusal shows as a
    // mark on the connection.
    daemon_.expire(start + FilterDaemon::undecidedLimit);
    EXPECT_EQ(marked.back(), (std::pair<std::string, std::uint32_t>{"10.213.77.2:80 40003",
                                                                    VerdictMark::blocked}));
}

// Refused by new rules before the server's acknowledgement came: a late one changes nothing.
TEST_F(FilterDaemonTest, ALateAcknowledgementDoesNotAllowAFlowRefusedMeanwhile) {
    block({"blocked.test"});
    Endpoints http;
    http.destinationPort = 80;
    const Endpoints server{http.destination, 80, http.source, http.sourcePort};
    const Bytes head = test::text("GET / HTTP/1.1\r\nHost: allowed.test\r\n\r\n");
    send(1, test::tcp(http, 1, head));
    // The flow is allowed but unconfirmed at this point, and the new rules refuse it as they are
    // applied, without waiting for another packet.
    block({"allowed.test"});
    daemon_.handleInbound(
        test::tcp(server, 7, {}, 0x10, static_cast<std::uint32_t>(1 + head.size())), start);
    // The list has to hold this one mark; an allowed mark added by the acknowledgement would fail
    // the comparison.
    EXPECT_EQ(marked, (std::vector<std::pair<std::string, std::uint32_t>>{
                          {"10.213.77.2:80 40000", VerdictMark::blocked}}));
}

// A connection closed as soon as its server answered, and another on the same ports a few
// milliseconds later: the kernel's conntrack entry tells them apart whatever their sequence
// numbers, and the first one's late acknowledgement allows nothing of the second.
TEST_F(FilterDaemonTest, AConnectionReusingThePortsIsJudgedAnew) {
    block({"blocked.test"});
    const Bytes allowedHead = test::text("GET / HTTP/1.1\r\nHost: allowed.test\r\n\r\n");
    const Bytes blockedHead = test::text("GET / HTTP/1.1\r\nHost: blocked.test\r\n\r\n");
    const auto end = static_cast<std::uint32_t>(1 + allowedHead.size());
    struct Case {
        const char* what;
        const char* family;
        // Counted from the first connection's sequence of 1: 2 ms at 15,625 a millisecond is
        // 31,250, and 5 ms is 78,125. At 0 ms both start at the same number, so only the entry
        // separates them.
        std::uint32_t secondSequence;  // Linux moves it ~15.6k a millisecond
        bool acknowledgedFirst;        // the first one's copy came before the second's bytes
    };
    const Case cases[] = {
        {"0 ms, acknowledgement late", "10.213.77.2", 1, false},
        {"2 ms, acknowledgement late", "10.213.77.2", 1 + 31'250, false},
        {"5 ms, acknowledgement first", "fd77:213::2", 1 + 78'125, true},
        {"5 ms, acknowledgement late", "fd77:213::2", 1 + 78'125, false},
    };
    std::uint32_t entry = 100;
    std::uint16_t port = 41000;
    for (const Case& c : cases) {
        accepted.clear();
        marked.clear();
        Endpoints http;
        http.destinationPort = 80;
        http.sourcePort = ++port;
        http.destination = c.family;
        // A colon occurs only in the IPv6 address, so it picks a source of the same family.
        http.source = std::string(c.family).find(':') != std::string::npos ? "fd77:213::1"
                                                                              : "10.213.77.1";
        const Endpoints server{http.destination, 80, http.source, http.sourcePort};
        // Two entries with different ids on the same addresses and ports; the zero is a connection
        // mark without a verdict.
        const ConnectionEntry first{++entry, 0};
        const ConnectionEntry second{++entry, 0};
        daemon_.handle(1, otherBits, 1000, test::tcp(http, 1, allowedHead), start, first);
        // Acknowledges the first connection's head and is handed in under the first entry, either
        // before the second connection's bytes or after its verdict.
        const Bytes copy = test::tcp(server, 7, {}, 0x10, end);
        if (c.acknowledgedFirst) {
            daemon_.handleInbound(copy, start, first);
        }
        daemon_.handle(2, otherBits, 1000, test::tcp(http, c.secondSequence, blockedHead), start,
                       second);
        answer();
        if (!c.acknowledgedFirst) {
            daemon_.handleInbound(copy, start, first);
        }
        EXPECT_EQ(accepted, (std::vector<Accepted>{{1, confirming}, {2, blocked}})) << c.what;
        // Only allowed marks are counted. One is right when the acknowledgement came in time for
        // the first connection; a late one must add none, as it would now open the second.
        const auto allowedMarks = std::count_if(marked.begin(), marked.end(), [](const auto& m) {
            return m.second == VerdictMark::allowed;
        });
        EXPECT_EQ(allowedMarks, c.acknowledgedFirst ? 1 : 0) << c.what;
    }
}

// The flow table full of datagrams: a flow allowed on bytes the server never acknowledged
// (they died on the way) is refused as it is forgotten, and its retransmission, whose
// connection the kernel still marks as unconfirmed, is refused too.
TEST_F(FilterDaemonTest, AFlowForgottenBeforeItsAcknowledgementIsRefused) {
    block({"blocked.test"});
    Endpoints http;
    http.destinationPort = 80;
    const ConnectionEntry entry{7, 0};
    // Allowed but not acknowledged, and the oldest flow in the table from here on.
    daemon_.handle(1, otherBits, 1000,
                   test::tcp(http, 1, test::text("GET / HTTP/1.1\r\nHost: allowed.test\r\n\r\n")),
                   start, entry);
    Endpoints datagrams;
    datagrams.destinationPort = 443;
    // Together with the flow above this makes one more than the table holds, so the oldest has to
    // go.
    for (std::uint32_t i = 0; i < FilterDaemon::maxFlows; ++i) {
        datagrams.sourcePort = static_cast<std::uint16_t>(1024 + i % 60000);
        datagrams.source = "10.213." + std::to_string(100 + i / 60000) + ".1";
        send(100 + i, test::udp(datagrams, test::text("x")));
    }
    EXPECT_EQ(marked.front(), (std::pair<std::string, std::uint32_t>{"10.213.77.2:80 40000",
                                                                     VerdictMark::blocked}));
    accepted.clear();
    // The daemon has forgotten this flow; what it can go by is the entry's mark, which still says
    // confirming. One packet has other bits in that mark and the next has none, so the verdict
    // part must be recognised in both.
    daemon_.handle(2, otherBits, 1000,
                   test::tcp(http, 1, test::text("GET / HTTP/1.1\r\nHost: blocked.test\r\n\r\n")),
                   start, {7, VerdictMark::confirming | otherBits});
    // Sequence 39 is right behind the 38 bytes of the head.
    daemon_.handle(3, otherBits, 1000, test::tcp(http, 39, test::text("later bytes")), start,
                   {7, VerdictMark::confirming});
    EXPECT_EQ(accepted, (std::vector<Accepted>{{2, blocked}, {3, blocked}}));
}

// Forgotten, a keep-alive connection opened before a block would go on unjudged after it.
TEST_F(FilterDaemonTest, AFlowUndecidedTooLongIsResetEvenWithNothingBlocked) {
    Endpoints http;
    http.destinationPort = 80;
    // One byte of a request passes unmarked and leaves the flow undecided, with no packet held.
    // The refusal can therefore reach it only as a mark on the connection.
    send(1, test::tcp(http, 1, test::text("G")));
    daemon_.expire(start + FilterDaemon::undecidedLimit);
    EXPECT_EQ(marked, (std::vector<std::pair<std::string, std::uint32_t>>{
                          {"10.213.77.2:80 40000", VerdictMark::blocked}}));
}

// However many connections come after it, one allowed earlier is never forgotten into
// passing: the oldest remembered connection is refused to make room.
TEST_F(FilterDaemonTest, WhenTheRememberedListIsFullTheOldestIsRefused) {
    const Bytes request = test::text("GET / HTTP/1.1\r\nHost: a.test\r\n\r\n");
    Endpoints ends;
    ends.destinationPort = 80;
    // Runs one past the limit, so exactly one connection has to make room.
    for (std::size_t i = 0; i <= FilterDaemon::maxRemembered; ++i) {
        // Four source addresses share each port: i = 0 to 3 use port 10000 from .10 to .13, and i
        // = 4 moves on to 10001.
        ends.sourcePort = static_cast<std::uint16_t>(10000 + i / 4);
        ends.source = "10.213.77." + std::to_string(10 + i % 4);
        send(static_cast<std::uint32_t>(i), test::tcp(ends, 1, request));
    }
    EXPECT_EQ(daemon_.remembered(), FilterDaemon::maxRemembered);
    // Still unacknowledged, it leaves the flow table at the same moment, which refuses it too.
    const std::set<std::pair<std::string, std::uint32_t>> refused(marked.begin(), marked.end());
    // A set, because the oldest connection may be marked by both the list and the table. The text
    // has no source address, so it narrows the connection down to those on port 10000.
    EXPECT_EQ(refused, (std::set<std::pair<std::string, std::uint32_t>>{
                           {"10.213.77.2:80 10000", VerdictMark::blocked}}));
}

TEST_F(FilterDaemonTest, WhenTheTableIsFullTheOldestUndecidedFlowIsReset) {
    block({"blocked.example.com"});
    const Bytes part(100, 0x16);
    Bytes start5{0x16, 0x03, 0x01, 0x02, 0x00};  // a record of 512 bytes, begun
    Endpoints ends;
    // One flow more than the table holds. Each stays undecided, because its record has begun but
    // its contents do not follow.
    for (std::size_t i = 0; i <= FilterDaemon::maxFlows; ++i) {
        ends.sourcePort = static_cast<std::uint16_t>(10000 + i / 4);
        ends.source = "10.213.77." + std::to_string(10 + i % 4);
        send(static_cast<std::uint32_t>(i), test::tcp(ends, 1, start5));
    }
    EXPECT_EQ(daemon_.flows(), FilterDaemon::maxFlows);
    // Exactly one flow makes room. Its packet had already passed, so the refusal is a mark on the
    // connection.
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0], (std::pair<std::string, std::uint32_t>{"10.213.77.2:443 10000",
                                                                VerdictMark::blocked}));
    for (const auto& each : accepted) {
        EXPECT_EQ(each.mark, std::nullopt);  // nothing was let through with a verdict
    }
}

// Heads held in memory stay within the byte budget however they come: the oldest flow still
// holding bytes is reset to make room, whether undecided or allowed but not yet acknowledged.
TEST_F(FilterDaemonTest, HeldBytesStayWithinTheBudget) {
    block({"blocked.test"});
    // Padding a header to 60,000 bytes without a blank line gives a request whose head never ends,
    // so the flow stays undecided and its bytes are kept.
    std::string unended = "GET / HTTP/1.1\r\nX-Pad: ";
    unended.resize(60'000, 'p');
    // The same padding with a host and an end, 60,024 bytes in all. It is allowed, but its bytes
    // are kept until the server acknowledges them.
    std::string named = unended + "\r\nHost: allowed.test\r\n\r\n";
    const struct {
        const char* name;
        Bytes head;
    } cases[] = {{"unended heads", test::text(unended)},
                 {"allowed heads never acknowledged", test::text(named)}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Clears the flows of the case before, so that port 20000 is the oldest flow again.
        daemon_.stop();
        marked.clear();
        Endpoints http;
        http.destinationPort = 80;
        // Enough heads to fill the budget about twice over, so some have to be dropped whatever
        // the size of one.
        const std::size_t count = 2 * FilterDaemon::maxBufferedBytes / testCase.head.size();
        for (std::size_t i = 0; i < count; ++i) {
            http.sourcePort = static_cast<std::uint16_t>(20000 + i);
            send(static_cast<std::uint32_t>(i), test::tcp(http, 1, testCase.head));
            // Checked after each packet, so going over the budget for a moment fails as well.
            ASSERT_LE(daemon_.bufferedBytes(), FilterDaemon::maxBufferedBytes) << i;
        }
        ASSERT_FALSE(marked.empty());
        EXPECT_EQ(marked.front(), (std::pair<std::string, std::uint32_t>{"10.213.77.2:80 20000",
                                                                         VerdictMark::blocked}));
    }
}

// Rules that start blocking a host end the connections allowed to it before them.
TEST_F(FilterDaemonTest, NewRulesRefuseConnectionsAllowedEarlier) {
    // `refused` tells whether the rules applied at the end must cut this flow off.
    struct Case {
        std::string name;
        Bytes packet;
        bool refused;
    };
    Endpoints http;
    http.destinationPort = 80;
    Endpoints v6{"fd77:213::1", 40001, "fd77:213::2", 443};
    const std::vector<Case> cases{
        {"tls to the host", test::tcp({}, 1, test::captured("curl-openssl.bin")), true},
        {"tls over ipv6", test::tcp(v6, 1, test::captured("curl-openssl.bin")), true},
        {"http to another host", test::tcp(http, 1, test::captured("curl-http.bin")), false},
        {"udp to 443", test::udp({}, Bytes(1200, 0xC3)), true},
        {"bytes that name no host", test::tcp({}, 1, test::text("SSH-2.0-OpenSSH\r\n")), false},
    };
    for (const bool earlierRules : {false, true}) {
        SCOPED_TRACE(earlierRules ? "allowed under other rules" : "allowed with nothing blocked");
        // Forgets the flows and remembered connections of the first round, which the count at the
        // end depends on.
        daemon_.stop();
        marked.clear();
        if (earlierRules) {
            block({"other.example.com"});
        } else {
            daemon_.applyRules(FilterRules::empty());
        }
        // The cases get ports 43001 to 43005 in order, which makes 43004 the datagram flow removed
        // from the expected list below.
        std::uint16_t port = 43000;
        std::vector<std::string> expected;
        for (const auto& testCase : cases) {
            Bytes packet = testCase.packet;
            const std::size_t transport = (packet[0] >> 4) == 4 ? 20 : 40;
            test::put16(packet, transport, ++port);
            // With earlier rules in place, the flows that are to survive are left out, which is
            // why nothing is remembered at the end of that round.
            if (testCase.refused || !earlierRules) {
                send(port, packet);
            }
            // The expected text is made from the parsed packet, so it has the same form as the
            // entries in `marked`.
            if (testCase.refused) {
                FlowKey key = parsePacket(packet)->key;
                expected.push_back(key.destinationText() + " " + std::to_string(port));
            }
        }
        // No packet follows, so the marks checked next come from applying the rules alone.
        block({"blocked.example.com"});
        std::vector<std::string> refused;
        for (const auto& [flow, verdict] : marked) {
            EXPECT_EQ(verdict, VerdictMark::blocked);
            refused.push_back(flow);
        }
        if (earlierRules) {
            // Datagrams to 443 were refused under the earlier rules already.
            std::erase_if(expected, [](const std::string& flow) {
                return flow.find("43004") != std::string::npos;
            });
        }
        // Both lists are sorted because the order in which flows are refused is not part of what
        // is tested.
        std::sort(refused.begin(), refused.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(refused, expected);
        // The TLS connections are gone from the list by now, and bytes that named no host did not
        // enter it.
        EXPECT_EQ(daemon_.remembered(), earlierRules ? 0u : 1u);  // the http one
    }
}

TEST_F(FilterDaemonTest, StoppingLetsHeldPacketsGoUnmarked) {
    block({"blocked.example.com"});
    const Bytes hello = test::captured("chromium.bin");
    // The first 500 bytes are too few to read the host and pass at once.
    send(1, test::tcp({}, 1, Bytes(hello.begin(), hello.begin() + 500)));
    // Follows a gap of offsets 500 to 998, so it is still held when the daemon stops.
    send(2, test::tcp({}, 1000, Bytes(hello.begin() + 999, hello.begin() + 1200)));
    daemon_.stop();
    // Stopping gives the held packet no verdict, unlike a time limit, which would mark it blocked.
    EXPECT_EQ(accepted, (std::vector<Accepted>{{1, std::nullopt}, {2, std::nullopt}}));
    EXPECT_EQ(daemon_.flows(), 0u);
}

// Bytes outside plain host name characters are written as \x and two hex digits, blanks and line
// breaks included, so a name stays one word on one log line. Colons and square brackets are kept
// for addresses with ports. Names longer than 253 characters, the most a DNS name can have, are
// cut there and end in three dots.
TEST(FilterDaemonLog, NamesThatAreNoHostNamesAreEscaped) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"www.example.com", "www.example.com"},
        {"[fd00::1]:80", "[fd00::1]:80"},
        {"evil\nfilter stopped: 0", "evil\\x0afilter\\x20stopped:\\x200"},
        {"a\x1b[31m.example.com", "a\\x1b[31m.example.com"},
        {"caf\xc3\xa9.example", "caf\\xc3\\xa9.example"},
        {std::string(300, 'a'), std::string(253, 'a') + "..."},
    };
    for (const auto& [name, logged] : cases) {
        EXPECT_EQ(FilterEngine::droppedLine({name, "org.example.Browser"}),
                  "dropped " + logged + " for org.example.Browser")
            << name;
    }
}

TEST_F(FilterDaemonTest, NewRulesAreLoggedOnce) {
    const FilterRules rules{{"blocked.example.com"}, now.adding(60), 3};
    // Drops whatever was logged before, so the list compared below holds just what these two calls
    // write.
    logs.clear();
    // The result tells whether the rules were new: the same set a second time gives false and adds
    // no line.
    EXPECT_TRUE(daemon_.applyRules(rules));
    EXPECT_FALSE(daemon_.applyRules(rules));
    EXPECT_EQ(logs, (std::vector<std::string>{FilterEngine::rulesLine(rules)}));
}

}  // namespace filterdaemontest
}  // namespace
}  // namespace kestrova

/*
 * Checks the engine that decides, flow by flow, whether outgoing traffic is allowed, dropped or
 * peeked at further. Tests install rules with applyRules, offer a flow by name and port, or feed
 * its first bytes with their offsets, and compare whole verdicts, reports included. Undecided
 * bytes are held under the flow's identifier, so tests also count what stays buffered after a
 * verdict, the end of a flow or a stop. Time enters only as an argument, so expiry and report
 * intervals need no waiting. An engine remembers earlier calls: independent cases each build their
 * own, while step tables share one on purpose.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Fixtures.h"
#include "core/filter/FilterEngine.h"

namespace kestrova {

// Readable failures.
void PrintTo(const FilterVerdict& verdict, std::ostream* out) {
    // GoogleTest finds PrintTo through the namespace of its argument, so it stays beside
    // FilterVerdict, outside the unnamed namespace. The array is indexed by the enum's integer
    // value, so its order has to follow FilterVerdict::Kind.
    const char* kinds[] = {"allow", "drop", "peek"};
    *out << kinds[static_cast<int>(verdict.kind)] << " pass " << verdict.passBytes << " peek "
         << verdict.peekBytes;
    // The report is optional: a drop may come without one, and the failure text then shows the
    // difference.
    if (verdict.report) {
        *out << " report " << verdict.report->host << " in " << verdict.report->app;
    }
}

namespace {
namespace filterenginetest {

using Kind = FilterVerdict::Kind;
using namespace test;

// 2026-12-14 13:14:19 UTC. It must stay above `rules`, which is computed from it, because globals
// of one file are initialised from top to bottom.
const Date now = Date::fromSeconds(1797254059);
// Version 4, two hosts, ending one hour after `now`. A listed host covers its subdomains too, so
// a.example.org is refused through example.org, while example.com matches neither entry.
const FilterRules rules{{"blocked.example.com", "example.org"}, now.adding(3600), 4};

// Tests that ask for buffered(1) rely on the default identifier. A name of nullopt makes a flow of
// which only port and protocol are known.
FilterFlow flow(std::optional<std::string> name, int port, bool udp = false,
                std::uint64_t identifier = 1) {
    return {identifier, FlowRules::Endpoint(name, port, udp), "org.mozilla.firefox"};
}

// The result of applyRules is not checked, since it is false for rules equal to those already
// held, and some cases pass the empty rules a new engine starts with.
FilterEngine engineWith(const FilterRules& in) {
    FilterEngine engine;
    engine.applyRules(in);
    return engine;
}

// The drop expected for a refused name. Verdicts compare together with their report, so the
// program must be the one flow() sets, and the host must be spelled as the engine reports it: in
// lower case, with any trailing dots kept.
FilterVerdict report(const std::string& host) {
    FilterVerdict verdict = FilterVerdict::drop();
    verdict.report = FilterReport{host, "org.mozilla.firefox"};
    return verdict;
}

TEST(FilterEngine, NewFlowVerdicts) {
    // Ended one second before `now` but lists the same hosts, so only the time can explain the
    // allow.
    const FilterRules expired{rules.hosts, now.adding(-1), 5};
    struct Case {
        const char* what;
        FilterRules rules;
        FilterFlow flow;
        FilterVerdict expected;
    };
    // Without rules in force everything here passes, even unnamed UDP 443. With them a host name
    // decides at once. An IP literal counts as no name: UDP 443 is then dropped, UDP 53 passes,
    // and TCP asks for the first 8192 bytes whatever the port.
    const Case cases[] = {
        {"no rules", FilterRules::empty(), flow("blocked.example.com", 443), {}},
        {"rules past their moment", expired, flow("blocked.example.com", 443), {}},
        {"no rules, unnamed UDP 443", FilterRules::empty(), flow(std::nullopt, 443, true), {}},
        {"listed name", rules, flow("blocked.example.com", 443), report("blocked.example.com")},
        {"www. form in capitals", rules, flow("WWW.Blocked.Example.COM", 80),
         report("www.blocked.example.com")},
        {"subdomain over UDP", rules, flow("a.example.org", 443, true), report("a.example.org")},
        {"absolute name", rules, flow("example.org.", 443), report("example.org.")},
        {"other name", rules, flow("example.com", 443), {}},
        {"unnamed UDP 443", rules, flow(std::nullopt, 443, true), FilterVerdict::drop()},
        {"IPv4 literal over UDP 443", rules, flow("10.0.0.1", 443, true), FilterVerdict::drop()},
        {"unnamed UDP 53", rules, flow(std::nullopt, 53, true), {}},
        {"unnamed TCP 443", rules, flow(std::nullopt, 443), FilterVerdict::peek(8192)},
        {"IPv6 literal TCP 80", rules, flow("2001:db8::1", 80), FilterVerdict::peek(8192)},
        {"unnamed TCP 22", rules, flow("10.0.0.1", 22), FilterVerdict::peek(8192)},
        {"unnamed TCP 8080", rules, flow(std::nullopt, 8080), FilterVerdict::peek(8192)},
    };
    for (const Case& c : cases) {
        // A new engine for each case keeps the report history empty. A host reported a moment ago
        // would be dropped without a report, and that verdict would not compare equal.
        FilterEngine engine = engineWith(c.rules);
        EXPECT_EQ(engine.handleNewFlow(c.flow, now), c.expected) << c.what;
    }
}

TEST(FilterEngine, PeeksFurtherUntilTheClientHelloIsWhole) {
    FilterEngine engine = engineWith(rules);
    const auto hello = fixture("chromium.bin");
    const auto tls = flow(std::nullopt, 443);
    std::span<const std::uint8_t> all(hello);

    // A peek counts from the start of the flow and asks for the bytes held plus 8192: 300 held
    // gives 8492, 600 held gives 8792.
    EXPECT_EQ(engine.handleOutboundData(tls, 0, all.first(300), now), FilterVerdict::peek(8492));
    EXPECT_EQ(engine.handleOutboundData(tls, 0, all.first(600), now), FilterVerdict::peek(8792));
    EXPECT_EQ(engine.buffered(1), 600u);
    // Bytes already held change nothing.
    EXPECT_EQ(engine.handleOutboundData(tls, 100, all.subspan(100, 200), now),
              FilterVerdict::peek(8792));
    EXPECT_EQ(engine.buffered(1), 600u);
    // This segment begins exactly where the held bytes end, which completes the hello. The name in
    // it decides, and the buffer is freed together with the verdict.
    EXPECT_EQ(engine.handleOutboundData(tls, 600, all.subspan(600), now),
              report("www.blocked.example.com"));
    EXPECT_EQ(engine.bufferedFlows(), 0u);

    const auto other = fixture("curl-openssl.bin");
    // An allow has to free the buffer just as a drop does. Here the hello arrives whole in a
    // single call, and its name is on no list.
    FilterEngine unlisted = engineWith({{"example.org"}, now.adding(60), 1});
    EXPECT_EQ(unlisted.handleOutboundData(tls, 0, other, now), FilterVerdict::allow());
    EXPECT_EQ(unlisted.bufferedFlows(), 0u);
}

TEST(FilterEngine, ReadsHttpByItsContent) {
    FilterEngine engine = engineWith(rules);
    const auto http = flow(std::nullopt, 80);
    // Eight bytes are held, so the peek is 8 + 8192 = 8200. It stays there after the next call,
    // because bytes past a gap do not count as held.
    EXPECT_EQ(engine.handleOutboundData(http, 0, bytes("GET / HT"), now),
              FilterVerdict::peek(8200));
    // Bytes past a gap wait for it to fill.
    EXPECT_EQ(engine.handleOutboundData(http, 16, bytes("Host: a.example.org\r\n\r\n"), now),
              FilterVerdict::peek(8200));
    // Counts only the unbroken run from offset 0; the Host line waiting at offset 16 is left out.
    EXPECT_EQ(engine.buffered(1), 8u);
    // These eight bytes fill offsets 8 to 15. The run then joins the Host line kept from offset
    // 16, so the request is complete without that line being sent again.
    EXPECT_EQ(engine.handleOutboundData(http, 8, bytes("TP/1.1\r\n"), now),
              report("a.example.org"));
    // Port 80 alone does not make a flow HTTP: a first line of another protocol is let through at
    // once, with nothing held. Identifier 2 keeps it apart from the flow above.
    EXPECT_EQ(engine.handleOutboundData(flow(std::nullopt, 80, false, 2), 0,
                                        bytes("SSH-2.0-OpenSSH_9.2\r\n"), now),
              FilterVerdict::allow());
    EXPECT_EQ(engine.bufferedFlows(), 0u);
}

// A proxy request is judged by its own names at once and, when they pass, by the flight it
// tunnels; a name with a byte no host name holds is refused and reported as it came.
TEST(FilterEngine, JudgesAProxyRequestAndWhatItTunnels) {
    struct Case {
        const char* what;
        std::string first;  // the proxy request, fed alone
        FilterVerdict afterRequest;
        std::string tunnelled;
        FilterVerdict afterTunnel;
    };
    // A SOCKS 5 greeting (version 5, one method, no authentication) and the start of a CONNECT
    // request that gives a domain name. The length 7 is needed because the bytes include NULs,
    // where a plain literal would end.
    const std::string socks5("\x05\x01\x00\x05\x01\x00\x03", 7);
    const std::string getBlocked = "GET / HTTP/1.1\r\nHost: example.org\r\n\r\n";
    const std::string getAllowed = "GET / HTTP/1.1\r\nHost: example.com\r\n\r\n";
    // The CONNECT request that passes is 54 bytes long, hence the 54 in its peek. In the SOCKS row
    // 0x0C counts the 12 bytes of the name with its NUL, and 01 BB is port 443: 1 + 12 + 2 = 15
    // bytes. That literal is split after \x0C because the `e` of example would be read as one more
    // hex digit.
    const Case cases[] = {
        {"CONNECT to a listed name", "CONNECT example.org:443 HTTP/1.1\r\n\r\n",
         report("example.org"), "", {}},
        {"CONNECT to another name, a listed request",
         "CONNECT example.com:80 HTTP/1.1\r\nHost: example.com\r\n\r\n", FilterVerdict::peek(54 + FilterEngine::peekSize),
         getBlocked, report("example.org")},
        {"CONNECT to another name, another request",
         "CONNECT example.com:80 HTTP/1.1\r\nHost: example.com\r\n\r\n", FilterVerdict::peek(54 + FilterEngine::peekSize),
         getAllowed, FilterVerdict::allow()},
        {"SOCKS 5 to a name with a NUL", socks5 + std::string("\x0C" "example.com\0\x01\xBB", 15),
         report(std::string("example.com\0", 12)), "", {}},
        {"a Host with a NUL", std::string("GET / HTTP/1.1\r\nHost: example.com\0\r\n\r\n", 38),
         report(std::string("example.com\0", 12)), "", {}},
    };
    for (const Case& c : cases) {
        FilterEngine engine = engineWith(rules);
        const auto proxied = flow(std::nullopt, 3128);
        EXPECT_EQ(engine.handleOutboundData(proxied, 0, bytes(c.first), now), c.afterRequest)
            << c.what;
        // Rows with nothing tunnelled were decided by the request itself. The others go on at the
        // request's size, since offsets count from the start of the flow and not of the tunnel.
        if (!c.tunnelled.empty()) {
            EXPECT_EQ(engine.handleOutboundData(proxied, c.first.size(), bytes(c.tunnelled), now),
                      c.afterTunnel)
                << c.what;
        }
        EXPECT_EQ(engine.bufferedFlows(), 0u) << c.what;
    }
}

// A name with all its trailing dots taken off is the host proxies reach; one with an empty
// label is read by each proxy its own way and refused, wherever in the flow it comes.
TEST(FilterEngine, NamesAreJudgedWithoutTheirTrailingDotsAndEmptyLabelsRefused) {
    struct Case {
        std::string name;
        FilterVerdict expected;
    };
    // The report keeps the dots as they came. goexample.org.. is neither a listed host nor a
    // subdomain of one, so it is refused for the empty label between its last two dots. A single
    // trailing dot makes no empty label, so example.com. passes.
    const Case cases[] = {
        {"example.org.", report("example.org.")},
        {"example.org..", report("example.org..")},
        {"example.org...", report("example.org...")},
        {"www.example.org..", report("www.example.org..")},
        {"goexample.org..", report("goexample.org..")},
        {"a..example.com", report("a..example.com")},
        {".example.com", report(".example.com")},
        {"example.com.", FilterVerdict::allow()},
        {"example.com", FilterVerdict::allow()},
    };
    // The name's length travels in one byte, so a name here can have at most 255 bytes. 01 BB is
    // port 443.
    const auto socks5 = [](const std::string& name) {
        return std::string("\x05\x01\x00\x05\x01\x00\x03", 7) +
               static_cast<char>(name.size()) + name + "\x01\xBB";
    };
    const auto tls = [](const std::string& name) {
        const Bytes hello = record(clientHello(serverName(bytes(name))));
        return std::string(hello.begin(), hello.end());
    };
    // std::function gives lambdas of different types one element type. CONNECT and the absolute
    // form also send a Host of example.com, which passes, so a refusal there can come only from
    // the request line. A failure prints the index: 0 and 1 are Host headers, 2 to 4 request
    // lines, 5 is SOCKS and 6 TLS.
    const std::function<std::string(const std::string&)> carriers[] = {
        [](const std::string& name) { return "GET / HTTP/1.1\r\nHost: " + name + "\r\n\r\n"; },
        [](const std::string& name) {
            return "GET / HTTP/1.1\r\nHost: " + name + ":80\r\n\r\n";
        },
        [](const std::string& name) {
            return "CONNECT " + name + ":443 HTTP/1.1\r\nHost: example.com\r\n\r\n";
        },
        [](const std::string& name) {
            return "GET http://" + name + "/ HTTP/1.1\r\nHost: example.com\r\n\r\n";
        },
        [](const std::string& name) { return "GET //" + name + "/ HTTP/1.1\r\n\r\n"; },
        socks5,
        tls,
    };
    for (const Case& c : cases) {
        for (std::size_t carrier = 0; carrier < std::size(carriers); ++carrier) {
            // With a shared engine the second carrier would repeat a name already reported at this
            // same `now`, and its report would be withheld.
            FilterEngine engine = engineWith(rules);
            const std::string head = carriers[carrier](c.name);
            FilterVerdict verdict = engine.handleOutboundData(flow(std::nullopt, 3128), 0,
                                                              bytes(head), now);
            // A SOCKS or CONNECT request to an allowed name waits for what it tunnels.
            if (c.expected.kind == Kind::allow && verdict.kind == Kind::peek) {
                // This request names no host, so nothing in it can refuse the flow. It is sent
                // only where an allow is expected: a peek for a name that must be refused stays as
                // it is and fails the comparison below.
                verdict = engine.handleOutboundData(flow(std::nullopt, 3128), head.size(),
                                                    bytes("GET / HTTP/1.1\r\n\r\n"), now);
            }
            EXPECT_EQ(verdict, c.expected) << c.name << " in carrier " << carrier;
        }
    }
}

// Servers with large limits take such a head, whatever Host comes after the cap.
TEST(FilterEngine, RefusesAnHttpHeadUnendedAtTheCap) {
    FilterEngine engine = engineWith(rules);
    const auto http = flow(std::nullopt, 80);
    std::string head = "GET / HTTP/1.1\r\nX: ";
    // One byte short of the cap and without the blank line that ends a head. Bytes held plus
    // peekSize would go past the cap, so the peek is limited to bufferCap.
    std::string almost = head + std::string(FilterEngine::bufferCap - 1 - head.size(), 'a');
    EXPECT_EQ(engine.handleOutboundData(http, 0, bytes(almost), now),
              FilterVerdict::peek(FilterEngine::bufferCap));
    // The byte that fills the buffer forces a decision. No host has been read by then, so the drop
    // carries no report.
    EXPECT_EQ(engine.handleOutboundData(http, almost.size(), bytes("a"), now),
              FilterVerdict::drop());
    EXPECT_EQ(engine.bufferedFlows(), 0u);
}

// Whatever the shape of a flow's first bytes, fed as the network cuts them, the engine holds
// the flow until they decide, and any name they give that is listed refuses it.
TEST(FilterEngine, DecidesOnlyOnceTheHeadIsWhole) {
    const Bytes listed = serverName(bytes("blocked.example.com"));
    const Bytes hello = clientHello(listed);
    // Gives a hello of exactly `size` bytes by padding the plain one, which is 83 bytes here:
    // helloOf(60000) adds 59917. The difference must be at least 4, the size of the padding
    // extension's own header.
    auto helloOf = [&](std::size_t size) { return clientHello(listed + padding(size - hello.size())); };
    const FilterVerdict blocked = report("blocked.example.com");
    struct Case {
        const char* what;
        int port;
        Bytes input;
        std::size_t segment;
        FilterVerdict expected;
    };
    // The 60000-byte hello in four records takes 60020 bytes and still fits. The 16000-byte one in
    // one-byte records takes 6 bytes for each, 96000 in all, and is dropped: the cap applies to
    // the bytes as sent, record headers included. Several rows put a protocol on an unusual port,
    // since content decides and not the port.
    const Case cases[] = {
        {"empty record first", 443, fixture("tls-empty-record-first.bin"), 1448, blocked},
        {"alert and change_cipher_spec first", 443, fixture("tls-alert-first.bin"), 100, blocked},
        {"a record per byte", 443, fixture("tls-one-byte-records.bin"), 1, blocked},
        {"20000-byte hello", 443, fixture("tls-padded-20k.bin"), 1448, blocked},
        {"60000-byte hello", 443, fragmented(helloOf(60000), 16384), 65535, blocked},
        {"hello declared past the cap", 443, fixture("tls-declared-70k.bin"), 1448,
         FilterVerdict::drop()},
        {"hello in small records past the cap", 443, fragmented(helloOf(16000), 1), 1448,
         FilterVerdict::drop()},
        {"captured hello in two records", 443, fixture("chromium-two-records.bin"), 1,
         report("www.blocked.example.com")},
        {"absolute form", 80, fixture("http-absolute-form.bin"), 7, blocked},
        {"second Host", 80, fixture("http-two-hosts.bin"), 1448, blocked},
        {"bare LF, leading empty lines", 80, fixture("http-bare-lf.bin"), 3, blocked},
        {"folded Host", 80, fixture("http-folded-host.bin"), 1, blocked},
        {"17 KB of headers first", 80, fixture("http-17k-headers.bin"), 1448, blocked},
        {"unlisted", 80, fixture("curl-http.bin"), 5, {}},
        {"hello on 8443", 8443, fragmented(hello, 16384), 7, blocked},
        {"HTTP on 8080", 8080, bytes("GET / HTTP/1.1\r\nHost: blocked.example.com\r\n\r\n"), 9,
         blocked},
        {"a proxy's CONNECT on 3128", 3128,
         bytes("CONNECT blocked.example.com:443 HTTP/1.1\r\n\r\n"), 9, blocked},
        {"HTTP on 443", 443, fixture("http-two-hosts.bin"), 1448, blocked},
    };
    for (const Case& c : cases) {
        // A fixture that cannot be opened reads as empty. The loop would then never run, and the
        // untouched verdict would match the row that expects `{}`.
        ASSERT_FALSE(c.input.empty()) << c.what;
        FilterEngine engine = engineWith(rules);
        const auto head = flow(std::nullopt, c.port);
        std::span<const std::uint8_t> all(c.input);
        FilterVerdict verdict;
        for (std::size_t at = 0; at < all.size(); at += c.segment) {
            verdict = engine.handleOutboundData(
                head, at, all.subspan(at, std::min(c.segment, all.size() - at)), now);
            // The flow is decided. Feeding on would replace the verdict under test with the answer
            // to later bytes.
            if (verdict.kind != Kind::peek) {
                break;
            }
            // Each peek has to ask for more than is held, or the flow would wait without getting
            // any new byte, and for no more than the buffer can take.
            ASSERT_LE(verdict.peekBytes, FilterEngine::bufferCap) << c.what;
            ASSERT_GT(verdict.peekBytes, engine.buffered(1)) << c.what;
        }
        EXPECT_EQ(verdict, c.expected) << c.what;
        EXPECT_EQ(engine.bufferedFlows(), 0u) << c.what;
    }
}

// Segments are placed by their offset; ones that bring nothing new (empty, repeated, past the
// bytes read) change nothing, however many come.
TEST(FilterEngine, PlacesSegmentsByOffset) {
    const std::string request = "GET / HTTP/1.1\r\nHost: blocked.example.com\r\n\r\n";
    auto peek = [](std::size_t held) { return FilterVerdict::peek(held + FilterEngine::peekSize); };
    struct Step {
        std::uint64_t offset;
        std::string bytes;
        int times;
        std::size_t buffered;
        FilterVerdict expected;
    };
    // The request has 45 bytes. Its first 16 stay held through repeats, an inner piece and an
    // empty one; the tail from 30 is set aside and a byte at the cap is ignored. Bytes 10 to 21
    // then overlap six held ones and add six, giving 22, and bytes 22 to 29 close the gap to the
    // tail. That last step runs once because its verdict releases the buffer.
    const Step steps[] = {
        {0, "", 1000, 0, peek(0)},
        {0, request.substr(0, 16), 1, 16, peek(16)},
        {0, request.substr(0, 16), 1000, 16, peek(16)},
        {4, request.substr(4, 6), 1000, 16, peek(16)},
        {16, "", 1000, 16, peek(16)},
        {30, request.substr(30), 1000, 16, peek(16)},  // past a gap: kept aside
        {FilterEngine::bufferCap, "x", 1000, 16, peek(16)},
        {10, request.substr(10, 12), 1, 22, peek(22)},
        {22, request.substr(22, 8), 1, 0, report("blocked.example.com")},
    };
    FilterEngine engine = engineWith(rules);
    const auto http = flow(std::nullopt, 80);
    for (const Step& step : steps) {
        for (int time = 0; time < step.times; ++time) {
            ASSERT_EQ(engine.handleOutboundData(http, step.offset, bytes(step.bytes), now),
                      step.expected)
                << step.offset << " " << step.bytes;
        }
        EXPECT_EQ(engine.buffered(1), step.buffered) << step.offset << " " << step.bytes;
    }
}

// Names come from other machines and processes: no name can break or forge a log line, and a
// name with odd bytes is still judged.
TEST(FilterEngine, LogLinesHoldOnlyPrintableText) {
    FilterEngine engine = engineWith(rules);
    const std::string forged = "x\nfilter stopped: 15";
    // The ending puts this odd name under a listed host, so it has to be dropped and reported with
    // its line break intact. Only the log line escapes it.
    const std::string listedForged = forged + ".example.org";
    FilterVerdict verdict = engine.handleOutboundData(
        flow(std::nullopt, 443), 0, record(clientHello(serverName(bytes(listedForged)))), now);
    // An ASSERT, because the next statement dereferences the report.
    ASSERT_EQ(verdict, report(listedForged));
    EXPECT_EQ(FilterEngine::droppedLine(*verdict.report),
              "dropped x\\x0afilter\\x20stopped:\\x2015.example.org for org.mozilla.firefox");
    struct Case {
        FilterReport report;
        const char* line;
    };
    // Spaces are escaped because they separate the words of the line: a name containing ` for app`
    // could otherwise pose as the program. A backslash becomes \x5c, so a name that spells out
    // \x0a cannot be taken for an escaped line break. Bytes outside ASCII are escaped one by one.
    const Case cases[] = {
        {{"a.example.org", ""}, "dropped a.example.org for an unknown program"},
        {{forged, "app"}, "dropped x\\x0afilter\\x20stopped:\\x2015 for app"},
        {{"a.test", "evil\r\ndropped b.test for app"},
         "dropped a.test for evil\\x0d\\x0adropped\\x20b.test\\x20for\\x20app"},
        {{"\xC3\xA4.test\\x0a", "a\x7F"}, "dropped \\xc3\\xa4.test\\x5cx0a for a\\x7f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterEngine::droppedLine(c.report), c.line);
    }
}

TEST(FilterEngine, BuffersGoWhenTheFlowEndsOrTheFilterStops) {
    FilterEngine engine = engineWith(rules);
    const auto hello = fixture("chromium.bin");
    std::span<const std::uint8_t> all(hello);
    engine.handleOutboundData(flow(std::nullopt, 443, false, 1), 0, all.first(100), now);
    engine.handleOutboundData(flow(std::nullopt, 443, false, 2), 0, all.first(100), now);
    // Ends flow 1 alone; flow 2 keeps its 100 bytes until the stop.
    engine.handleOutboundDataComplete(1);
    EXPECT_EQ(engine.bufferedFlows(), 1u);
    // Stopping frees the buffers but keeps the rules, so flows that come later are still judged by
    // them.
    engine.stop();
    EXPECT_EQ(engine.bufferedFlows(), 0u);
    EXPECT_EQ(engine.rules(), rules);
    // A flow inspected across the stop starts again: its later bytes wait for its first ones.
    EXPECT_EQ(engine.handleOutboundData(flow(std::nullopt, 443, false, 2), 100,
                                        all.subspan(100, 50), now),
              FilterVerdict::peek(8192));
    // The 50 bytes came at offset 100 with nothing before them, so none count as held and the peek
    // above is 0 + 8192.
    EXPECT_EQ(engine.buffered(2), 0u);
    // Clears flow 2, so that the last count speaks for flow 3 alone.
    engine.forget(2);
    // Rules whose moment has passed let data through and hold nothing.
    EXPECT_EQ(engine.handleOutboundData(flow(std::nullopt, 443, false, 3), 0, all.first(100),
                                        rules.until),
              FilterVerdict::allow());
    // The call above passed `until` itself as the time: the rules have already ended at that very
    // moment, not just after it.
    EXPECT_EQ(engine.bufferedFlows(), 0u);
}

TEST(FilterEngine, ReportsEachHostAtMostOnceEveryEightSeconds) {
    FilterEngine engine = engineWith(rules);
    struct Step {
        double at;
        const char* host;
        bool reported;
    };
    // The interval runs from the last report made and includes its end: 7.9 is too early and 8 is
    // due. A withheld report does not restart it, or the one at 7.9 would have silenced the one at
    // 8. Each host has its own interval, so a.blocked.example.com is due at 1 and again at 9.
    const Step steps[] = {
        {0, "blocked.example.com", true},   {1, "blocked.example.com", false},
        {1, "a.blocked.example.com", true}, {7.9, "blocked.example.com", false},
        {8, "blocked.example.com", true},   {8.5, "a.blocked.example.com", false},
        {9, "a.blocked.example.com", true}, {16.9, "a.blocked.example.com", false},
    };
    for (const Step& step : steps) {
        FilterVerdict verdict = engine.handleNewFlow(flow(step.host, 443), now.adding(step.at));
        // Only the report is limited. The flow is dropped every time.
        EXPECT_EQ(verdict.kind, Kind::drop) << step.at;
        EXPECT_EQ(verdict.report.has_value(), step.reported) << step.host << " at " << step.at;
    }
    // Hosts whose interval ran out are let go as soon as another report is due.
    EXPECT_EQ(engine.reportedHosts(), 2u);
    // By 30 the reports made at 8 and 9 are both more than eight seconds old, so this one clears
    // them and leaves only example.org.
    engine.handleNewFlow(flow("example.org", 443), now.adding(30));
    EXPECT_EQ(engine.reportedHosts(), 1u);
}

TEST(FilterEngine, TakesNewRulesOnlyWhenTheyDiffer) {
    FilterEngine engine;
    EXPECT_EQ(engine.rules(), FilterRules::empty());
    // True means that the rules changed. Equal rules answer false, and going back to the empty
    // ones counts as a change.
    EXPECT_TRUE(engine.applyRules(rules));
    EXPECT_FALSE(engine.applyRules(rules));
    EXPECT_TRUE(engine.applyRules(FilterRules::empty()));
    // The end is `now` plus 3600 seconds, 13:14:19 moved to 14:14:19, written in UTC.
    EXPECT_EQ(FilterEngine::rulesLine(rules),
              "rules v4: 2 host(s) until 2026-12-14 14:14:19 +0000");
    EXPECT_EQ(FilterEngine::rulesLine(FilterRules::empty()),
              "rules v0: 0 host(s) until 0001-01-01 00:00:00 +0000");
}

}  // namespace filterenginetest
}  // namespace
}  // namespace kestrova

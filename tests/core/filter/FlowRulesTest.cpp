/*
 * Checks how the first bytes a client sends are turned into the host names they ask for, and how
 * such a name is matched against a blocked list. Most tests are tables: a row holds the input and
 * the expected answer, and describe() flattens the Parse variant into text so that rows compare
 * plain strings. TLS::serverName and HTTP::host are tested on their own, then through head, which
 * picks the reader from the content and follows proxy requests into what they tunnel.
 * HTTP::changes is held to the full reader: where it reports no change, a fresh reading must still
 * be needMore. The last test holds the plain list match and HostIndex to the same answers.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "core/filter/FlowRules.h"

namespace kestrova {
namespace {
namespace flowrulestest {

using FlowRules::Found;
using FlowRules::NeedMore;
using FlowRules::NotFound;
using FlowRules::Oversized;
using FlowRules::Parse;
using namespace test;

std::string describe(const Parse& parse) {
    if (const auto* found = std::get_if<Found>(&parse)) {
        std::string text = "found";
        for (std::string_view name : found->names()) {
            text.append(" ").append(name);
        }
        return text;
    }
    if (std::holds_alternative<Oversized>(parse)) {
        return "oversized";
    }
    if (std::holds_alternative<FlowRules::Unreadable>(parse)) {
        return "unreadable";
    }
    // A NeedMore can already carry names, as when a CONNECT has been read and its tunnel is still
    // empty. Printing them keeps "needMore blocked.test" apart from plain "needMore". The byte
    // count it also holds is left out here and compared directly where it matters.
    if (const auto* more = std::get_if<NeedMore>(&parse)) {
        std::string text = "needMore";
        for (const std::string& name : more->named) {
            text.append(" ").append(name);
        }
        return text;
    }
    // NotFound is what remains. An alternative added to Parse without a branch above would also
    // print as notFound and could satisfy rows that expect it.
    return "notFound";
}

TEST(FlowRules, EndpointTurnsLiteralsIntoNoName) {
    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> hostname;
    };
    // A name made of digits and dots is dropped, in one group as in seven, and so is an IPv6
    // literal with or without a zone. One letter is enough to keep it: 1.2.3a stays a name. Kept
    // names come back in lower case, beyond ASCII too, and an empty name becomes no name rather
    // than an empty string.
    const Case cases[] = {
        {"Example.COM", "example.com"},
        {"192.168.1.20", std::nullopt},
        {"12345", std::nullopt},
        {"1.2.3.4.5.6.7", std::nullopt},
        {"\u0661\u0662.\u0663", std::nullopt},  // Arabic-Indic digits are numeric too
        {"::1", std::nullopt},
        {"fe80::1%eth0", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"1.2.3a", "1.2.3a"},
        {"\u00C9COLE.fr", "\u00E9cole.fr"},
    };
    for (const Case& c : cases) {
        FlowRules::Endpoint endpoint(c.name, 443, true);
        EXPECT_EQ(endpoint.hostname, c.hostname) << c.name.value_or("(none)");
        // Port and protocol must come through even for the rows that lose their name.
        EXPECT_EQ(endpoint.port, 443);
        EXPECT_TRUE(endpoint.isUDP);
    }
}

TEST(FlowRules, CapturedClientHellosGiveTheirServerName) {
    struct Case {
        const char* file;
        const char* host;
    };
    const Case cases[] = {
        {"curl-openssl.bin", "blocked.example.com"},
        {"openssl-s_client-mixedcase.bin", "mixed.case.example.org"},
        {"chromium.bin", "www.blocked.example.com"},
        {"chromium-two-records.bin", "www.blocked.example.com"},
    };
    for (const Case& c : cases) {
        Bytes hello = fixture(c.file);
        // An empty fixture would leave the prefix loop below with nothing to run, so the test
        // stops here instead.
        ASSERT_FALSE(hello.empty()) << c.file;
        EXPECT_EQ(describe(FlowRules::TLS::serverName(hello)), std::string("found ") + c.host)
            << c.file;
        // Every shorter start of the same bytes may still become it.
        for (std::size_t size = 0; size < hello.size(); ++size) {
            // The cuts run from zero bytes to one byte short of the whole, so a reader that
            // answers early, on a name seen before the message is complete, fails here. ASSERT
            // ends the test at the first wrong cut.
            ASSERT_EQ(describe(FlowRules::TLS::serverName(cut(hello, size))), "needMore")
                << c.file << " cut at " << size;
        }
    }
}

// Handshake bytes are joined across records before they are read, so a message may be split even
// inside its 4-byte header, as in the row with 2 bytes in the first record. A record of another
// type in the middle of the message ends the reading as notFound.
TEST(FlowRules, MalformedClientHellos) {
    Bytes name = bytes("site.example");
    Bytes hello = clientHello(serverName(name));
    Bytes other = extension(0x0017, {});
    Bytes serverHello = hello;
    // Byte 0 of a handshake message is its type, 1 for a ClientHello and 2 for a ServerHello. Only
    // the copy is changed, so hello stays usable in the rows below.
    serverHello[0] = 2;
    struct Case {
        const char* what;
        Bytes input;
        const char* expected;
    };
    // Bytes that more input could complete give needMore; a wrong content or message type, or an
    // inner length that overruns the message, gives notFound. In the 512-byte row the record
    // header announces 0x0200 bytes, the handshake header's 4 plus 508, but 4 + 196 = 200 follow.
    // The name length past its extension is tolerated: it says 7 where the extension holds abc,
    // and the reader runs on into the defg behind it, because the message still has those bytes.
    const Case cases[] = {
        {"four bytes", {22, 3, 1, 2}, "needMore"},
        {"application data record", record(hello, 23), "notFound"},
        {"major version 2", record(hello, 22, 2), "found site.example"},
        {"empty record", {22, 3, 1, 0, 0}, "needMore"},
        {"512 announced, 200 present", Bytes{22, 3, 1, 2, 0} + cut(clientHello({}, 508), 4) + Bytes(196, 1),
         "needMore"},
        {"server hello", record(serverHello), "notFound"},
        {"first record shorter than the handshake header",
         record(cut(hello, 2)) + record(Bytes(hello.begin() + 2, hello.end())),
         "found site.example"},
        {"second record cut short",
         record(cut(hello, 2)) + cut(record(Bytes(hello.begin() + 2, hello.end())), 20),
         "needMore"},
        {"second record not a handshake",
         record(cut(hello, 10)) + record(Bytes(hello.begin() + 10, hello.end()), 23), "notFound"},
        {"declared length beyond the bytes", record(clientHello(serverName(name), 4000)),
         "needMore"},
        {"declared length cuts the name off", record(clientHello(serverName(name), 60)),
         "notFound"},
        {"too short for a ClientHello", record(clientHello({}, 20)), "notFound"},
        {"no server_name", record(clientHello(other)), "notFound"},
        {"server_name after another extension", record(clientHello(other + serverName(name))),
         "found site.example"},
        {"name type 1 only", record(clientHello(serverName(name, 1))), "notFound"},
        {"upper-case name", record(clientHello(serverName(bytes("WWW.Site.EXAMPLE")))),
         "found www.site.example"},
        // A server may still take such a name; it is judged as it came.
        {"name not UTF-8", record(clientHello(serverName({'A', 0xC3, 0x28, 'b'}))),
         "found a\xC3(b"},
        {"empty name", record(clientHello(serverName({}))), "notFound"},
        {"name length past the message",
         record(clientHello(extension(0, u16(103) + Bytes{0} + u16(100) + bytes("abc")))),
         "notFound"},
        {"name length past its extension only",
         record(
             clientHello(extension(0, u16(6) + Bytes{0} + u16(7) + bytes("abc")) + bytes("defg"))),
         "found abcdefg"},
        {"extension longer than the extensions", record(clientHello(u16(0x17) + u16(50))),
         "notFound"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(FlowRules::TLS::serverName(c.input)), c.expected) << c.what;
    }
}

// Empty records, alerts and change_cipher_spec are passed over before the message starts, and
// empty records also between its pieces. They still count towards maxHeadBytes, so a stream of
// nothing but empty records ends as oversized instead of waiting on.
TEST(FlowRules, ClientHelloRecordsAndSize) {
    Bytes blocked = serverName(bytes("blocked.test"));
    Bytes hello = clientHello(blocked);
    Bytes empty = record({});
    Bytes alert = record({1, 0}, 21);
    Bytes changeCipherSpec = record({1}, 20);
    // Fills the extensions up to a ClientHello of `size` bytes in all.
    auto helloOf = [&](std::size_t size) {
        // The padding takes up exactly the bytes still to be added. The size asked for must not be
        // below hello.size(), as the unsigned subtraction would wrap.
        return clientHello(blocked + padding(size - hello.size()));
    };
    Bytes big = helloOf(20000);
    // A record header takes 5 bytes, so with its four headers the stream is exactly maxHeadBytes
    // long, and the hello's last byte is the last one the reader may look at.
    Bytes largest = helloOf(FlowRules::maxHeadBytes - 4 * 5);  // four records
    // A record header of 5 bytes and a handshake header of 4 leave maxHeadBytes - 9 for the body,
    // and one more is declared here. The row passes on just the first 4 bytes, so the refusal has
    // to come from the declared length, without waiting for the data.
    Bytes tooLarge = clientHello({}, FlowRules::maxHeadBytes - 5 - 4 + 1);
    Bytes ofEmptyRecords;
    // Dividing by the 5 bytes of an empty record and adding one puts the stream just past
    // maxHeadBytes without a single handshake byte in it.
    for (std::size_t i = 0; i < FlowRules::maxHeadBytes / 5 + 1; ++i) {
        ofEmptyRecords.insert(ofEmptyRecords.end(), empty.begin(), empty.end());
    }
    // The list length 26 is the sum of three entries, each a type byte, a two-byte length and the
    // name: 3 + 5, 3 + 12 and 3 + 0. The last, empty entry must add no name.
    Bytes twoNames = extension(0, u16(26) + Bytes{0} + u16(5) + bytes("a.one") + Bytes{0} +
                                      u16(12) + bytes("blocked.test") + Bytes{0} + u16(0));
    struct Case {
        const char* what;
        Bytes input;
        const char* expected;
    };
    // Names are reported once the hello is whole: the name comes ahead of the padding, yet the
    // stream cut at 19000 bytes gives a bare needMore. Cutting the one-byte records at 6 * size -
    // 1 leaves the final header without its byte. In the row of small records 20000 bytes grow to
    // 120000, and the first 65536 hold just 10922 whole records, so the hello is oversized
    // although the same bytes in larger records are found.
    const Case cases[] = {
        {"empty record first", empty + record(hello), "found blocked.test"},
        {"empty records, an alert and change_cipher_spec first",
         empty + alert + empty + changeCipherSpec + record(hello), "found blocked.test"},
        {"empty records between the pieces",
         record(cut(hello, 3)) + empty + empty + record(Bytes(hello.begin() + 3, hello.end())),
         "found blocked.test"},
        {"one byte a record", fragmented(hello, 1), "found blocked.test"},
        {"one byte a record, cut", cut(fragmented(hello, 1), 6 * hello.size() - 1), "needMore"},
        {"20000 bytes in records of 16384", fragmented(big, 16384), "found blocked.test"},
        {"20000 bytes, second record cut", cut(fragmented(big, 16384), 19000), "needMore"},
        {"a hello that ends on the last byte read", fragmented(largest, 16384), "found blocked.test"},
        {"declared one byte too long", record(cut(tooLarge, 4)), "oversized"},
        {"declared 16 MiB", record({1, 0xFF, 0xFF, 0xFF}), "oversized"},
        {"small records past the bytes read", cut(fragmented(helloOf(20000), 1), 65536),
         "oversized"},
        {"nothing but empty records", ofEmptyRecords, "oversized"},
        {"a name of another type first", record(clientHello(extension(
                                              0, u16(12) + Bytes{1} + u16(3) + bytes("abc") +
                                                     Bytes{0} + u16(3) + bytes("xyz")))),
         "found xyz"},
        {"every host_name counts, empty ones none", record(clientHello(twoNames)),
         "found a.one blocked.test"},
        {"a second server_name extension", record(clientHello(serverName(bytes("a.one")) + blocked)),
         "found a.one blocked.test"},
        {"names before a malformed extension", record(clientHello(blocked + u16(0x17) + u16(50))),
         "found blocked.test"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(FlowRules::TLS::serverName(c.input)), c.expected) << c.what;
    }
    // More bytes change nothing before the record's end and the next header.
    Bytes records = fragmented(big, 16384);
    // The first record ends at 5 + 16384 = 16389 bytes and the next header takes 5 more, so at 300
    // bytes in, 16394 is the earliest size worth reading again.
    EXPECT_EQ(FlowRules::TLS::serverName(cut(records, 300)), Parse{NeedMore{16394}});
    // The first record is whole now, but what follows cannot be sized before its header has
    // arrived, so the target stays at 16394.
    EXPECT_EQ(FlowRules::TLS::serverName(cut(records, 16389)), Parse{NeedMore{16394}});
    // With the second header in hand the rest is known: 20000 - 16384 = 3616 bytes follow it,
    // which brings the target to the end of the stream at 20010.
    EXPECT_EQ(FlowRules::TLS::serverName(cut(records, 16394)), Parse{NeedMore{records.size()}});
}

// A Host line does not settle the answer by itself. "GET / HTTP/1.1" with one complete Host line
// is still needMore, because another Host line could follow before the empty line that ends the
// head.
TEST(FlowRules, HttpHost) {
    struct Case {
        std::string request;
        const char* expected;
    };
    // GETX waits, since without a line end its word may still grow, whereas GET/ fails at once
    // because a slash cannot be part of a token. BREW is notFound for want of a host, not for its
    // method. Header bytes above 0x7F are read as Latin-1: 0xC4 becomes a lower-case a with
    // diaeresis, and 0xA0 around a name is trimmed like a space. The literal with 0xA0 is broken
    // in two because a hex escape would swallow the a that starts a.example.
    const Case cases[] = {
        {"", "needMore"},
        {"GE", "needMore"},
        {"OPTIONS", "needMore"},
        {"GET /ind", "needMore"},
        {"GETX", "needMore"},
        {"GET/", "notFound"},
        {"\x16\x03\x01", "notFound"},
        {"get / HTTP/1.1\r\n\r\n", "notFound"},
        {"BREW / HTTP/1.1\r\n\r\n", "notFound"},
        {"SSH-2.0-OpenSSH_9.2\r\n", "notFound"},
        {"GET / HTTP/2\r\n\r\n", "notFound"},
        {"GET  / HTTP/1.1\r\n\r\n", "notFound"},
        {"GET / HTTP/1.1 x\r\n\r\n", "notFound"},
        {"GET / HTTP/1.1\r\nHost: a.example\r\n", "needMore"},
        {"GET / HTTP/1.1\r\n\r\n", "notFound"},
        {"GET / HTTP/1.0\r\nHOST:  Www.Example.COM:8080 \r\n\r\n", "found www.example.com"},
        {"PUT /x HTTP/1.1\r\nhost:\t\xA0"
         "a.example\xA0\r\n\r\n",
         "found a.example"},
        {"GET / HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n", "found [::1]"},
        {"GET / HTTP/1.1\r\nHost:\r\nHost: b.example\r\n\r\n", "found b.example"},
        {"GET / HTTP/1.1\r\nHost: :80\r\n\r\n", "notFound"},
        {"GET / HTTP/1.1\r\nX-Host: a.example\r\n\r\n", "notFound"},
        {"GET / HTTP/1.1\r\nno colon here\r\nHost: b.example\r\n\r\n", "found b.example"},
        {"GET / HTTP/1.1\r\nHost: \xC4Z.example\r\n\r\n", "found \u00E4z.example"},
        {"CONNECT a:443 HTTP/1.1\r\nHost: a.example:443\r\n\r\nbody", "found a a.example"},
    };
    // Bytes after the empty line take no part in the answer, as the row with a body shows.
    for (const Case& c : cases) {
        EXPECT_EQ(describe(FlowRules::HTTP::host(bytes(c.request))), c.expected) << c.request;
    }
}

// Every host a server may act on counts, read as lenient servers read a request head.
TEST(FlowRules, HttpHostsAsServersReadThem) {
    // Ten lines of 1011 bytes and seven of 1012 make 17194 bytes, so in the row that uses them the
    // Host line starts beyond 16 KiB.
    std::string pad;
    for (int i = 0; i < 17; ++i) {
        pad += "X-Pad-" + std::to_string(i) + ": " + std::string(1000, 'p') + "\r\n";
    }
    const std::string longMethod(33, 'M');
    const std::string longerMethod(200, 'A');
    // With no empty line in it, this head runs 19 bytes past maxHeadBytes and is given up as
    // oversized. The last row cuts it to one byte below the limit, where it must still be
    // needMore.
    const std::string unended = "GET / HTTP/1.1\r\nX: " + std::string(FlowRules::maxHeadBytes, 'x');
    struct Case {
        const char* what;
        std::string request;
        const char* expected;
    };
    // Names come out in reading order, the target's host before the Host lines, and a comma splits
    // one value into several. Lines end at LF, with or without a CR, and a Host line also counts
    // when folded under another header or set off by a bare CR. A Host value gives up its port
    // even when a second follows, so blocked.test:1:2 yields one name, whereas a CONNECT target of
    // that shape also yields its text as written. Brackets come off a name, but [::1] keeps them.
    const Case cases[] = {
        {"absolute form beside another Host",
         "GET http://Blocked.test/x HTTP/1.1\r\nHost: other.test\r\n\r\n",
         "found blocked.test other.test"},
        {"absolute form with user and port", "GET HTTPS://u:p@blocked.test:8443?q HTTP/1.1\r\n\r\n",
         "found blocked.test"},
        {"authority form", "CONNECT blocked.test:443 HTTP/1.1\r\n\r\n", "found blocked.test"},
        {"asterisk form", "OPTIONS * HTTP/1.1\r\nHost: a.test\r\n\r\n", "found a.test"},
        {"two Host headers", "GET / HTTP/1.1\r\nHost: a.test\r\nHost: blocked.test\r\n\r\n",
         "found a.test blocked.test"},
        {"one Host header, two values", "GET / HTTP/1.1\r\nHost: a.test, blocked.test\r\n\r\n",
         "found a.test blocked.test"},
        {"bare LF", "GET / HTTP/1.1\nHost: blocked.test\n\n", "found blocked.test"},
        {"LF, then CR LF", "GET / HTTP/1.1\nHost: blocked.test\r\n\n", "found blocked.test"},
        {"bare LF, head not ended", "GET / HTTP/1.1\nHost: blocked.test\n", "needMore"},
        {"CR LF CR, head not ended", "GET / HTTP/1.1\r\nHost: blocked.test\r\n\r", "needMore"},
        {"leading empty lines", "\r\n\n\r\nGET / HTTP/1.1\r\nHost: blocked.test\r\n\r\n",
         "found blocked.test"},
        {"leading empty line alone", "\r\n", "needMore"},
        {"two spaces after the method", "GET  / HTTP/1.1\r\nHost: blocked.test\r\n\r\n",
         "found blocked.test"},
        {"tab and vertical tab", "GET\t/\x0BHTTP/1.1\r\nHost: blocked.test\r\n\r\n",
         "found blocked.test"},
        {"lower-case method and version", "get / http/1.1\r\nHost: blocked.test\r\n\r\n",
         "found blocked.test"},
        {"unknown method", "BREW / HTTP/1.1\r\nHost: blocked.test\r\n\r\n", "found blocked.test"},
        {"method of 33 characters", longMethod + " / HTTP/1.1\r\nHost: b.test\r\n\r\n",
         "found b.test"},
        {"method of 200 characters", longerMethod + " / HTTP/1.1\r\nHost: b.test\r\n\r\n",
         "found b.test"},
        {"method of 33 characters, unended", longMethod, "needMore"},
        {"a version inside the target", "GET / HTTP/1.1 HTTP/1.1\r\nHost: b.test\r\n\r\n",
         "found b.test"},
        {"a version, then another word", "GET / HTTP/1.1 x\r\nHost: b.test\r\n\r\n",
         "found b.test"},
        {"folded Host value", "GET / HTTP/1.1\r\nHost:\r\n blocked.test\r\nX: y\r\n\r\n",
         "found blocked.test"},
        {"Host line folded under another", "GET / HTTP/1.1\r\nX: y\r\n\tHost: blocked.test\r\n\r\n",
         "found blocked.test"},
        {"bare CR before a Host line", "GET / HTTP/1.1\r\nX: y\rHost: blocked.test\r\n\r\n",
         "found blocked.test"},
        {"17 KB of headers first", "GET / HTTP/1.1\r\n" + pad + "Host: blocked.test\r\n\r\n",
         "found blocked.test"},
        {"head unended within the bytes read", unended, "oversized"},
        {"port after a port", "GET / HTTP/1.1\r\nHost: blocked.test:1:2\r\n\r\n",
         "found blocked.test"},
        {"empty port after the port", "GET / HTTP/1.1\r\nHost: blocked.test:80:\r\n\r\n",
         "found blocked.test"},
        {"vertical tab after the name", "GET / HTTP/1.1\r\nHost: blocked.test\x0B\r\n\r\n",
         "found blocked.test"},
        {"form feed around the name", "GET / HTTP/1.1\r\nHost:\x0C" "blocked.test\x0C\r\n\r\n",
         "found blocked.test"},
        {"CONNECT through a proxy", "CONNECT blocked.test:443:1 HTTP/1.1\r\n\r\n",
         "found blocked.test blocked.test:443:1"},
        // No server reads a host out of this one: it names none.
        {"name after the port", "GET / HTTP/1.1\r\nHost: :blocked.test\r\n\r\n",
         "notFound"},
        {"name inside a bracket", "GET / HTTP/1.1\r\nHost: [blocked.test]\r\n\r\n",
         "found blocked.test"},
        {"head unended one byte short of them", unended.substr(0, FlowRules::maxHeadBytes - 1),
         "needMore"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(FlowRules::HTTP::host(bytes(c.request))), c.expected) << c.what;
    }
}

// A head fed a piece at a time is read again only when a piece can change the answer, and
// then gives what reading it whole gives.
TEST(FlowRules, HeadIsReadByItsContentNotItsPort) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* expected;
    };
    const auto hello = fixture("chromium.bin");
    // The byte 0x16 can open a TLS record, so head waits on it, although HTTP::host alone says
    // notFound to such a start. A whole CONNECT gives its name but stays needMore, as the
    // tunnelled flight is still to come; HTTP::host, which looks at the one request, calls it
    // found.
    const Case cases[] = {
        {"nothing yet", "", "needMore"},
        {"a ClientHello", std::string(hello.begin(), hello.end()), "found www.blocked.example.com"},
        {"a ClientHello's first byte", "\x16", "needMore"},
        {"an HTTP head", "GET / HTTP/1.1\r\nHost: a.test\r\n\r\n", "found a.test"},
        {"a proxy's CONNECT", "CONNECT blocked.test:443 HTTP/1.1\r\n\r\n",
         "needMore blocked.test"},
        {"an SSH greeting", "SSH-2.0-OpenSSH_9.2\r\n", "notFound"},
        {"a binary protocol", std::string("\x00\x00\x00\x2a\x01", 5), "notFound"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(FlowRules::head(bytes(c.bytes))), c.expected) << c.what;
    }
}

// A cleartext proxy names the host in its request; one asked for a bare address carries
// the first flight it tunnels right after the request, judged as a direct one is.
TEST(FlowRules, ProxyRequestsGiveTheHostTheyAskFor) {
    const auto hello = fixture("chromium.bin");  // www.blocked.example.com
    const std::string tls(hello.begin(), hello.end());
    const std::string get = "GET / HTTP/1.1\r\nHost: blocked.test\r\n\r\n";
    // A SOCKS 5 greeting: version 5, a count of two, then the methods offered, 0 for none and 2
    // for user name and password. The explicit length is needed because the literal holds a zero
    // byte, at which a plain C string would end.
    const std::string greeting("\x05\x02\x00\x02", 4);
    // The login message that goes with method 2: version 1, then the user name u and the password
    // pw, each after its length byte.
    const std::string login("\x01\x01u\x02pw", 6);
    // A connect request: version 5, command 1, a reserved zero and address type 3, which is a name
    // after its length byte. For blocked.test that byte is 12, and a name here must stay within
    // 255 bytes to fit it. The port comes last, high byte first: 0x01BB is 443.
    const auto socks5Name = [](const std::string& name) {
        return std::string("\x05\x01\x00\x03", 4) + static_cast<char>(name.size()) + name +
               std::string("\x01\xBB", 2);
    };
    // Address type 1 carries four address bytes, and type 4 in the string after this one carries
    // sixteen. Neither is reported as a name, so the rows that use them expect only what the
    // tunnel holds.
    const std::string socks5V4("\x05\x01\x00\x01\x0A\xD5\x4D\x02\x01\xBB", 10);
    const std::string socks5V6 = std::string("\x05\x01\x00\x04", 4) + std::string(15, '\0') +
                                 std::string("\x01\x01\xBB", 3);
    // SOCKS 4 puts the port ahead of the address and ends with a user name closed by a zero byte:
    // 2 + 2 + 4 + 5 = 13 bytes, with that zero counted in the 5.
    const std::string socks4("\x04\x01\x01\xBB\x0A\xD5\x4D\x02user\0", 13);
    // SOCKS 4a marks a name by an address of three zero bytes and a non-zero fourth. Byte nine
    // closes an empty user name, and then comes the host name with its own closing zero. Cut at 12
    // bytes, three letters of the name are there without an end, so that row waits and reports no
    // name.
    const std::string socks4a = std::string("\x04\x01\x01\xBB\x00\x00\x00\x01\0", 9) +
                                "Blocked.Test" + std::string(1, '\0');
    const std::string connect = "CONNECT 10.213.77.2:443 HTTP/1.1\r\nHost: 10.213.77.2:443\r\n\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* expected;
    };
    // When the request names an address, the flight behind it decides: nothing or half a
    // ClientHello waits, and an SSH greeting after SOCKS is notFound. After a CONNECT the same
    // greeting is found, since the address in a CONNECT is reported and one in SOCKS is not, even
    // when written in the name field. A SOCKS 5 request with command 2, bind, is not followed. The
    // cut name row keeps 9 bytes: four of header, the length and four of the twelve name bytes.
    const Case cases[] = {
        {"SOCKS 5 greeting alone", greeting, "needMore"},
        {"SOCKS 5 with a name", greeting + socks5Name("Blocked.Test"), "needMore blocked.test"},
        {"SOCKS 5 with a name, cut", greeting + socks5Name("blocked.test").substr(0, 9),
         "needMore"},
        {"SOCKS 5 after a login", greeting + login + socks5Name("blocked.test"),
         "needMore blocked.test"},
        {"SOCKS 5 to an IPv4 address, nothing tunnelled yet", greeting + socks5V4, "needMore"},
        {"SOCKS 5 to an IPv4 address, a ClientHello", greeting + socks5V4 + tls,
         "found www.blocked.example.com"},
        {"SOCKS 5 to an IPv4 address, half a ClientHello",
         greeting + socks5V4 + tls.substr(0, 300), "needMore"},
        {"SOCKS 5 to an IPv6 address, a request", greeting + socks5V6 + get,
         "found blocked.test"},
        {"SOCKS 5 with an address written as a name, a request",
         greeting + socks5Name("10.213.77.2") + get, "found blocked.test"},
        {"SOCKS 5 to an address, something else", greeting + socks5V4 + "SSH-2.0-x\r\n",
         "notFound"},
        {"SOCKS 5 asked to bind", greeting + std::string("\x05\x02\x00\x03\x01x\x00\x50", 8),
         "notFound"},
        {"SOCKS 4a with a name", socks4a, "needMore blocked.test"},
        {"SOCKS 4a, name unended", socks4a.substr(0, 12), "needMore"},
        {"SOCKS 4 to an address, a ClientHello", socks4 + tls, "found www.blocked.example.com"},
        {"SOCKS 4 to an address, nothing yet", socks4, "needMore"},
        // The address a CONNECT names is a name of the flow too (it never matches a host).
        {"CONNECT to an address, a ClientHello", connect + tls,
         "found 10.213.77.2 www.blocked.example.com"},
        {"CONNECT to an address, nothing yet", connect, "needMore 10.213.77.2"},
        {"CONNECT to an address, a request", connect + get, "found 10.213.77.2 blocked.test"},
        {"CONNECT to an address through SOCKS 5", greeting + socks5V4 + connect + tls,
         "found 10.213.77.2 www.blocked.example.com"},
        {"CONNECT to an address, something else", connect + "SSH-2.0-x\r\n",
         "found 10.213.77.2"},
        {"CONNECT naming a host, then a request", "CONNECT a.test:443 HTTP/1.1\r\n\r\n" + get,
         "found a.test blocked.test"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(FlowRules::head(bytes(c.bytes))), c.expected) << c.what;
    }
    // Fed a piece at a time, the tunnelled flight is read as it grows.
    const std::string whole = connect + tls;
    // Starts from the whole CONNECT with nothing tunnelled and adds 97 bytes a round; substr trims
    // the last piece to what is left. The second argument is the size already read. A new reading
    // must be asked for on each piece, including those that leave the ClientHello unfinished.
    for (std::size_t size = connect.size(); size < whole.size(); size += 97) {
        EXPECT_TRUE(FlowRules::changes(bytes(whole.substr(0, size + 97)), size)) << size;
    }
}

// Whatever a proxy request names, the flight it tunnels is read too, hop after hop, and a
// hop deeper than the filter reads is refused rather than let through.
TEST(FlowRules, WhatAProxyTunnelsIsReadWhateverItNames) {
    const auto hello = fixture("chromium.bin");  // www.blocked.example.com
    const std::string tls(hello.begin(), hello.end());
    // Target and Host line are passed separately so that a row can make them differ. Where they
    // agree the name is reported once, which is why proxy.test:443 with Host proxy.test gives a
    // single proxy.test.
    const auto connect = [](const std::string& authority, const std::string& host) {
        return "CONNECT " + authority + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    };
    // One whole hop as the client sends it: a three-byte greeting offering method 0 alone, and the
    // connect request straight after it. The proxy's replies travel the other way and are not
    // among these bytes.
    const auto socks5 = [](const std::string& name) {
        return std::string("\x05\x01\x00\x05\x01\x00\x03", 7) + static_cast<char>(name.size()) +
               name + std::string("\x01\xBB", 2);
    };
    // Ten bytes, the last being the zero that closes the user name u. The final row of the table
    // cuts the hop at 9 and so leaves it unfinished.
    const std::string socks4("\x04\x01\x01\xBB\x0A\xD5\x4D\x02u\0", 10);
    const auto hops = [](const std::string& hop, int count) {
        std::string all;
        for (int i = 0; i < count; ++i) {
            all += hop;
        }
        return all;
    };
    const std::string get = "GET / HTTP/1.1\r\nHost: blocked.test\r\n\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        // A std::string rather than a C string, because one row expects a zero byte inside the
        // name: 8 characters of needMore, a space, 12 of blocked.test and the zero make its length
        // of 22.
        std::string expected;
    };
    // Three hops are read, and a complete fourth gives unreadable with no names. The count runs
    // across the kinds, as the row mixing SOCKS 4, CONNECT and SOCKS 5 shows, so it must not start
    // again when the protocol changes. A fourth hop that is still unfinished is needMore. A name
    // met at several hops is listed once: three hops through proxy.test print it a single time.
    const Case cases[] = {
        {"CONNECT to an address with another Host line, a ClientHello",
         connect("10.213.77.2:443", "x") + tls, "found 10.213.77.2 x www.blocked.example.com"},
        {"CONNECT to an allowed name, a ClientHello", connect("proxy.test:443", "proxy.test") + tls,
         "found proxy.test www.blocked.example.com"},
        {"CONNECT to an allowed name, nothing yet", connect("proxy.test:3128", "proxy.test"),
         "needMore proxy.test"},
        {"CONNECT to an allowed name carrying a CONNECT",
         connect("proxy.test:3128", "proxy.test") + connect("blocked.test:443", "blocked.test"),
         "needMore proxy.test blocked.test"},
        {"SOCKS 5 to an allowed name, a ClientHello", socks5("allowed.test") + tls,
         "found allowed.test www.blocked.example.com"},
        {"SOCKS 5 to an allowed name, something else", socks5("allowed.test") + "SSH-2.0-x\r\n",
         "found allowed.test"},
        {"SOCKS 5 name with a NUL", socks5(std::string("blocked.test\0", 13)),
         std::string("needMore blocked.test\0", 22)},
        {"three CONNECT hops", hops(connect("proxy.test:3128", "proxy.test"), 3) + tls,
         "found proxy.test www.blocked.example.com"},
        {"four CONNECT hops", hops(connect("10.213.77.2:3128", "10.213.77.2"), 4) + tls,
         "unreadable"},
        {"three SOCKS 5 hops", hops(socks5("10.213.77.2"), 3) + get, "found blocked.test"},
        {"four SOCKS 5 hops", hops(socks5("10.213.77.2"), 4) + get, "unreadable"},
        {"three SOCKS 4 hops", hops(socks4, 3) + tls, "found www.blocked.example.com"},
        {"four SOCKS 4 hops", hops(socks4, 4) + tls, "unreadable"},
        {"four hops of each kind in turn",
         socks4 + connect("10.213.77.2:1080", "a") + socks5("10.213.77.2") + socks4 + tls,
         "unreadable"},
        {"four hops, the last not yet whole", hops(socks4, 3) + socks4.substr(0, 9), "needMore"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(FlowRules::head(bytes(c.bytes))), c.expected) << c.what;
    }
    // The NUL stays in the name, which no host name holds.
    const auto nul = FlowRules::head(bytes(socks5(std::string("blocked.test\0", 13)) + tls));
    // std::get throws when the variant holds another alternative, so the test has to stop here in
    // that case.
    ASSERT_TRUE(std::holds_alternative<Found>(nul));
    // The host is the name asked of the proxy, not the one in the tunnelled ClientHello, and its
    // thirteenth byte must still be there.
    EXPECT_EQ(std::get<Found>(nul).host, std::string("blocked.test\0", 13));
}

// A request line of any version, or none, is judged by the hosts its head names; a head
// that names none is refused.
TEST(FlowRules, RequestLinesOfAnyVersion) {
    struct Case {
        const char* what;
        std::string request;
        const char* expected;
    };
    // With a version on the line, an unended head waits. Without one there is no waiting past the
    // line's end: GET / with its line end alone, or with a Host line and no empty line, is
    // unreadable, while the same line is judged by its hosts when the bytes already hold the empty
    // line. Lines such as NICK someone or EHLO client.example are notFound, not unreadable, which
    // keeps other text protocols out of the refusal.
    const Case cases[] = {
        {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: blocked.test\r\n\r\n", "found blocked.test"},
        {"HTTP/0.9 named", "GET / HTTP/0.9\r\nHost: blocked.test\r\n\r\n", "found blocked.test"},
        {"HTTP/2.0, head unended", "GET / HTTP/2.0\r\nHost: blocked.test\r\n", "needMore"},
        {"no version", "GET /\r\nHost: blocked.test\r\n\r\n", "found blocked.test"},
        {"no version, bare LF", "GET /\nHost: blocked.test\n\n", "found blocked.test"},
        {"no version, absolute form", "GET http://blocked.test/\r\n\r\n", "found blocked.test"},
        {"no version, line unended", "GET /", "needMore"},
        {"no version, head unended", "GET /\r\nHost: blocked.test\r\n", "unreadable"},
        {"no version, line alone", "GET /\r\n", "unreadable"},
        {"no version, no host", "GET /\r\n\r\n", "notFound"},
        {"HTTP/2.0, no host", "GET / HTTP/2.0\r\n\r\n", "notFound"},
        {"an unknown word without a version", "NICK someone\r\nUSER a b c\r\n", "notFound"},
        {"a mail client's greeting", "EHLO client.example\r\n", "notFound"},
        {"a method alone", "GET\r\n\r\n", "notFound"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(FlowRules::HTTP::host(bytes(c.request))), c.expected) << c.what;
        // No row here is a CONNECT or a SOCKS request, after which head would read on into a
        // tunnel, so both entry points must give the same answer.
        EXPECT_EQ(describe(FlowRules::head(bytes(c.request))), c.expected) << c.what;
    }
}

TEST(FlowRules, WellFormedNamesHoldOnlyWhatHostNamesHold) {
    // A percent sign is accepted as the zone mark of an IPv6 literal but not inside a name, so
    // fe80::1%eth0 passes where blocked%2etest below fails. One trailing dot belongs to an
    // absolute name; a second is refused here, although match() takes several off.
    for (const std::string_view name : {"blocked.test", "xn--bcher-kva.example", "b\u00FCcher.example",
                                   "_dmarc.a-b.test", "[::1]", "10.0.0.1", "[fe80::1%2]",
                                   "fd77::2", "fe80::1%eth0", "blocked.test."}) {
        EXPECT_TRUE(FlowRules::wellFormed(name)) << name;
    }
    // The strings with a zero byte are built with a length. From a plain literal the first would
    // end at blocked.test and count as well formed. Ports, user parts and paths are refused
    // because a bare name is expected, not an authority, and empty labels fail wherever they
    // stand.
    for (const std::string& name : {std::string("blocked.test\0", 13), std::string("a\0b", 3),
                                   std::string("evil\x1b.test"), std::string("a b.test"),
                                   std::string("u@blocked.test"), std::string("a/b"),
                                   std::string("a\tb"), std::string("a,b"),
                                   std::string("[blocked.test]"), std::string("blocked%2etest"),
                                   std::string("[::1]:8080"), std::string("a.test:80"),
                                   std::string("[::1"), std::string("[]"),
                                   std::string("blocked.test.."), std::string("blocked.test..."),
                                   std::string("a..blocked.test"), std::string(".blocked.test"),
                                   std::string(".")}) {
        EXPECT_FALSE(FlowRules::wellFormed(name)) << name;
    }
}

TEST(FlowRules, HttpHeadChangesOnlyWithAnEmptyLine) {
    struct Case {
        std::string before;
        std::string added;
        // True asks for a new reading but promises no new answer: the line end after "GET /
        // HTTP/1.1" is a change, yet the head with that line end is itself the needMore start of
        // another row.
        bool changes;
    };
    // The check has to look back across the join of the two pieces, as the empty line may be split
    // there: after "Host: a.test" and a CR, the piece LF CR LF completes the head, and after CR LF
    // CR a single LF does. An @ inside the first word is a change because the word stops being a
    // token; after the space it belongs to the target and changes nothing.
    const Case cases[] = {
        // Until its LF, a request line is still one while its first word is a token.
        {"GE", "T / HTTP/1.1", false},
        {"\r\n", "GET", false},
        {"GET", "@", true},
        {"GET ", "@ x", false},
        {"\r", "\r", false},
        {"\r", "\n", false},
        {"\r\r", "\n", true},
        {"CONNECT a.test:443 HTTP/1.1\r\n", "Host: b.test\r\n", false},
        {"CONNECT a.test:443 HTTP/1.1\r\nHost: b.test\r\n", "\r\n", true},
        {"GET / HTTP/1.1", "\r\n", true},
        {"GET / HTTP/1.1\r\n", "Host: a.test\r\n", false},
        {"GET / HTTP/1.1\r\nHost: a.test\r\n", "X: 1\r\nY", false},
        {"GET / HTTP/1.1\r\n", "\r\n", true},
        {"GET / HTTP/1.1\nHost: a.test\n", "\n", true},
        {"GET / HTTP/1.1\r\nHost: a.test\r\n", "\r", false},
        {"GET / HTTP/1.1\r\nHost: a.test\r\n\r", "\n", true},
        {"GET / HTTP/1.1\r\nHost: a.test\r", "\n\r\n", true},
    };
    for (const Case& c : cases) {
        Bytes whole = bytes(c.before + c.added);
        // The question makes sense for a head whose last reading was NeedMore, so each row must
        // start from one.
        ASSERT_EQ(describe(FlowRules::HTTP::host(bytes(c.before))), "needMore") << c.before;
        EXPECT_EQ(FlowRules::HTTP::changes(whole, c.before.size()), c.changes) << c.before;
        // Just the false side is held against a full reading. A missed change would leave a caller
        // with an outdated needMore, while a needless true costs one more reading.
        if (!c.changes) {
            EXPECT_EQ(describe(FlowRules::HTTP::host(whole)), "needMore") << c.before;
        }
    }
}

// Fed a byte at a time, a scan says "no change" only where reading the whole head again
// would give the same NeedMore, and says it for all but a few bytes of a head, a proxy's
// CONNECT and an unfinished request line included.
TEST(FlowRules, HeadFedAByteAtATimeIsReadAgainOnlyWhereItCanChange) {
    struct Case {
        std::string head;
        // An upper bound on how often the scan may ask for a reading while the head is fed byte by
        // byte. Without such a bound, a scan that said true each time would pass the correctness
        // check and read the whole head again for each byte.
        std::size_t mostReadings;
    };
    std::string hosts;
    // Fifty lines of 20 bytes add 1000 bytes of complete header lines, so a scan that asked again
    // at each line end would go far beyond the limit of 2.
    for (int i = 0; i < 50; ++i) {
        hosts += "Host: allowed.test\r\n";
    }
    // The two readings allowed are for the LF that ends the request line and the LF of the empty
    // line. The rows with a limit of 1 allow for a single break: the @ that spoils a token of 2003
    // letters, or the LF that follows two CRs.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n" + hosts + "\r\n", 2},
        {"CONNECT allowed.test:443 HTTP/1.1\r\n" + hosts + "\r\n", 2},
        {"\r\n\n\r\n\r\nGET / HTTP/1.1\nHost: a.test\n\n", 2},
        {"GET /" + std::string(2000, 'a') + " HTTP/1.1\r\nHost: a.test\r\n\r\n", 2},
        {"\r\r\nGET / HTTP/1.1\r\n\r\n", 1},
        {"GET" + std::string(2000, 'T') + "@ / HTTP/1.1\r\n\r\n", 1},
        {"  GET\t/ HTTP/1.1\r\n\r\n", 2},
    };
    for (const Case& c : cases) {
        const Bytes head = bytes(c.head);
        // The scan keeps its place between calls, so each head needs a fresh one, and it has to be
        // fed that head's growing starts in order.
        FlowRules::HTTP::Scan scan;
        std::size_t readings = 0;
        for (std::size_t size = 1; size <= head.size(); ++size) {
            // The answer for the bytes before this one is worked out from scratch, independently
            // of the scan. Feeding stops once it is no longer NeedMore, as there is nothing left
            // to wait for.
            const auto before = FlowRules::HTTP::host(cut(head, size - 1));
            if (!std::holds_alternative<NeedMore>(before)) {
                break;
            }
            if (FlowRules::HTTP::changes(cut(head, size), scan)) {
                ++readings;
            } else {
                ASSERT_EQ(describe(FlowRules::HTTP::host(cut(head, size))), "needMore")
                    << c.head.substr(0, 40) << " at " << size;
            }
        }
        EXPECT_LE(readings, c.mostReadings) << c.head.substr(0, 40);
    }
}

TEST(FlowRules, CapturedHttpRequests) {
    for (const char* file : {"chromium-http.bin", "curl-http.bin"}) {
        Bytes request = fixture(file);
        ASSERT_FALSE(request.empty()) << file;
        EXPECT_EQ(describe(FlowRules::HTTP::host(request)), "found plain.example.net") << file;
        std::string text(request.begin(), request.end());
        // The longest cut ends with the CR LF of the last header line: the header lines are
        // complete there, yet without the empty line the answer must still be needMore.
        for (std::size_t size = 0; size < text.find("\r\n\r\n") + 3; ++size) {
            ASSERT_EQ(describe(FlowRules::HTTP::host(cut(request, size))), "needMore")
                << file << " cut at " << size;
        }
    }
}

// A proxy target is judged by every name a common proxy could connect to: past the last "@"
// before the path whichever of "?#\" comes first, brackets off a name, percent-decoded and
// mapped by UTS #46; an authority that is not a plain name or address, with an optional
// port, is judged as written too, which no well-formed name matches: the flow is refused.
TEST(FlowRules, ProxyTargetsAreReadAsProxiesReadThem) {
    struct Case {
        const char* what;
        std::string request;
        const char* expected;
    };
    // Each request carries Host: allowed.test as well, so that name closes the expected list
    // unless the target has already given it. In the row with an @ in the path it comes from both
    // and is listed once.
    const auto get = [](const std::string& target) {
        return "GET " + target + " HTTP/1.1\r\nHost: allowed.test\r\n\r\n";
    };
    // Where readers disagree about an authority, both hosts are listed. The text added as written
    // is lower-cased and has lost its user part but keeps its port, as in [blocked.test]:443. In
    // the UTF-8 row EF BD 82 is a full-width b and maps to blocked.test, while the written form
    // takes each byte as Latin-1: EF becomes C3 AF, BD becomes C2 BD and 82 becomes C2 82. A
    // CONNECT with an empty host reports :443, where a Host value of :80 names nothing.
    const Case cases[] = {
        {"? before the @", get("http://allowed.test?@blocked.test/"),
         "found allowed.test blocked.test"},
        {"# before the @", get("http://allowed.test#@blocked.test/"),
         "found allowed.test blocked.test"},
        {"\\ before the @", get("http://allowed.test\\@blocked.test/"),
         "found allowed.test blocked.test"},
        {"user and password", get("http://u:p@blocked.test:8080/"),
         "found blocked.test allowed.test"},
        {"an @ in the path only", get("http://allowed.test/@blocked.test"), "found allowed.test"},
        {"a name in brackets", get("http://[blocked.test]/"),
         "found blocked.test [blocked.test] allowed.test"},
        {"an IPv6 literal", get("http://[FD77::2]:80/"), "found [fd77::2] allowed.test"},
        {"percent-encoded dot", get("http://blocked%2etest/"),
         "found blocked.test blocked%2etest allowed.test"},
        {"full-width letters, percent-encoded",
         get("http://%EF%BD%82%EF%BD%8C%EF%BD%8F%EF%BD%83%EF%BD%8B%EF%BD%85%EF%BD%84.test/"),
         "found blocked.test "
         "%ef%bd%82%ef%bd%8c%ef%bd%8f%ef%bd%83%ef%bd%8b%ef%bd%85%ef%bd%84.test allowed.test"},
        {"full-width letters as UTF-8", get("http://\xEF\xBD\x82locked.test/"),
         "found blocked.test \xC3\xAF\xC2\xBD\xC2\x82locked.test allowed.test"},
        {"backslashes for slashes", get("http:\\\\blocked.test\\"),
         "found blocked.test allowed.test"},
        {"three slashes", get("http:///blocked.test/"), "found blocked.test allowed.test"},
        // Resolved against a base URL, a target that starts with two slashes (either way) is
        // scheme-relative: its host is what follows them.
        {"a scheme-relative target", get("//blocked.test/"), "found blocked.test allowed.test"},
        {"a slash and a backslash", get("/\\blocked.test/"), "found blocked.test allowed.test"},
        {"two backslashes", get("\\\\blocked.test/a"), "found blocked.test allowed.test"},
        {"three slashes, no Host", "GET ///blocked.test/ HTTP/1.0\r\n\r\n", "found blocked.test"},
        {"a scheme-relative target with a port and user",
         get("//u@blocked.test..:80/"), "found blocked.test.. blocked.test..:80 allowed.test"},
        {"a path with one slash", get("/blocked.test/"), "found allowed.test"},
        {"a path with one backslash", get("\\blocked.test/"), "found allowed.test"},
        {"an empty scheme-relative authority", "GET // HTTP/1.1\r\n\r\n", "notFound"},
        {"a port that is no number", get("http://allowed.test:8o/"),
         "found allowed.test allowed.test:8o"},
        {"CONNECT to a name in brackets", "CONNECT [blocked.test]:443 HTTP/1.1\r\n\r\n",
         "found blocked.test [blocked.test]:443"},
        {"CONNECT to an IPv6 literal", "CONNECT [fd77::2]:443 HTTP/1.1\r\n\r\n",
         "found [fd77::2]"},
        {"CONNECT with no port", "CONNECT blocked.test HTTP/1.1\r\n\r\n", "found blocked.test"},
        {"CONNECT with an empty host", "CONNECT :443 HTTP/1.1\r\n\r\n", "found :443"},
        {"a plain absolute target", get("http://allowed.test:8080/a?b#c"), "found allowed.test"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(FlowRules::HTTP::host(bytes(c.request))), c.expected) << c.what;
    }
    // Names judged as written that no plain authority gives are never well formed.
    for (const char* name : {"[blocked.test]:443", "blocked%2etest", "allowed.test:8o", ":443"}) {
        EXPECT_FALSE(FlowRules::wellFormed(name)) << name;
    }
}

// A request line is read with every separator a common server splits on, a version of any
// protocol, or a path with no version; what names no web server (no host, another
// protocol's command, HTTP/2's preface) is NotFound, which passes.
TEST(FlowRules, RequestLinesAsServersSplitThem) {
    struct Case {
        const char* what;
        std::string request;
        const char* expected;
    };
    // Begins with the CR LF that closes the request line, so a row joins it straight to its own
    // line.
    const std::string host = "\r\nHost: blocked.test\r\n\r\n";
    // The fixed opening of an HTTP/2 connection. Its first line has the shape of a request with a
    // version, and the empty line after it ends the head with no Host, which gives notFound. One
    // row appends nine more bytes, the header of an empty SETTINGS frame, and these must not alter
    // that.
    const std::string preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
    // Without a version, letter case matters: PROPFIND / is read as a request, and is unreadable
    // while its head is unended, but get / is notFound. A lower-case get counts when its target is
    // absolute, and it is settled at the line's end, which is why a Host line behind it adds no
    // name. The memcached command get user:42 has no such target and stays notFound.
    const Case cases[] = {
        {"split by \\x1c", "GET\x1c/\x1cHTTP/1.1" + host, "found blocked.test"},
        {"split by \\x1f", "GET\x1f/\x1fHTTP/1.1" + host, "found blocked.test"},
        {"split by \\x85", "GET\x85/\x85HTTP/1.1" + host, "found blocked.test"},
        {"split by \\xa0", "GET\xA0/\xA0HTTP/1.1" + host, "found blocked.test"},
        {"RTSP", "DESCRIBE / RTSP/1.0" + host, "found blocked.test"},
        {"ICE", "SOURCE / ICE/1.0" + host, "found blocked.test"},
        {"an unknown method without a version", "PROPFIND /" + host, "found blocked.test"},
        {"an unknown method without a version, unended", "PROPFIND /\r\nHost: blocked.test\r\n",
         "unreadable"},
        {"a lower-case method without a version", "get /" + host, "notFound"},
        // A proxy that takes "get" in any letter case with no version connects to the
        // target's host as soon as the line ends.
        {"a lower-case get of an absolute target", "get http://blocked.test/\r\n",
         "found blocked.test"},
        {"a mixed-case get of an absolute target", "gEt http://blocked.test/\r\n\r\n",
         "found blocked.test"},
        {"a lower-case get of an allowed absolute target", "get http://allowed.test/\r\n",
         "found allowed.test"},
        // Judged at the line's end, whatever lines came after it in the same reading.
        {"a lower-case get of an absolute target, then a Host line",
         "get http://allowed.test/\r\nHost: other.test\r\n", "found allowed.test"},
        {"memcached get", "get user:42\r\n", "notFound"},
        {"memcached delete", "delete k\r\n", "notFound"},
        {"memcached set", "set k 0 0 5\r\nhello\r\n", "notFound"},
        {"Redis inline", "SET k v\r\n", "notFound"},
        {"Redis inline, one word", "PING\r\n", "notFound"},
        {"no Host, no absolute target", "GET / HTTP/1.0\r\n\r\n", "notFound"},
        {"OPTIONS *", "OPTIONS * HTTP/1.1\r\n\r\n", "notFound"},
        {"OPTIONS * with a Host", "OPTIONS * HTTP/1.1" + host, "found blocked.test"},
        {"HTTP/2 preface", preface, "notFound"},
        {"HTTP/2 preface and frames", preface + std::string("\0\0\0\x04\0\0\0\0\0", 9),
         "notFound"},
        {"SMTP", "EHLO client.example\r\n", "notFound"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(FlowRules::HTTP::host(bytes(c.request))), c.expected) << c.what;
        EXPECT_EQ(describe(FlowRules::head(bytes(c.request))), c.expected) << c.what;
    }
}

TEST(FlowRules, ClientHellosOfAnyRecordVersion) {
    const Bytes hello = clientHello(serverName(bytes("blocked.test")));
    for (const std::uint8_t major : {0, 2, 3, 0x0F, 0xFF}) {
        for (const std::uint8_t minor : {0, 1, 3}) {
            Bytes input = record(hello);
            // Bytes 1 and 2 of the record header are its version. Byte 0, the content type, stays
            // as record() set it and is what still marks the bytes as a handshake.
            input[1] = major;
            input[2] = minor;
            // The numbers are printed through int, because a uint8_t would come out as a
            // character.
            EXPECT_EQ(describe(FlowRules::TLS::serverName(input)), "found blocked.test")
                << int(major) << "." << int(minor);
            // The version must not sway the choice of reader either, so head has to reach the TLS
            // one for the same fifteen pairs.
            EXPECT_EQ(describe(FlowRules::head(input)), "found blocked.test")
                << int(major) << "." << int(minor);
        }
    }
}

TEST(FlowRules, MatchIsTheSameFromTheListAndTheIndex) {
    const std::vector<std::string> blocked = {"blocked.com", "example.org"};
    struct Case {
        std::string host;
        std::vector<std::string> hosts;
        // The list entry that matched, spelled as the list has it, and not the host looked up: the
        // entry Blocked.COM comes back with its capitals.
        std::optional<std::string> expected;
    };
    // An entry covers itself and the names below it, split at a dot: notblocked.com merely ends in
    // the same letters and does not match. When two entries fit, the earlier one in the list wins,
    // not the longer, so x.a.blocked.com gives blocked.com or a.blocked.com depending on their
    // order.
    const Case cases[] = {
        {"blocked.com", blocked, "blocked.com"},
        {"WWW.Blocked.COM", blocked, "blocked.com"},
        {"a.b.example.org", blocked, "example.org"},
        {"www.www.blocked.com", blocked, "blocked.com"},
        {"notblocked.com", blocked, std::nullopt},
        {"com", blocked, std::nullopt},
        {"blocked.com.evil.net", blocked, std::nullopt},
        // An absolute name, written with its trailing dot, is the same host.
        {"blocked.com.", blocked, "blocked.com"},
        {"WWW.BLOCKED.COM.", blocked, "blocked.com"},
        // Proxies and resolvers take off any number of them.
        {"blocked.com..", blocked, "blocked.com"},
        {"www.a.blocked.com...", blocked, "blocked.com"},
        {"blocked.com.a..", blocked, std::nullopt},
        {"x.a.blocked.com", {"blocked.com", "a.blocked.com"}, "blocked.com"},
        {"x.a.blocked.com", {"a.blocked.com", "blocked.com"}, "a.blocked.com"},
        {"blocked.com", {"Blocked.COM"}, "Blocked.COM"},
        {"blocked.com", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlowRules::match(c.host, c.hosts), c.expected) << c.host;
        // The index is built from the same list and must respect its order, not just its set of
        // hosts, or the two rows for x.a.blocked.com would part ways with the plain match.
        EXPECT_EQ(FlowRules::HostIndex(c.hosts).match(c.host), c.expected) << c.host;
    }
}

}  // namespace flowrulestest
}  // namespace
}  // namespace kestrova

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "core/filter/FlowRules.h"

namespace kestrova {
namespace {

using FlowRules::Found;
using FlowRules::NeedMore;
using FlowRules::NotFound;
using FlowRules::Parse;
using test::bytes;
using test::fixture;
using Bytes = std::vector<std::uint8_t>;

std::string describe(const Parse& parse) {
    if (const auto* found = std::get_if<Found>(&parse)) {
        return "found " + found->host;
    }
    return std::holds_alternative<NeedMore>(parse) ? "needMore" : "notFound";
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes u16(std::size_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes extension(std::size_t type, const Bytes& body) {
    return u16(type) + u16(body.size()) + body;
}

Bytes serverName(const Bytes& name, std::uint8_t nameType = 0) {
    Bytes entry = Bytes{nameType} + u16(name.size()) + name;
    return extension(0, u16(entry.size()) + entry);
}

// A ClientHello handshake message with an 8-byte session id, one cipher suite and no
// compression; `declared` overrides its length field.
Bytes clientHello(const Bytes& extensions, std::optional<std::size_t> declared = {}) {
    Bytes body = Bytes{3, 3} + Bytes(32, 0xAB) + Bytes{8} + Bytes(8, 0x11) + u16(2) +
                 Bytes{0x13, 0x01} + Bytes{1, 0} + u16(extensions.size()) + extensions;
    std::size_t length = declared.value_or(body.size());
    return Bytes{1, static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 8),
                 static_cast<std::uint8_t>(length)} +
           body;
}

Bytes record(const Bytes& payload, std::uint8_t type = 22, std::uint8_t major = 3) {
    return Bytes{type, major, 1} + u16(payload.size()) + payload;
}

Bytes cut(const Bytes& value, std::size_t size) {
    return {value.begin(), value.begin() + size};
}

TEST(FlowRules, EndpointTurnsLiteralsIntoNoName) {
    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> hostname;
    };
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
        ASSERT_FALSE(hello.empty()) << c.file;
        EXPECT_EQ(describe(FlowRules::TLS::serverName(hello)), std::string("found ") + c.host)
            << c.file;
        // Every shorter start of the same bytes may still become it.
        for (std::size_t size = 0; size < hello.size(); ++size) {
            ASSERT_EQ(describe(FlowRules::TLS::serverName(cut(hello, size))), "needMore")
                << c.file << " cut at " << size;
        }
    }
}

TEST(FlowRules, MalformedClientHellos) {
    Bytes name = bytes("site.example");
    Bytes hello = clientHello(serverName(name));
    Bytes other = extension(0x0017, {});
    Bytes serverHello = hello;
    serverHello[0] = 2;
    struct Case {
        const char* what;
        Bytes input;
        const char* expected;
    };
    const Case cases[] = {
        {"four bytes", {22, 3, 1, 2}, "needMore"},
        {"application data record", record(hello, 23), "notFound"},
        {"major version 2", record(hello, 22, 2), "notFound"},
        {"empty record", {22, 3, 1, 0, 0}, "notFound"},
        {"512 announced, 200 present", Bytes{22, 3, 1, 2, 0} + Bytes(200, 1), "needMore"},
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
        {"name type 1", record(clientHello(serverName(name, 1))), "notFound"},
        {"upper-case name", record(clientHello(serverName(bytes("WWW.Site.EXAMPLE")))),
         "found www.site.example"},
        {"name not UTF-8", record(clientHello(serverName({'a', 0xC3, 0x28, 'b'}))), "notFound"},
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

TEST(FlowRules, HttpHost) {
    struct Case {
        std::string request;
        const char* expected;
    };
    const Case cases[] = {
        {"", "needMore"},
        {"GE", "needMore"},
        {"OPTIONS", "needMore"},
        {"GET /ind", "needMore"},
        {"GETX", "notFound"},
        {"\x16\x03\x01", "notFound"},
        {"get / HTTP/1.1\r\n\r\n", "notFound"},
        {"BREW / HTTP/1.1\r\n\r\n", "notFound"},
        {"GET / HTTP/2\r\n\r\n", "notFound"},
        {"GET  / HTTP/1.1\r\n\r\n", "notFound"},
        {"GET / HTTP/1.1 x\r\n\r\n", "notFound"},
        {"GET / HTTP/1.1\r\nHost: a.example\r\n", "needMore"},
        {"GET / HTTP/1.1\r\n\r\n", "notFound"},
        {"GET / HTTP/1.0\r\nHOST:  Www.Example.COM:8080 \r\n\r\n", "found www.example.com"},
        {"PUT /x HTTP/1.1\r\nhost:\t\xA0"
         "a.example\xA0\r\n\r\n",
         "found a.example"},
        {"GET / HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n", "found [::1]:8080"},
        {"GET / HTTP/1.1\r\nHost:\r\nHost: b.example\r\n\r\n", "notFound"},
        {"GET / HTTP/1.1\r\nHost: :80\r\n\r\n", "notFound"},
        {"GET / HTTP/1.1\r\nX-Host: a.example\r\n\r\n", "notFound"},
        {"GET / HTTP/1.1\r\nno colon here\r\nHost: b.example\r\n\r\n", "found b.example"},
        {"GET / HTTP/1.1\r\nHost: \xC4Z.example\r\n\r\n", "found \u00E4z.example"},
        {"CONNECT a:443 HTTP/1.1\r\nHost: a.example:443\r\n\r\nbody", "found a.example"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(FlowRules::HTTP::host(bytes(c.request))), c.expected) << c.request;
    }
}

TEST(FlowRules, CapturedHttpRequests) {
    for (const char* file : {"chromium-http.bin", "curl-http.bin"}) {
        Bytes request = fixture(file);
        ASSERT_FALSE(request.empty()) << file;
        EXPECT_EQ(describe(FlowRules::HTTP::host(request)), "found plain.example.net") << file;
        std::string text(request.begin(), request.end());
        for (std::size_t size = 0; size < text.find("\r\n\r\n") + 3; ++size) {
            ASSERT_EQ(describe(FlowRules::HTTP::host(cut(request, size))), "needMore")
                << file << " cut at " << size;
        }
    }
}

TEST(FlowRules, MatchIsTheSameFromTheListAndTheIndex) {
    const std::vector<std::string> blocked = {"blocked.com", "example.org"};
    struct Case {
        std::string host;
        std::vector<std::string> hosts;
        std::optional<std::string> expected;
    };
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
        {"blocked.com..", blocked, std::nullopt},
        {"x.a.blocked.com", {"blocked.com", "a.blocked.com"}, "blocked.com"},
        {"x.a.blocked.com", {"a.blocked.com", "blocked.com"}, "a.blocked.com"},
        {"blocked.com", {"Blocked.COM"}, "Blocked.COM"},
        {"blocked.com", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlowRules::match(c.host, c.hosts), c.expected) << c.host;
        EXPECT_EQ(FlowRules::HostIndex(c.hosts).match(c.host), c.expected) << c.host;
    }
}

}  // namespace
}  // namespace kestrova

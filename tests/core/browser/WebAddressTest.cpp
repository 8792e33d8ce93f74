/*
 * Checks how a page address is reduced to a host that can be compared, with none for pages that
 * are not websites, and how text is percent-encoded to stand as a query value.
 */
#include <gtest/gtest.h>

#include "core/browser/WebAddress.h"

namespace kestrova {
namespace {
namespace webaddresstest {

TEST(WebAddress, HostOfAWebPage) {
    struct Case {
        const char* address;
        std::optional<std::string> host;
    };
    // Hosts come out in lower case without port, user part or final dot. The host part ends at the
    // first `/`, `?` or `#`, so an `@` after `#` does not make other.example the host.
    const Case cases[] = {
        {"https://news.example.com/a?b#c", "news.example.com"},
        {"http://Example.COM./", "example.com"},
        {"HTTPS://example.com", "example.com"},
        {"https://user:pw@example.com:8443/x", "example.com"},
        {"https://example.com?q=https://other.example", "example.com"},
        {"https://example.com#@other.example", "example.com"},
        {"https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
        {"http://[::1]:8080/", "[::1]"},
        {"http://127.0.0.1/", "127.0.0.1"},
        // Pages that are never a website to block.
        {"chrome-extension://abc/shield.html?t=example.com", std::nullopt},
        {"moz-extension://1-2-3/shield.html", std::nullopt},
        {"chrome://newtab/", std::nullopt},
        {"about:blank", std::nullopt},
        {"file:///home/a/example.com.html", std::nullopt},
        {"view-source:https://example.com/", std::nullopt},
        {"https:///nothing", std::nullopt},
        {"https://./", std::nullopt},
        {"http://[::1/", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WebAddress::webHost(c.address), c.host) << c.address;
    }
}

TEST(WebAddress, QueryValuesKeepOnlyUnreservedCharacters) {
    EXPECT_EQ(WebAddress::queryEncoded("a-b_c.d~e"), "a-b_c.d~e");
    EXPECT_EQ(WebAddress::queryEncoded("Back at 5:00 PM & <b>\"x\"</b>"),
              "Back%20at%205%3A00%20PM%20%26%20%3Cb%3E%22x%22%3C%2Fb%3E");
    // Encoding goes byte by byte over UTF-8: U+202F is the three bytes E2 80 AF, hence three
    // escapes.
    EXPECT_EQ(WebAddress::queryEncoded("5\u202FPM"), "5%E2%80%AFPM");
    // A plus sign is escaped too, since form decoding would read a bare one as a space.
    EXPECT_EQ(WebAddress::queryEncoded("a+b=c?#"), "a%2Bb%3Dc%3F%23");
}

}  // namespace webaddresstest
}  // namespace
}  // namespace kestrova

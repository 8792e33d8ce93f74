#include <gtest/gtest.h>

#include "core/model/Hosts.h"

namespace kestrova {
namespace {
namespace hoststest {

TEST(Hosts, Normalize) {
    const std::optional<std::string> nothing;
    const struct {
        const char* text;
        std::optional<std::string> expected;
    } cases[] = {
        {"  HTTPS://WWW.Example.COM/Path/To?q=1#top \n", "example.com"},
        {"example.com", "example.com"},
        {"news.example.co.uk", "news.example.co.uk"},
        {"http://example.com:8080/x", "example.com"},
        {"example.com:443", "example.com"},
        {"https://user:secret@example.com/", "example.com"},
        {"user@example.com", "example.com"},
        {"localhost", nothing},
        {"www.localhost", "localhost"},
        {"www.www.example.com", "www.example.com"},
        {"my_site.example.com", nothing},
        {"exam ple.com", nothing},
        {"example.com/a path", nothing},
        {"", nothing},
        {" \t\n", nothing},
        {"192.168.1.10", "192.168.1.10"},
        {"ftp://files.example.org", "files.example.org"},
        {"ex%41mple.com", nothing},
        {"bücher.de", nothing},
        {"[::1]", nothing},
        {"https://", nothing},
        {"://example.com", nothing},
        {"http:example.com", nothing},
        {"example.com:port", nothing},
        // A bare "www." or an empty label would match names it does not name.
        {"www.", nothing},
        {"https://www./", nothing},
        {"example..com", nothing},
        {".example.com", nothing},
        {"example.com.", nothing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hosts::normalize(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(Hosts, HostOfAddressKeepsWhatWasWritten) {
    const std::optional<std::string> nothing;
    const struct {
        const char* address;
        std::optional<std::string> expected;
    } cases[] = {
        {"https://WWW.Example.com:8443/path?q=1#top", "WWW.Example.com"},
        {"https://user:pw@news.example.org/", "news.example.org"},
        {"http://b%C3%BCcher.de/", "b%C3%BCcher.de"},
        {"http://[::1]:8080/", "[::1]"},
        {"about:blank", nothing},
        {"file:///home/user/page.html", nothing},
        {"not an address", nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hosts::hostOfAddress(c.address), c.expected) << c.address;
}

}  // namespace hoststest
}  // namespace
}  // namespace kestrova

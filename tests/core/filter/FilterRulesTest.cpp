/*
 * Checks the rules that tell the filter which hosts to refuse and until when: their JSON text, the
 * reader that takes it back, and the conditions for publishing them. Reading and judging are
 * separate steps. read looks only at keys, types and the date format, refusal then examines hosts,
 * their number and the end moment, and refusalAfter compares the version with that of the stored
 * rules. A refusal comes back as text, and nullopt means there is no objection.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/filter/FilterProtocol.h"
#include "ports/FilterRules.h"

namespace kestrova {
namespace {
namespace filterrulestest {

// The seconds are 2026-12-14 13:14:19 UTC, the moment the expected texts spell out.
const FilterRules published{{"blocked.com", "example.org"}, Date::fromSeconds(1797254059), 3};

TEST(FilterRules, WritesTheThreeKeysAndReadsThemBack) {
    EXPECT_EQ(
        published.text(),
        R"({"hosts":["blocked.com","example.org"],"until":"2026-12-14T13:14:19Z","version":3})");
    EXPECT_EQ(FilterRules::read(published.text()), published);
    // The empty rules have a text of their own that reads back as equal, so having no rules can be
    // stored like any others.
    EXPECT_EQ(FilterRules::empty().text(),
              R"({"hosts":[],"until":"0001-01-01T00:00:00Z","version":0})");
    EXPECT_EQ(FilterRules::read(FilterRules::empty().text()), FilterRules::empty());
}

TEST(FilterRules, ReaderRefusesAnyMissingOrMistypedKey) {
    struct Case {
        const char* text;
        std::optional<FilterRules> expected;
    };
    const FilterRules one{{"a.com"}, Date::fromSeconds(1797254059), 7};
    // An offset is converted, so 14:14:19+01:00 equals 13:14:19Z, and an unknown key is ignored.
    // Refused are numbers in quotes, fractions in the version or the seconds, a date without its T
    // and zone, and February 29 in 2026, which is no leap year. One bad host entry refuses the
    // whole text, not just that entry.
    const Case cases[] = {
        {R"({"hosts":["a.com"],"until":"2026-12-14T13:14:19Z","version":7})", one},
        {R"({"hosts":["a.com"],"until":"2026-12-14T14:14:19+01:00","version":7,"x":1})", one},
        {R"({"hosts":["a.com"],"until":"2026-12-14T13:14:19Z"})", std::nullopt},
        {R"({"hosts":["a.com"],"until":"2026-12-14T13:14:19Z","version":"7"})", std::nullopt},
        {R"({"hosts":["a.com"],"until":"2026-12-14T13:14:19Z","version":7.5})", std::nullopt},
        {R"({"hosts":["a.com"],"until":"2026-12-14T13:14:19Z","version":true})", std::nullopt},
        {R"({"hosts":["a.com",4],"until":"2026-12-14T13:14:19Z","version":7})", std::nullopt},
        {R"({"hosts":"a.com","until":"2026-12-14T13:14:19Z","version":7})", std::nullopt},
        {R"({"until":"2026-12-14T13:14:19Z","version":7})", std::nullopt},
        {R"({"hosts":["a.com"],"until":1797254059,"version":7})", std::nullopt},
        {R"({"hosts":["a.com"],"until":"2026-12-14 13:14:19","version":7})", std::nullopt},
        {R"({"hosts":["a.com"],"until":"2026-12-14T13:14:19.5Z","version":7})", std::nullopt},
        {R"({"hosts":["a.com"],"version":7})", std::nullopt},
        {R"({"hosts":["a.com"],"until":"2026-02-29T13:14:19Z","version":7})", std::nullopt},
        {R"({"hosts":["a.com"],"until":"2026-12-14T13:14:19Z","version":7)", std::nullopt},
        {R"([])", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterRules::read(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(FilterRules::fromConfiguration(std::nullopt), std::nullopt);
}

TEST(FilterRules, TakesOnlyPlainHostNamesBoundedInNumberUntilAMoment) {
    struct Case {
        std::string host;
        bool normal;
    };
    const Case cases[] = {
        {"example.com", true},
        {"a-b.example.com", true},
        {"xn--bcher-kva.example", true},
        {"10.0.0.1", true},
        {std::string(63, 'a') + ".com", true},
        {std::string(64, 'a') + ".com", false},
        {"", false},
        {"Example.com", false},
        {"www.example.com", false},
        {"-a.example.com", false},
        {"a-.example.com", false},
        {"a..example.com", false},
        {".example.com", false},
        {"example.com.", false},
        {"exa_mple.com", false},
        {"example.com:443", false},
        {"evil\x1b.example.com", false},
        {"[::1]", false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(FilterRules::isNormalHost(testCase.host), testCase.normal) << testCase.host;
    }
    std::string longest;
    // Adds labels of 63 letters and a dot while they fit: three make 192, and a fourth would reach
    // 256. The 61 letters added after the loop bring the name to exactly 253.
    while (longest.size() + 64 <= 253) {
        longest += std::string(63, 'a') + ".";
    }
    longest += std::string(253 - longest.size(), 'b');
    EXPECT_TRUE(FilterRules::isNormalHost(longest));
    // The last label grows only to 62 letters, which is allowed, so the refusal can come only from
    // the total of 254.
    EXPECT_FALSE(FilterRules::isNormalHost(longest + "b"));

    EXPECT_EQ(published.refusal(), std::nullopt);
    EXPECT_EQ(FilterRules::empty().refusal(), std::nullopt);
    FilterRules control = published;
    control.hosts.push_back("evil\x1b.example.com");
    // The host is quoted with its control character escaped, so the message can be shown or logged
    // as plain text.
    EXPECT_EQ(control.refusal(), "a host is not a plain host name: \"evil\\u001b.example.com\"");
    FilterRules endless = published;
    // Infinity is a valid double but has no calendar date.
    endless.until = Date::fromSeconds(std::numeric_limits<double>::infinity());
    EXPECT_EQ(endless.refusal(), "until is not a moment");
    // Entries are counted as they stand: 10000 copies of one name reach the limit, and one more
    // copy goes over it.
    FilterRules crowd{std::vector<std::string>(FilterProtocol::maxRulesHosts, "a.com"),
                      published.until, 1};
    EXPECT_EQ(crowd.refusal(), std::nullopt);
    crowd.hosts.push_back("a.com");
    EXPECT_EQ(crowd.refusal(), "10001 hosts, more than 10000");
}

// No publication may make later ones impossible: each counts up from the stored one by a
// bounded step, so the largest version is never reached.
TEST(FilterRules, AVersionMustFollowTheStoredOneByABoundedStep) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // Host and end stay the same in every case, so the version alone can change the answer. The
    // end lies in 1970, which shows that refusalAfter does not ask whether the rules have run out.
    const auto rules = [](std::int64_t version) {
        return FilterRules{{"a.com"}, Date::fromSeconds(0), version};
    };
    struct Case {
        std::int64_t version;
        std::optional<std::int64_t> kept;
        std::optional<std::string> refusal;
    };
    // With nothing stored, counting starts at v0 and v0 itself is allowed; after a stored version
    // the next must be strictly higher. The step may be 1000000 but not 1000001. A stored version
    // close to the largest is treated as if nothing were stored, which is why the last refusal
    // counts from v0 and not from the version before it.
    const Case cases[] = {
        {1, std::nullopt, std::nullopt},
        // Switching on with nothing stored writes the empty rules, v0.
        {0, std::nullopt, std::nullopt},
        {-1, std::nullopt, "below v0"},
        {1'000'000, std::nullopt, std::nullopt},
        {1'000'001, std::nullopt, "more than 1000000 above v0"},
        {largest, std::nullopt, "more than 1000000 above v0"},
        {8, 7, std::nullopt},
        {7, 7, "not above v7"},
        {-5, 7, "not above v7"},
        {largest, 7, "more than 1000000 above v7"},
        // Stored by a daemon that took any version: no publication could follow it.
        {1, largest, std::nullopt},
        {largest, largest - 1, "more than 1000000 above v0"},
    };
    for (const Case& c : cases) {
        const auto kept = c.kept ? std::optional(rules(*c.kept)) : std::nullopt;
        // In this message -1 stands for nothing stored.
        EXPECT_EQ(rules(c.version).refusalAfter(kept), c.refusal)
            << c.version << " after " << c.kept.value_or(-1);
    }
}

}  // namespace filterrulestest
}  // namespace
}  // namespace kestrova

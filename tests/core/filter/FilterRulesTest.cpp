#include <gtest/gtest.h>

#include "core/filter/FilterRules.h"

namespace kestrova {
namespace {

const FilterRules published{{"blocked.com", "example.org"}, Date::fromSeconds(1797254059), 3};

TEST(FilterRules, WritesTheThreeKeysAndReadsThemBack) {
    EXPECT_EQ(
        published.text(),
        R"({"hosts":["blocked.com","example.org"],"until":"2026-12-14T13:14:19Z","version":3})");
    EXPECT_EQ(FilterRules::read(published.text()), published);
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

}  // namespace
}  // namespace kestrova

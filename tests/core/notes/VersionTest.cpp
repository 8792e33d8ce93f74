/*
 * Checks how version text becomes three numbers and how those numbers then compare, print and
 * hash. In the cases here malformed text is not rejected: a piece that is not a whole number
 * within 64 bits becomes 0 and the others keep their values. The later tests build most of their
 * versions by parsing, so they depend on the first one holding.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/notes/Version.h"

namespace kestrova {
namespace {
namespace versiontest {

struct ParseCase {
    const char* text;
    Version expected;
};

TEST(Version, ReadsEachPieceAsAWholeNumberOrZero) {
    const ParseCase cases[] = {
        {"1.2.3", {1, 2, 3}},
        {"2.10.0", {2, 10, 0}},
        {"1.2", {1, 2, 0}},
        {"7", {7, 0, 0}},
        {"", {0, 0, 0}},
        {"1.2.0.7", {1, 2, 0}},     // pieces after the third are ignored
        {"v1.2.3", {0, 2, 3}},      // a letter makes the piece 0
        {"1..3", {1, 0, 3}},        // an empty piece is 0
        {".5", {0, 5, 0}},
        {"1.2.", {1, 2, 0}},
        {"+4.-1.03", {4, -1, 3}},   // a sign and leading zeros are allowed
        {"1.2b.3", {1, 0, 3}},
        {" 1.2.3", {0, 2, 3}},      // space is not a digit
        {"+-1.1", {0, 1, 0}},
        {"9223372036854775807.1", {9223372036854775807, 1, 0}},
        {"9223372036854775808.1", {0, 1, 0}},  // beyond 64 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Version::parse(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(Version, OrdersByMajorThenMinorThenPatch) {
    // Neighbours are compared, so the list must stay ascending. From 1.9 to 1.10 is the step that
    // a comparison as text would get wrong.
    const char* ascending[] = {"0.9.9", "1", "1.2", "1.2.1", "1.9", "1.10", "1.10.2", "2.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(Version::parse(ascending[i]), Version::parse(ascending[i + 1]))
            << ascending[i] << " before " << ascending[i + 1];
    }
    EXPECT_EQ(Version::parse("1.2"), Version::parse("1.2.0"));
    EXPECT_NE(Version::parse("1.2"), Version::parse("1.20"));
}

TEST(Version, WritesThreeNumbersAndHashesEqualVersionsAlike) {
    EXPECT_EQ(Version::parse("2.10").string(), "2.10.0");
    EXPECT_EQ(Version::parse("v3").string(), "0.0.0");
    EXPECT_EQ((Version{-1, 0, 12}).string(), "-1.0.12");

    // 1.2 and 1.2.0 both read as {1, 2, 0} and take one place. The other two hold the same numbers
    // in another order and must stay apart, so four entries leave three.
    const std::unordered_set<Version> seen = {Version::parse("1.2"), Version::parse("1.2.0"),
                                              Version::parse("0.1.2"), Version::parse("2.1.0")};
    EXPECT_EQ(seen.size(), 3U);
}

}  // namespace versiontest
}  // namespace
}  // namespace kestrova

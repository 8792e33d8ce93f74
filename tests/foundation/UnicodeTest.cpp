/*
 * Checks trimming and case conversion of UTF-8 text by Unicode's rules, whatever the user's
 * locale. Each test walks a table of inputs and expected results; empty text stays empty.
 */
#include <gtest/gtest.h>

#include "foundation/Unicode.h"

namespace kestrova {

namespace {
namespace unicodetest {

struct Case {
    const char* text;
    const char* expected;
};

// White space goes by Unicode's own property: no-break and ideographic spaces are trimmed, the
// zero-width space is not. Spaces between words stay.
TEST(Unicode, TrimsUnicodeWhiteSpaceAndLineBreaksAtBothEnds) {
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"  Firefox  ", "Firefox"},
        {"\t\n\r Mail\n", "Mail"},
        {"\u00A0\u2003\u3000名前\u2028\u202F", "名前"},  // no-break, em, ideographic spaces
        {"\u0085x\u2029", "x"},                          // next line, paragraph separator
        {" two  words ", "two  words"},
        {"\u200Bzero width\u200B", "\u200Bzero width\u200B"},  // not white space
        {" \xFF ", "\xFF"},                                    // ill-formed bytes stay
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Unicode::trimmed(c.text), c.expected) << c.text;
    }
}

// Changing case can change the length: İ becomes i plus a combining dot, and ß becomes SS. A Σ
// that ends a word is lowered to ς, elsewhere to σ, so letters cannot be mapped one by one.
TEST(Unicode, LowerAndUpperCaseWithoutLocaleRules) {
    const Case lower[] = {
        {"Example.COM", "example.com"},
        {"ÉCOLE", "école"},
        {"ISTANBUL", "istanbul"},  // no dotless ı
        {"İ", "i\u0307"},
        {"ΣΟΦΟΣ", "σοφος"},
        {"", ""},
    };
    for (const auto& c : lower) {
        EXPECT_EQ(Unicode::lowercased(c.text), c.expected) << c.text;
    }
    const Case upper[] = {
        {"straße", "STRASSE"},
        {"istanbul", "ISTANBUL"},
        {"école 42", "ÉCOLE 42"},
    };
    for (const auto& c : upper) {
        EXPECT_EQ(Unicode::uppercased(c.text), c.expected) << c.text;
    }
}

// The rest of each word is lowered too, so wORLD becomes World, and runs of spaces keep their
// length.
TEST(Unicode, CapitalizesEachWord) {
    const Case cases[] = {
        {"hello wORLD", "Hello World"},
        {"ÉCOLE normale", "École Normale"},
        {"istanbul", "Istanbul"},
        {"visual studio code", "Visual Studio Code"},
        {"  two  spaces ", "  Two  Spaces "},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Unicode::capitalized(c.text), c.expected) << c.text;
    }
}

}  // namespace unicodetest
}  // namespace
}  // namespace kestrova

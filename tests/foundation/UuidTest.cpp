/*
 * Checks that Uuid::parse accepts just the 36-character hyphenated form, that text() writes it in
 * upper case, and that random() makes version 4 identifiers which survive a round trip through
 * text.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "foundation/Uuid.h"

namespace kestrova {

TEST(Uuid, ParsesAnyCaseAndWritesUpperCase) {
    const char* upper = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    const char* cases[] = {
        upper,
        "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
        "0f1E2d3C-4b5A-6978-8796-a5B4c3D2e1F0",
    };
    for (const char* text : cases) {
        const auto id = Uuid::parse(text);
        ASSERT_TRUE(id) << text;
        EXPECT_EQ(id->text(), upper) << text;
        // The bytes follow the order of the text: the first pair of digits, 0F, is byte 0 and the
        // last, F0, is byte 15.
        EXPECT_EQ(id->bytes()[0], 0x0F);
        EXPECT_EQ(id->bytes()[15], 0xF0);
    }
}

TEST(Uuid, RefusesAnyOtherText) {
    const char* cases[] = {
        "",
        "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F",    // 35
        "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F00",  // 37
        "0F1E2D3C4B5A69788796A5B4C3D2E1F0",       // no hyphens
        "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}",
        "0F1E2D3-C4B5A-6978-8796-A5B4C3D2E1F0",  // hyphen moved
        "0F1E2D3C-4B5A-6978-87960A5B4C3D2E1F0",
        "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1G0",  // not hex
        "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1 0",
        "0F1E2D3C-4B5A-6978-8796--5B4C3D2E1F0",
        "+F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

TEST(Uuid, NilAndRandomVersion4) {
    EXPECT_TRUE(Uuid().isNil());
    EXPECT_EQ(Uuid().text(), "00000000-0000-0000-0000-000000000000");
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::random();
        EXPECT_FALSE(id.isNil());
        // Position 14 holds the version digit and position 19 the variant, whose top bits 10 leave
        // 8, 9, A or B.
        EXPECT_EQ(id.text()[14], '4');
        EXPECT_NE(std::string("89AB").find(id.text()[19]), std::string::npos);
        EXPECT_EQ(Uuid::parse(id.text()), id);
        seen.insert(id);
    }
    // With 122 random bits, a repeat among 1000 identifiers points to a broken generator, not to
    // chance.
    EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace kestrova

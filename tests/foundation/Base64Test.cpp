/*
 * Checks Base64 in both directions against known pairs, then checks that decoding refuses text
 * that departs from the standard alphabet or exact padding.
 */
#include <gtest/gtest.h>

#include "foundation/Base64.h"

namespace kestrova {

TEST(Base64, RoundTripsEveryTailLength) {
    // Lengths of one, two and three bytes past a multiple of three cover each form of padding. FB
    // FF BF splits into 62, 63, 62, 63, the two symbols + and / that other alphabets replace.
    const struct {
        Bytes bytes;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{0x66}, "Zg=="},
        {{0x66, 0x6F}, "Zm8="},
        {{0x66, 0x6F, 0x6F}, "Zm9v"},
        {{0x66, 0x6F, 0x6F, 0x62}, "Zm9vYg=="},
        {{0x66, 0x6F, 0x6F, 0x62, 0x61}, "Zm9vYmE="},
        {{0xFB, 0xFF, 0xBF}, "+/+/"},
        {{0x00, 0x00, 0x00, 0xFF}, "AAAA/w=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::encode(c.bytes), c.text);
        EXPECT_EQ(Base64::decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, RefusesAnythingButStrictStandardText) {
    // Decoding must give no result at all, even where the leading characters are valid.
    const char* cases[] = {
        "Zg",     // padding missing
        "Zg=",    // padding short
        "Zg===",  // too much padding
        "Z===",   // three padding characters
        "====",
        "Zg==Zm8=",  // padding inside
        "Z=g=",
        "Zm9v Yg==",  // white space
        "Zm9v\n",
        "Zm9-",  // url-safe alphabet
        "Zm9_",      "Zm9v!A==", "Zm9",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(Base64::decode(text)) << text;
    }
}

}  // namespace kestrova

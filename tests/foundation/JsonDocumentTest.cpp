#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/Json.h"
#include "foundation/JsonDocument.h"

namespace kestrova {

namespace {
namespace jsondocumenttest {

// What nlohmann makes of `text`: its compact dump, or nothing when it refuses it.
std::optional<std::string> nlohmannReading(std::string_view text) {
    const Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value.dump();
}

std::optional<std::string> documentReading(std::string_view text) {
    try {
        return JsonDocument::parse(text).toJson().dump();
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// The document reads exactly what nlohmann reads, to the same values and number kinds
// (the dump tells 1 from 1.0), so stored documents read as they always have.
TEST(JsonDocument, ReadsWhatNlohmannReads) {
    const std::string cases[] = {
        // accepted
        R"({"a":[1,-2,3.5,true,false,null,"x"],"b":{}})",
        "\xEF\xBB\xBF{\"bom\":1}",
        " \t\r\n[ ] ",
        "0",
        "-0",
        "-0.0",
        "1E2",
        "1e-400",
        "5e-324",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        R"("\u00e9\u65E5\ud83d\ude00 \/ \b\f\n\r\t \" \\")",
        R"("\u0000")",
        "\"école · 日本 😀\"",
        R"({"a":1,"a":{"b":2},"a":[3]})",
        // refused
        "",
        "   ",
        "{",
        "[1,]",
        R"({"a":1,})",
        R"({"a" 1})",
        R"({1:2})",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "+1",
        "1e400",
        "-1e400",
        "tru",
        "nul",
        "NaN",
        "[1] 2",
        "\"unterminated",
        "\"tab\there\"",
        R"("\x")",
        R"("\u12")",
        R"("\ud83d")",
        R"("\ud83d\u0041")",
        R"("\ude00")",
        "\"\xFF\"",
        "\"\xC0\xAF\"",          // overlong
        "\"\xED\xA0\x80\"",      // a surrogate spelled in UTF-8
        "\"\xF4\x90\x80\x80\"",  // past U+10FFFF
        "\"\xE6\x97\"",          // cut short
        std::string("[1]\0", 4),
        std::string("[1]\0x", 5),
        std::string("[1\0]", 4),
        std::string("\"a\0\"", 4),
        "\xEF\xBB{}",
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(documentReading(text), nlohmannReading(text)) << text;
    }
    // One document parsed again and again, the refused texts among the others, reads
    // each text as a fresh one does: nothing of an earlier text is left over.
    JsonDocument reused;
    for (const std::string& text : cases) {
        std::optional<std::string> reading;
        try {
            JsonDocument::parse(text, reused);
            reading = reused.toJson().dump();
        } catch (const DecodingError&) {
        }
        EXPECT_EQ(reading, documentReading(text)) << text;
    }
}

TEST(JsonDocument, RepeatedNamesReadTheirLastValue) {
    const JsonDocument document = JsonDocument::parse(
        R"({"b":1,"a":{"x":[0,{"y":true}]},"b":{"c":"last"},"one":{"k":1,"k":2}})");
    const JsonReader root(document, "doc");
    EXPECT_EQ(root.required("b").required("c").string(), "last");

    const auto members = root.object();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].first, "a");
    EXPECT_EQ(members[1].first, "b");
    EXPECT_TRUE(members[1].second.isObject());
    EXPECT_EQ(members[2].first, "one");

    const auto [name, value] = root.required("one").singleKey();
    EXPECT_EQ(name, "k");
    EXPECT_EQ(value.integer(), 2);

    const JsonReader deep = root.required("a").required("x").array()[1].required("y");
    EXPECT_EQ(deep.path(), "doc.a.x[1].y");
    EXPECT_EQ(root.required("b").required("c").path(), "doc.b.c");
}

TEST(JsonDocument, DeepNestingNeitherCrashesNorOverflows) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const JsonDocument document = JsonDocument::parse(deep);
    EXPECT_EQ(document.node(0).kind, JsonDocument::Kind::array);
    EXPECT_EQ(document.node(0).end, 100000u);
    EXPECT_THROW(JsonDocument::parse(std::string(100000, '[')), DecodingError);
}

TEST(JsonDocument, MalformedTextSaysWhere) {
    try {
        JsonDocument::parse(R"({"a": [1, 2,, 3]})");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_STREQ(error.what(), "malformed JSON: unexpected character at byte 12");
    }
}

}  // namespace jsondocumenttest
}  // namespace
}  // namespace kestrova

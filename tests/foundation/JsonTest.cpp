/*
 * Tests reading JSON through JsonReader and writing it through JsonWrite, dumpJson and
 * dumpSortedJson. A reader stands at one value of a parsed document; required, array, object and
 * singleKey lead on to further readers that carry their own path, and calls such as integer or
 * date convert the value or throw a DecodingError made of path and reason. On the writing side
 * JsonWrite gives primitives their stored form and the dump functions make the text, with
 * EncodingError for what JSON cannot hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "foundation/Json.h"

namespace kestrova {

namespace {
namespace jsontest {

// Runs `read` on the document's "v" member and returns what it threw, or "".
std::string failureOf(std::string_view document,
                      const std::function<void(const JsonReader&)>& read) {
    // Parsed outside the try, so a malformed document in a test table escapes as an exception
    // instead of passing for a reader's message.
    const JsonDocument json = JsonDocument::parse(document);
    try {
        // The root is named "doc", which is why the expected messages start with "doc.v". A
        // missing "v" would be caught here too and returned as a message.
        read(JsonReader(json, "doc").required("v"));
    } catch (const DecodingError& error) {
        return error.what();
    }
    // No expected message is empty, so a read that wrongly succeeds fails its comparison.
    return {};
}

TEST(JsonReader, IntegersAreWholeAndWithinSigned64Bits) {
    const struct {
        const char* value;
        // Empty when integer() must throw.
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"0", 0},
        {"-7", -7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"2.0", 2},
        {"1e2", 100},
        {"-0.0", 0},
        {"9007199254740992.0", 9007199254740992},
        {"2.5", std::nullopt},
        {"-0.5", std::nullopt},
        {"9223372036854775808", std::nullopt},   // 2^63
        {"-9223372036854775809", std::nullopt},  // -2^63 - 1
        {"18446744073709551616", std::nullopt},
        {"9223372036854775807.0", std::nullopt},
        {"1e30", std::nullopt},
        {"\"2\"", std::nullopt},
        {"true", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto& c : cases) {
        // The value is spliced in as raw JSON text, so the parser sees the difference between 2
        // and 2.0, and a quoted "2" stays a string.
        const JsonDocument json = JsonDocument::parse(std::string("{\"v\":") + c.value + "}");
        const JsonReader reader = JsonReader(json).required("v");
        if (c.expected) {
            EXPECT_EQ(reader.integer(), *c.expected) << c.value;
        } else {
            EXPECT_THROW(reader.integer(), DecodingError) << c.value;
        }
    }
}

// Messages are compared whole, path and wording alike. Plain names are joined with dots and array
// positions stand in brackets; a name holding a dot or a space is quoted in brackets, so the
// member "a.b" cannot be mistaken for b inside a.
TEST(JsonReader, FailuresNameTheMemberPath) {
    using Read = std::function<void(const JsonReader&)>;
    const auto integer = [](const JsonReader& r) { r.integer(); };
    const struct {
        const char* document;
        Read read;
        const char* message;
    } cases[] = {
        {R"({"v":{"targets":[{},{},{"rule":"x"}]}})",
         [](const JsonReader& r) { r.required("targets").array()[2].required("rule").integer(); },
         "doc.v.targets[2].rule: expected an integer, found string"},
        {R"({"v":{}})", [](const JsonReader& r) { r.required("loosenDelayHours"); },
         "doc.v.loosenDelayHours: required member is missing"},
        {R"({"v":{"a":null}})", [](const JsonReader& r) { r.required("a"); },
         "doc.v.a: required member is missing"},
        {R"({"v":2.5})", integer, "doc.v: expected an integer, found a fraction"},
        {R"({"v":1e30})", integer, "doc.v: integer out of range"},
        {R"({"v":{"app":{},"host":{}}})", [](const JsonReader& r) { r.singleKey(); },
         "doc.v: Invalid number of keys found, expected one."},
        {R"({"v":{}})", [](const JsonReader& r) { r.singleKey(); },
         "doc.v: Invalid number of keys found, expected one."},
        {R"({"v":"sometimes"})",
         [](const JsonReader& r) {
             // rawText takes the accepted words; "sometimes" is not among them, so the message
             // quotes it back.
             r.rawText({"always", "ask"});
         },
         "doc.v: unknown value \"sometimes\""},
        {R"({"v":{"a.b":{"c d":1}}})",
         [](const JsonReader& r) { r.required("a.b").required("c d").string(); },
         "doc.v[\"a.b\"][\"c d\"]: expected a text, found number"},
        {R"({"v":"2026-12-14T13:14:19.5Z"})", [](const JsonReader& r) { r.date(); },
         "doc.v: expected an ISO 8601 date such as 2026-12-14T13:14:19Z"},
        {R"({"v":"not-an-id"})", [](const JsonReader& r) { r.uuid(); },
         "doc.v: expected an identifier"},
        {R"({"v":"Zg="})", [](const JsonReader& r) { r.bytes(); }, "doc.v: expected base64 text"},
        {R"({"v":1})", [](const JsonReader& r) { r.boolean(); },
         "doc.v: expected a Boolean, found number"},
        {R"({"v":[1]})", [](const JsonReader& r) { r.has("x"); },
         "doc.v: expected an object, found array"},
        {R"({"v":{}})", [](const JsonReader& r) { r.array(); },
         "doc.v: expected an array, found object"},
        {R"({"v":true})", [](const JsonReader& r) { r.number(); },
         "doc.v: expected a number, found boolean"},
        // An equal value earlier in the document must not be taken for the one that failed,
        // and the reader must still know its path after its parents are gone.
        {R"({"v":{"a":[[1,"x"]],"b":[[1,"x"]]}})",
         [](const JsonReader& r) {
             // The readers for "b" and its outer element are temporaries that end with this
             // statement, before integer() fails on the next one.
             const JsonReader element = r.required("b").array()[0].array()[1];
             element.integer();
         },
         "doc.v.b[0][1]: expected an integer, found string"},
        {R"({"v":{"m":{"k1":{"n":1},"k2":{"n":"1"}}}})",
         [](const JsonReader& r) {
             // k1 reads well, since its n is the number 1; the text "1" under k2 throws, so the
             // path has to name the key the loop had reached.
             for (const auto& [key, value] : r.required("m").object()) {
                 value.required("n").integer();
             }
         },
         "doc.v.m.k2.n: expected an integer, found string"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(c.document, c.read), c.message) << c.document;
    }
}

// A reader made without a name adds no prefix: the path of a member is just "config", and the
// root's own path is empty, in which case what() drops the colon and holds the reason alone.
TEST(JsonReader, RootFailureIsJustTheReason) {
    const Json object = parseJson("{}");
    try {
        JsonReader(object).required("config");
        // Reached only if nothing was thrown; without it a reader that accepts the missing member
        // would pass unnoticed.
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_STREQ(error.what(), "config: required member is missing");
        EXPECT_EQ(error.path(), "config");
        EXPECT_EQ(error.reason(), "required member is missing");
    }
    const Json array = parseJson("[]");
    try {
        JsonReader(array).has("config");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_STREQ(error.what(), "expected an object, found array");
        EXPECT_EQ(error.path(), "");
    }
}

// The root has no name here, so paths begin at the member, as in "map.b". A null member answers
// has() and optional() just as an absent one does.
TEST(JsonReader, NullCountsAsMissingAndValuesRead) {
    const JsonDocument json = JsonDocument::parse(R"({
        "none": null, "n": 1.5, "b": false, "s": "x/y",
        "d": "2026-12-14T13:14:19Z", "id": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
        "bytes": "AAE=", "list": [1, 2], "map": {"b": 2, "a": 1},
        "kind": {"host": {"_0": "example.com"}}, "scope": "everythingExcept",
        "twice": 1, "twice": 2
    })");
    const JsonReader root(json);
    EXPECT_FALSE(root.has("none"));
    EXPECT_FALSE(root.optional("none"));
    EXPECT_FALSE(root.has("absent"));
    EXPECT_TRUE(root.has("n"));
    EXPECT_EQ(root.required("n").number(), 1.5);
    EXPECT_EQ(root.required("list").array()[1].integer(), 2);
    EXPECT_FALSE(root.required("b").boolean());
    EXPECT_EQ(root.required("s").string(), "x/y");
    EXPECT_EQ(root.required("d").date(), Date::fromSeconds(1797254059));
    EXPECT_EQ(root.required("id").uuid().text(), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    // "AAE=" carries the sixteen bits 00000000 00000001, hence the bytes 0 and 1.
    EXPECT_EQ(root.required("bytes").bytes(), (Bytes{0, 1}));
    const auto members = root.required("map").object();
    ASSERT_EQ(members.size(), 2u);
    // object() lists members by name, not as written: the document has b before a.
    EXPECT_EQ(members[0].first, "a");
    EXPECT_EQ(members[1].second.path(), "map.b");
    const auto [kind, payload] = root.required("kind").singleKey();
    EXPECT_EQ(kind, "host");
    EXPECT_EQ(payload.required("_0").string(), "example.com");
    // rawText returns the position of the matching word in the given list, so the order of that
    // list gives the result its meaning.
    EXPECT_EQ(root.required("scope").rawText({"chosen", "everythingExcept"}), 1u);
    EXPECT_EQ(root.required("twice").integer(), 2);  // the last value of a repeated member
}

TEST(Json, MalformedTextIsADecodingError) {
    const char* cases[] = {"", "{", "{\"a\":}", "[1,]", "{\"a\":1} x", "\"\xFF\"", "NaN"};
    for (const char* text : cases) {
        EXPECT_THROW(parseJson(text), DecodingError) << text;
    }
}

// Recursion once per level could exhaust the stack at this depth. Destroying the value at the end
// of the test has to cope with the same 100000 levels as parsing it.
TEST(Json, DeepNestingNeitherCrashesNorOverflows) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const Json json = parseJson(deep);
    EXPECT_TRUE(json.is_array());
}

// dumpJson keeps insertion order, z before a, while dumpSortedJson sorts inside nested objects as
// well: b holding y and x comes out after a, with x first. Slashes and non-ASCII letters are
// written as they are.
TEST(Json, DumpIsCompactUnescapedAndInOrder) {
    OrderedJson value;
    value["z"] = "https://example.com/a";
    value["a"] = "école · 日本";
    value["n"] = JsonWrite::number(2.5);
    value["list"] = {1, 2};
    EXPECT_EQ(dumpJson(value),
              R"({"z":"https://example.com/a","a":"école · 日本","n":2.5,"list":[1,2]})");
    OrderedJson nested;
    nested["b"] = {{"y", 1}, {"x", 2}};
    nested["a"] = 0;
    EXPECT_EQ(dumpSortedJson(nested), R"({"a":0,"b":{"x":2,"y":1}})");
}

// 1e15 seconds is finite but lies past year 9999, so it has no four-digit date to be written as.
TEST(Json, WhatCannotBeWrittenThrowsEncodingError) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(JsonWrite::number(std::nan("")), EncodingError);
    EXPECT_THROW(JsonWrite::number(inf), EncodingError);
    EXPECT_THROW(JsonWrite::date(Date::fromSeconds(inf)), EncodingError);
    EXPECT_THROW(JsonWrite::date(Date::fromSeconds(1e15)), EncodingError);
    // These values skip JsonWrite, so the dump itself must refuse them, wherever they sit: as a
    // member, a name or a list element. nlohmann's own dump would write NaN and infinities as
    // null, silently changing the document.
    const OrderedJson cases[] = {
        OrderedJson{{"bad", "\xFF"}}, OrderedJson{{"list", {1, OrderedJson("\xC3")}}},
        OrderedJson{{"\xFF", 1}},     OrderedJson{{"n", std::nan("")}},
        OrderedJson::array({-inf}),
    };
    for (const auto& value : cases) {
        EXPECT_THROW(dumpJson(value), EncodingError);
        EXPECT_THROW(dumpSortedJson(value), EncodingError);
    }
}

// Storing a date drops its fraction, and a UUID read in lower case is stored in upper case.
// number(1) stays a floating-point value, which is why it is written as 1.0 and not 1.
TEST(JsonWrite, PrimitivesTakeTheirStoredForms) {
    EXPECT_EQ(JsonWrite::date(Date::fromSeconds(1797254059.75)), "2026-12-14T13:14:19Z");
    EXPECT_EQ(JsonWrite::uuid(*Uuid::parse("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0")),
              "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    EXPECT_EQ(JsonWrite::bytes(Bytes{0, 1}), "AAE=");
    EXPECT_EQ(dumpJson(JsonWrite::number(1)), "1.0");
}

}  // namespace jsontest
}  // namespace
}  // namespace kestrova

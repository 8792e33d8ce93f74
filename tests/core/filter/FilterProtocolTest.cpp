/*
 * Checks the messages exchanged about the filter and the framing that carries them over a byte
 * stream. A message becomes JSON text through payload, and encode puts a four-byte length before
 * it; on the other side FrameDecoder cuts the stream back into payloads, which decode turns into
 * messages. Bad input never yields a message: decode and encode answer nullopt, while a decoder
 * that meets a bad length stays failed for good.
 */
#include <gtest/gtest.h>

#include "core/filter/FilterProtocol.h"

namespace kestrova {
namespace {
namespace filterprotocoltest {

using namespace FilterProtocol;

// Builds the length prefix by hand, highest byte first, so encode is compared with something
// independent of it. Each cast keeps the low eight bits: 65 gives 00 00 00 41.
std::string header(std::uint32_t length) {
    return {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
            static_cast<char>(length >> 8), static_cast<char>(length)};
}

TEST(FilterProtocol, MessagesAndTheirText) {
    struct Case {
        Message message;
        const char* text;
    };
    // The JSON is compared as exact text, so key names, key order and spacing are all fixed here.
    // An empty program is still written as `"in":""`, because a message without that key does not
    // decode.
    const Case cases[] = {
        {Hello{}, R"({"hello":{}})"},
        {HelloReply{true}, R"({"helloReply":{"_0":true}})"},
        {Blocked{"a.example.org", "org.mozilla.firefox"},
         R"({"blocked":{"host":"a.example.org","in":"org.mozilla.firefox"}})"},
        {Blocked{"a.example.org", ""}, R"({"blocked":{"host":"a.example.org","in":""}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(payload(c.message), c.text);
        EXPECT_EQ(decode(c.text), c.message) << c.text;
        EXPECT_EQ(encode(c.message), header(std::string(c.text).size()) + c.text);
    }
    // An identity that is not UTF-8 still makes a message that reads.
    std::string broken = payload(Blocked{"a.example.org", "app\xFF"});
    EXPECT_EQ(decode(broken), Message(Blocked{"a.example.org", "app\uFFFD"}));
    EXPECT_EQ(serviceName(), "group.org.kestrova.filter");
}

TEST(FilterProtocol, MessagesThatReadAsNone) {
    // Exactly one known key is accepted, with a value of the right type: 1 does not stand for
    // true, and two messages in one object are none. The last object lacks its closing brace.
    for (const char* text : {
             R"({"bye":{}})",
             R"({"hello":{},"helloReply":{"_0":true}})",
             R"({"hello":true})",
             R"({"helloReply":{}})",
             R"({"helloReply":{"_0":1}})",
             R"({"blocked":{"host":"a.example.org"}})",
             R"({"blocked":{"host":"a.example.org","in":5}})",
             R"(["hello"])",
             R"({"hello":{})",
             "",
         }) {
        EXPECT_EQ(decode(text), std::nullopt) << text;
    }
}

TEST(FilterProtocol, FramesRefuseEmptyAndOversizedPayloads) {
    EXPECT_EQ(frame(""), std::nullopt);
    // The limit applies to the payload alone; the header comes on top of it.
    EXPECT_EQ(frame(std::string(maxFrameSize, 'x'))->size(), headerSize + maxFrameSize);
    EXPECT_EQ(frame(std::string(maxFrameSize + 1, 'x')), std::nullopt);
    // The host alone fills the limit, so the JSON around it makes the payload too long.
    EXPECT_EQ(encode(Blocked{std::string(maxFrameSize, 'a'), ""}), std::nullopt);
    EXPECT_EQ(frame("abc", 2), std::nullopt);
}

TEST(FilterProtocol, DecoderCutsTheStreamHoweverItArrives) {
    const std::string stream =
        *encode(Hello{}) + *encode(HelloReply{true}) + *encode(Blocked{"b.example", "code"});
    const std::vector<std::string> expected = {payload(Hello{}), payload(HelloReply{true}),
                                               payload(Blocked{"b.example", "code"})};
    // Small chunks cut inside the four-byte header as well as inside a payload. With 7, the first
    // chunk holds a header and 3 of the 12 bytes of `{"hello":{}}`. The last size delivers all
    // three frames in one call.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
        FrameDecoder decoder;
        std::vector<std::string> payloads;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            for (std::string& one : decoder.feed(std::string_view(stream).substr(at, chunk))) {
                payloads.push_back(std::move(one));
            }
        }
        EXPECT_EQ(payloads, expected) << "chunks of " << chunk;
        EXPECT_EQ(decoder.buffered(), 0u);
        EXPECT_FALSE(decoder.failed());
    }
}

TEST(FilterProtocol, DecoderStopsAtABrokenLength) {
    struct Case {
        const char* what;
        std::string stream;
        std::vector<std::string> payloads;
        bool tooLarge;
    };
    const std::string hello = payload(Hello{});
    // Frames before the bad length are still delivered, while a good frame after it is not. Both
    // kinds of bad length fail the decoder, but only a length above the maximum sets tooLarge. In
    // the last row the length alone is enough, long before that many bytes could arrive.
    const Case cases[] = {
        {"zero length", *encode(Hello{}) + header(0) + *encode(Hello{}), {hello}, false},
        {"one past the maximum",
         *encode(Hello{}) + header(65) + std::string(65, 'x'),
         {hello},
         true},
        {"huge length", header(0xFFFFFFFF) + std::string(100, 'x'), {}, true},
    };
    for (const Case& c : cases) {
        FrameDecoder decoder(64);
        EXPECT_EQ(decoder.feed(c.stream), c.payloads) << c.what;
        EXPECT_TRUE(decoder.failed()) << c.what;
        EXPECT_EQ(decoder.tooLarge(), c.tooLarge) << c.what;
        EXPECT_EQ(decoder.buffered(), 0u) << c.what;
        // Failure is final: without a trusted length there is no telling where the next frame
        // starts.
        EXPECT_TRUE(decoder.feed(*encode(Hello{})).empty()) << c.what;
    }
    // A frame at the maximum is whole, and the decoder never holds more than one frame.
    FrameDecoder decoder(64);
    std::string full = header(64) + std::string(64, 'y');
    // The frame is 4 + 64 = 68 bytes, so 67 leave it one short and nothing comes out yet.
    EXPECT_TRUE(decoder.feed(std::string_view(full).substr(0, 67)).empty());
    EXPECT_EQ(decoder.buffered(), 67u);
    EXPECT_EQ(decoder.feed(std::string_view(full).substr(67)),
              std::vector<std::string>{std::string(64, 'y')});
}

}  // namespace filterprotocoltest
}  // namespace
}  // namespace kestrova

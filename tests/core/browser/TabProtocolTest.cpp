/*
 * Pins the JSON messages exchanged with the browser and the framing that carries them. Messages
 * are compared with literal text and read back by the decoder of their own direction, so a change
 * in either half shows. Framing is tested apart from the JSON: frame() puts a length before a
 * payload, and FrameDecoder keeps state across feed() calls until a payload is whole.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/browser/TabProtocol.h"

namespace kestrova {
namespace {
namespace tabprotocoltest {

using namespace TabProtocol;

// Builds a bare length prefix without frame(), so that tests can state lengths frame() refuses.
// The bytes are copied as they lie in memory, so headerSize may not exceed the four bytes of
// `length`.
std::string header(std::uint32_t length) {
    std::string bytes(headerSize, '\0');
    std::memcpy(bytes.data(), &length, headerSize);
    return bytes;
}

TEST(TabProtocol, MessagesAndTheirText) {
    struct Case {
        FromBrowser message;
        const char* text;
    };
    // `focused` is written only when true: the two lists of tabs 12 and 7 differ in that one key
    // on tab 12.
    const Case cases[] = {
        {Hello{Family::chromium, "chrome-extension://abc/shield.html"},
         R"({"hello":{"family":"chromium","shield":"chrome-extension://abc/shield.html"}})"},
        {Hello{Family::firefox, "moz-extension://1-2/shield.html"},
         R"({"hello":{"family":"firefox","shield":"moz-extension://1-2/shield.html"}})"},
        {Tabs{}, R"({"tabs":{"windows":[]}})"},
        {Tabs{{{12, "https://a.example/"}, {7, "about:blank"}}},
         R"({"tabs":{"windows":[{"tab":12,"url":"https://a.example/"},{"tab":7,"url":"about:blank"}]}})"},
        {Tabs{{{12, "https://a.example/", true}, {7, "about:blank"}}},
         R"({"tabs":{"windows":[{"tab":12,"url":"https://a.example/","focused":true},{"tab":7,"url":"about:blank"}]}})"},
        {Redirected{5, true, ""}, R"({"redirected":{"id":5,"ok":true,"error":""}})"},
        {Redirected{6, false, "moved"}, R"({"redirected":{"id":6,"ok":false,"error":"moved"}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(payload(c.message), c.text);
        EXPECT_EQ(decodeFromBrowser(c.text), c.message) << c.text;
        EXPECT_EQ(decodeToBrowser(c.text), std::nullopt) << c.text;
    }
    const ToBrowser redirect = Redirect{3, 12, "a.example", "chrome-extension://abc/shield.html?t=x"};
    const char* redirectText =
        R"({"redirect":{"id":3,"tab":12,"host":"a.example","url":"chrome-extension://abc/shield.html?t=x"}})";
    EXPECT_EQ(payload(redirect), redirectText);
    EXPECT_EQ(decodeToBrowser(redirectText), redirect);
    EXPECT_EQ(payload(ToBrowser{Sync{}}), R"({"sync":{}})");
    EXPECT_EQ(decodeToBrowser(R"({"sync":{}})"), ToBrowser{Sync{}});
}

TEST(TabProtocol, MessagesThatReadAsNone) {
    // Nothing is converted or skipped: a fractional tab number, a number given as a flag, two
    // messages in one object or text after the closing brace each refuse the whole message.
    for (const char* text : {
             "", "[]", "{}", "null", "{\"tabs\":[]}", R"({"bye":{}})",
             R"({"hello":{"family":"safari","shield":"x"}})",
             R"({"hello":{"family":"chromium"}})",
             R"({"tabs":{"windows":{}}})",
             R"({"tabs":{"windows":[{"tab":"1","url":"x"}]}})",
             R"({"tabs":{"windows":[{"tab":1.5,"url":"x"}]}})",
             R"({"tabs":{"windows":[{"tab":1}]}})",
             R"({"tabs":{"windows":[3]}})",
             R"({"tabs":{"windows":[{"tab":1,"url":"x","focused":1}]}})",
             R"({"redirected":{"id":1,"ok":"yes","error":""}})",
             R"({"hello":{"family":"chromium","shield":"x"},"tabs":{"windows":[]}})",
             "{\"tabs\":{\"windows\":[]}} trailing",
         }) {
        EXPECT_EQ(decodeFromBrowser(text), std::nullopt) << text;
    }
    // Past the limits a message holds.
    std::string many = R"({"tabs":{"windows":[)";
    // The `<=` makes one window more than maxWindows, each valid by itself, so only their count
    // can cause the refusal.
    for (std::size_t i = 0; i <= maxWindows; ++i) {
        many += std::string(i ? "," : "") + R"({"tab":1,"url":"x"})";
    }
    many += "]}}";
    EXPECT_EQ(decodeFromBrowser(many), std::nullopt);
    const std::string longAddress =
        R"({"tabs":{"windows":[{"tab":1,"url":")" + std::string(maxAddressLength + 1, 'a') + "\"}]}}";
    EXPECT_EQ(decodeFromBrowser(longAddress), std::nullopt);
}

TEST(TabProtocol, SocketPath) {
    // A path given first wins over the runtime folder, which otherwise gets the file name
    // appended. A relative runtime folder gives no path.
    EXPECT_EQ(socketPath(nullptr, "/run/user/1000"), "/run/user/1000/kestrova-browser.sock");
    EXPECT_EQ(socketPath("/tmp/t/b.sock", "/run/user/1000"), "/tmp/t/b.sock");
    EXPECT_EQ(socketPath("", "/run/user/1000"), "/run/user/1000/kestrova-browser.sock");
    EXPECT_EQ(socketPath(nullptr, nullptr), std::nullopt);
    EXPECT_EQ(socketPath(nullptr, "relative"), std::nullopt);
}

TEST(TabProtocol, FramesCarryTheirLengthInTheMachinesOrder) {
    EXPECT_EQ(frame("{}", maxToBrowser), header(2) + "{}");
    EXPECT_EQ(frame("", maxToBrowser), std::nullopt);
    // The limit counts the payload without its header and is itself allowed: maxToBrowser bytes
    // pass, one more gives none.
    EXPECT_EQ(frame(std::string(maxToBrowser + 1, 'a'), maxToBrowser), std::nullopt);
    EXPECT_TRUE(frame(std::string(maxToBrowser, 'a'), maxToBrowser));
}

TEST(TabProtocol, DecoderCutsTheStreamHoweverItArrives) {
    const std::string stream = *frame("{\"a\":1}", 64) + *frame("{}", 64) + *frame("xyz", 64);
    // Step 1 feeds single bytes, which splits headers as well as payloads; the last step feeds all
    // three frames at once.
    for (std::size_t step = 1; step <= stream.size(); ++step) {
        FrameDecoder decoder(64);
        std::vector<std::string> payloads;
        for (std::size_t at = 0; at < stream.size(); at += step) {
            for (std::string& one : decoder.feed(std::string_view(stream).substr(at, step))) {
                payloads.push_back(std::move(one));
            }
        }
        EXPECT_EQ(payloads, (std::vector<std::string>{"{\"a\":1}", "{}", "xyz"})) << step;
        EXPECT_FALSE(decoder.partial());
        EXPECT_FALSE(decoder.failed());
    }
}

TEST(TabProtocol, BrokenLengthsStopTheDecoderBeforeAnythingIsHeld) {
    struct Case {
        const char* name;
        std::uint32_t length;
    };
    // With a limit of 64, 65 is the smallest length that is too long.
    for (const Case& c : {Case{"zero", 0}, Case{"above the maximum", 65}, Case{"4 GB", 0xFFFFFFFF}}) {
        FrameDecoder decoder(64);
        // The good frame ahead must still come out of the same feed() that meets the broken
        // length.
        auto payloads = decoder.feed(*frame("{}", 64) + header(c.length) + std::string(80, 'x'));
        EXPECT_EQ(payloads, std::vector<std::string>{"{}"}) << c.name;
        EXPECT_TRUE(decoder.failed()) << c.name;
        EXPECT_EQ(decoder.buffered(), 0u) << c.name;
        // Failure is final: after a broken length the next frame's start is unknown, so even a
        // good frame yields nothing.
        EXPECT_TRUE(decoder.feed(*frame("{}", 64)).empty()) << c.name;
    }
    FrameDecoder decoder(64);
    decoder.feed(header(10) + "abc");
    // Three of ten payload bytes are not a failure; they wait, together with their header, for the
    // rest.
    EXPECT_TRUE(decoder.partial());
    EXPECT_EQ(decoder.buffered(), headerSize + 3);
}

}  // namespace tabprotocoltest
}  // namespace
}  // namespace kestrova

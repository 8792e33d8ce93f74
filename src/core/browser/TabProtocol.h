#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The messages between the browser extension and the application. The extension speaks
// them through its native-messaging host, which relays the frames unchanged between the
// browser's stdio and the application's socket.
//
// A frame is a 4-byte length in the machine's own byte order (the browsers' native-messaging
// framing) followed by that many bytes of UTF-8 JSON holding one message. Frames from the
// browser may be up to 1 MiB, frames to the browser up to 64 KiB. A length of 0 or above the
// reader's maximum breaks the stream: the reader stops and the connection is to be closed.
//
// Messages, each an object with one key naming it:
//   extension -> application
//     {"hello":{"family":"chromium","shield":"chrome-extension://ID/shield.html"}}
//     {"tabs":{"windows":[{"tab":12,"url":"https://…","focused":true},…]}}
//                                      the front tab of every window, the focused window
//                                      first; "focused" only on the window that has the
//                                      desktop's focus, absent when none of them has it
//     {"redirected":{"id":5,"ok":false,"error":"…"}}             a redirect's answer
//   application -> extension
//     {"sync":{}}                      push hello and tabs now (sent on every new connection)
//     {"redirect":{"id":5,"tab":12,"host":"example.com","url":"…"}}
//                                      send the tab to url if it still shows host
// A message of another name, with members of the wrong type, or past the limits below reads
// as none and is ignored.
namespace kestrova::TabProtocol {

constexpr std::size_t headerSize = 4;
constexpr std::size_t maxFromBrowser = 1024 * 1024;
constexpr std::size_t maxToBrowser = 64 * 1024;
// Limits inside a message, so a reader's work per frame stays small.
constexpr std::size_t maxWindows = 512;
constexpr std::size_t maxAddressLength = 8 * 1024;
constexpr std::size_t maxErrorLength = 512;

// The redirect answers the extension gives when the tab moved on or closed: the tab
// needs nothing more, so they are not failures.
constexpr std::string_view tabMoved = "moved";
constexpr std::string_view tabGone = "gone";

enum class Family { chromium, firefox };

struct Hello {
    Family family = Family::chromium;
    std::string shield;  // the address of the extension's shield page
    friend bool operator==(const Hello&, const Hello&) = default;
};
struct FrontTab {
    std::int64_t tab = 0;  // the browser's tab id
    std::string url;
    bool focused = false;  // its window has the focus
    friend bool operator==(const FrontTab&, const FrontTab&) = default;
};
struct Tabs {
    std::vector<FrontTab> windows;
    friend bool operator==(const Tabs&, const Tabs&) = default;
};
struct Redirected {
    std::int64_t id = 0;
    bool ok = false;
    std::string error;
    friend bool operator==(const Redirected&, const Redirected&) = default;
};
struct Sync {
    friend bool operator==(const Sync&, const Sync&) = default;
};
struct Redirect {
    std::int64_t id = 0;
    std::int64_t tab = 0;
    std::string host;
    std::string url;
    friend bool operator==(const Redirect&, const Redirect&) = default;
};

using FromBrowser = std::variant<Hello, Tabs, Redirected>;
using ToBrowser = std::variant<Sync, Redirect>;

std::string_view familyName(Family family);

// Where the application listens: `override` when set (tests, several devices on one
// machine), else the file in the user's runtime folder; none without either (a shared
// temporary folder would let another user take the name first).
std::optional<std::string> socketPath(const char* override, const char* runtimeFolder);

// The JSON texts. Text that is not UTF-8 is written with U+FFFD in its place.
std::string payload(const FromBrowser& message);
std::string payload(const ToBrowser& message);
std::optional<FromBrowser> decodeFromBrowser(std::string_view payload);
std::optional<ToBrowser> decodeToBrowser(std::string_view payload);

// Header and payload; none when the payload is empty or longer than `maximum`.
std::optional<std::string> frame(std::string_view payload, std::size_t maximum);

// Cuts a byte stream into payloads as it arrives. Holds at most one unfinished frame, never
// more than headerSize + maximum bytes: the length is checked before anything is reserved.
class FrameDecoder {
public:
    explicit FrameDecoder(std::size_t maximum);

    // The payloads completed by these bytes, in order. After a broken length, gives the
    // payloads completed before it, then nothing ever again.
    std::vector<std::string> feed(std::span<const std::uint8_t> bytes);
    std::vector<std::string> feed(std::string_view bytes);

    bool failed() const { return failed_; }
    // Whether a frame has begun and not ended.
    bool partial() const { return !header_.empty(); }
    std::size_t buffered() const { return header_.size() + body_.size(); }

private:
    std::size_t maximum_;
    std::string header_;
    std::string body_;
    std::size_t expected_ = 0;
    bool failed_ = false;
};

}  // namespace kestrova::TabProtocol

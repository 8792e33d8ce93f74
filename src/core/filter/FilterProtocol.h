#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ports/FilterRules.h"

// The message link between the filter daemon and the application, shared by both sides.
//
// A stream carries frames: a 4-byte big-endian payload length, then that many bytes of
// compact UTF-8 JSON holding one message. A length of 0 or above the reader's maximum is a
// broken stream: the reader stops and the connection is to be closed. Both ends read with
// maxFrameSize, which fits the largest rules (FilterConfigurationMessage.h). The daemon
// answers a length above it with {"rulesReply":{"_0":false}} before it closes the link, so
// the application can tell rules refused as too large from a link that was lost.
//
// Messages, each an object with one key naming it:
//   {"hello":{}}                          application -> daemon, the greeting
//   {"helloReply":{"_0":true}}            daemon -> application, its answer (sent at once)
//   {"blocked":{"host":"…","in":"…"}}     daemon -> application, one-way: a refused host and
//                                         the identity of the application that asked ("" when
//                                         unknown)
// A message of another name, or with members of the wrong type, reads as none and is ignored.
namespace kestrova::FilterProtocol {

// The link's name: the application group followed by ".filter".
std::string serviceName();

constexpr std::size_t headerSize = 4;
// The rules are the largest message: as many as maxRulesHosts host names of the longest
// length a host name can have always fit in one frame, with room for the rest of the
// document. Anything larger is refused, so a reader never holds more than this per link.
constexpr std::size_t maxHostLength = FilterRules::maxHostLength;
constexpr std::size_t maxRulesHosts = FilterRules::maxHosts;
constexpr std::size_t maxFrameSize = maxRulesHosts * (maxHostLength + 3) + 4 * 1024;

struct Hello {
    friend bool operator==(const Hello&, const Hello&) = default;
};
struct HelloReply {
    bool value = true;
    friend bool operator==(const HelloReply&, const HelloReply&) = default;
};
struct Blocked {
    std::string host;
    std::string app;
    friend bool operator==(const Blocked&, const Blocked&) = default;
};
using Message = std::variant<Hello, HelloReply, Blocked>;

// The JSON text of a message. Text that is not UTF-8 is written with U+FFFD in its place.
std::string payload(const Message& message);
std::optional<Message> decode(std::string_view payload);

// Header and payload; none when the payload is empty or longer than `maximum`.
std::optional<std::string> frame(std::string_view payload, std::size_t maximum = maxFrameSize);
// frame(payload(message)).
std::optional<std::string> encode(const Message& message);

// Cuts a byte stream into payloads as it arrives. Holds at most one unfinished frame, never
// more than headerSize + maximum bytes, however the stream is split or whatever it holds.
class FrameDecoder {
public:
    explicit FrameDecoder(std::size_t maximum = maxFrameSize);

    // The payloads completed by these bytes, in order. After a broken length, gives the
    // payloads completed before it, then nothing ever again.
    std::vector<std::string> feed(std::span<const std::uint8_t> bytes);
    std::vector<std::string> feed(std::string_view bytes);

    bool failed() const { return failed_; }
    // Failed on a length above the maximum (rather than a length of 0).
    bool tooLarge() const { return tooLarge_; }
    std::size_t buffered() const { return header_.size() + body_.size(); }

private:
    std::size_t maximum_;
    std::string header_;
    std::string body_;
    std::size_t expected_ = 0;  // payload length once the header is complete
    bool failed_ = false;
    bool tooLarge_ = false;
};

}  // namespace kestrova::FilterProtocol

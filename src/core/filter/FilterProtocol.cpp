/*
 * Turns messages into length-prefixed JSON frames and back. Sending goes from a message through
 * its JSON document and text into a frame. Receiving runs the other way: a decoder cuts the stream
 * into payloads, and each payload can then be decoded into a message or none. The decoder keeps
 * its unfinished frame between calls, so it must be fed the bytes of one stream, in order.
 */
#include "core/filter/FilterProtocol.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/BuildSettings.h"

namespace kestrova::FilterProtocol {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

ordered_json document(const Message& message) {
    return std::visit(
        [](const auto& value) -> ordered_json {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Hello>) {
                return {{"hello", ordered_json::object()}};
            } else if constexpr (std::is_same_v<T, HelloReply>) {
                return {{"helloReply", {{"_0", value.value}}}};
            } else {
                // The application's identity travels under the key "in", which message() looks up
                // by the same name: change both together.
                return {{"blocked", {{"host", value.host}, {"in", value.app}}}};
            }
        },
        message);
}

std::optional<Message> message(const std::string& name, const json& body) {
    if (!body.is_object()) {
        return std::nullopt;
    }
    if (name == "hello") {
        return Hello{};
    }
    if (name == "helloReply") {
        auto value = body.find("_0");
        if (value == body.end() || !value->is_boolean()) {
            return std::nullopt;
        }
        return HelloReply{value->get<bool>()};
    }
    if (name == "blocked") {
        auto host = body.find("host");
        auto app = body.find("in");
        if (host == body.end() || app == body.end() || !host->is_string() || !app->is_string()) {
            return std::nullopt;
        }
        return Blocked{host->get<std::string>(), app->get<std::string>()};
    }
    return std::nullopt;
}

}  // namespace

std::string serviceName() {
    return std::string(BuildSettings::applicationGroup()) + ".filter";
}

std::string payload(const Message& message) {
    // With the default strict handler, dump would throw on a host or app that is not UTF-8.
    return document(message).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<Message> decode(std::string_view text) {
    json value = json::parse(text, nullptr, false);
    // Broken JSON comes back as a discarded value, not an exception. Exactly one member is
    // required, so begin() below is valid and names the message.
    if (value.is_discarded() || !value.is_object() || value.size() != 1) {
        return std::nullopt;
    }
    return message(value.begin().key(), value.begin().value());
}

std::optional<std::string> frame(std::string_view body, std::size_t maximum) {
    // The last test keeps the length within the four header bytes even when a caller passes a
    // larger maximum.
    if (body.empty() || body.size() > maximum || body.size() > UINT32_MAX) {
        return std::nullopt;
    }
    auto length = static_cast<std::uint32_t>(body.size());
    std::string result;
    result.reserve(headerSize + body.size());
    // Highest byte first: a length of 300 is written as 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) {
        result.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    result.append(body);
    return result;
}

std::optional<std::string> encode(const Message& message) {
    return frame(payload(message));
}

FrameDecoder::FrameDecoder(std::size_t maximum) : maximum_(maximum) {}

std::vector<std::string> FrameDecoder::feed(std::string_view bytes) {
    return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::string> FrameDecoder::feed(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> payloads;
    while (!failed_ && !bytes.empty()) {
        // A full header_ means a body is being gathered, so it is kept until that body is
        // complete.
        if (header_.size() < headerSize) {
            std::size_t take = std::min(headerSize - header_.size(), bytes.size());
            header_.append(reinterpret_cast<const char*>(bytes.data()), take);
            bytes = bytes.subspan(take);
            if (header_.size() < headerSize) {
                break;
            }
            expected_ = 0;
            for (char c : header_) {
                // The cast stops a negative char from sign-extending over the bytes already read.
                expected_ = (expected_ << 8) | static_cast<std::uint8_t>(c);
            }
            // Checked before the reserve, so a refused length allocates nothing. failed_ is not
            // reset, so the rest of the stream is dropped.
            if (expected_ == 0 || expected_ > maximum_) {
                failed_ = true;
                tooLarge_ = expected_ > maximum_;
                header_.clear();
                break;
            }
            body_.reserve(expected_);
        }
        // Stops at the frame's end, leaving later bytes for the next turn. When the input ended
        // with the header, this takes 0 bytes and the body waits.
        std::size_t take = std::min(expected_ - body_.size(), bytes.size());
        body_.append(reinterpret_cast<const char*>(bytes.data()), take);
        bytes = bytes.subspan(take);
        if (body_.size() == expected_) {
            payloads.push_back(std::move(body_));
            body_.clear();
            header_.clear();
        }
    }
    return payloads;
}

}  // namespace kestrova::FilterProtocol

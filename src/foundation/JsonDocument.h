#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// A parsed JSON text held flat for reading: every value is one node in document order,
// and the text of every string is a slice of one buffer. The state document is read every
// second; a tree of separately allocated values made that reading mostly allocation.
//
// It reads exactly what nlohmann reads, to the same values: a leading byte-order mark is
// skipped, whole numbers that fit are integers (unsigned when not negative), text must be
// UTF-8, and when an object names a member twice it is the last value that is read
// (JsonReader applies that; the document keeps every member as written).
class JsonDocument {
public:
    enum class Kind : std::uint8_t {
        null,
        boolean,
        integer,
        unsignedInteger,
        floating,
        string,
        array,
        object
    };

    // Where a string's text sits in the document's buffer.
    struct Slice {
        std::uint32_t offset;
        std::uint32_t length;
    };

    struct Node {
        Kind kind = Kind::null;
        bool boolean = false;
        std::uint32_t end = 0;  // the index just past this value's last descendant
        union {
            std::int64_t integer;
            std::uint64_t unsignedInteger;
            double floating;
            std::uint32_t count;  // elements, or members (name and value) as written
            Slice text;
        };
    };

    // Throws DecodingError for text that is not one JSON value.
    static JsonDocument parse(std::string_view text);
    // The same into `into`, keeping its storage: a caller that parses a large text
    // again and again allocates only when the text outgrows it. After a failure
    // `into` holds no usable document.
    static void parse(std::string_view text, JsonDocument& into);
    // A copy of a value built in memory.
    static JsonDocument from(const nlohmann::json& value);

    // The root is node 0. An object's members follow it as a name node (a string) and
    // the value's nodes; an array's elements follow it; a value's `end` skips it whole.
    const Node& node(std::uint32_t index) const { return nodes_[index]; }
    std::string_view text(const Node& node) const {
        return {buffer_.data() + node.text.offset, node.text.length};
    }

    // The value as nlohmann holds it, the last of repeated names kept.
    nlohmann::json toJson(std::uint32_t index = 0) const;

private:
    friend class JsonTextParser;
    std::vector<Node> nodes_;
    std::string buffer_;
};

}  // namespace kestrova

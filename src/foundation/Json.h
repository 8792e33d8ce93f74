#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Base64.h"
#include "foundation/Date.h"
#include "foundation/JsonDocument.h"
#include "foundation/Uuid.h"

namespace kestrova {

// Readers work on nlohmann::json; writers build OrderedJson so members come out
// in declaration order.
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A document that cannot be read. The description names the member path, e.g.
// "config.targets[3].rule.windows[0].start: expected an integer".
class DecodingError : public std::runtime_error {
public:
    DecodingError(const std::string& path, const std::string& message);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

// A value that cannot be written (a number that is not finite, text that is not UTF-8).
class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses JSON text into a value to change or compare; documents only read go through
// JsonDocument. Malformed text throws DecodingError. When an object names the same
// member twice, the last value is kept.
Json parseJson(std::string_view text);

// Writes compact JSON: no indentation, "/" not escaped, UTF-8 kept as is.
// Throws EncodingError for text that is not UTF-8.
std::string dumpJson(const OrderedJson& value);
// Same, with members sorted by key at every level (setup files).
std::string dumpSortedJson(const OrderedJson& value);

// A strict view of one value of a document being read, carrying its path so
// every failure can say where it happened. Throws DecodingError on any misfit.
class JsonReader {
public:
    // The reader points into `document`, which must outlive it; a temporary would not.
    explicit JsonReader(const JsonDocument& document, std::string path = {});
    JsonReader(const JsonDocument&& document, std::string path = {}) = delete;
    // Reads a copy of a value built in memory, which the reader keeps.
    explicit JsonReader(const Json& value, std::string path = {});

    const std::string& path() const;
    [[noreturn]] void fail(const std::string& message) const;

    bool isObject() const;
    bool isArray() const;
    bool isNumber() const;
    // The kind of value as failures name it: "object", "string", "number"...
    std::string_view typeName() const;

    // Object members. A member whose value is null counts as missing; when a name is
    // written twice, the last value is the one read.
    bool has(std::string_view key) const;
    JsonReader required(std::string_view key) const;
    std::optional<JsonReader> optional(std::string_view key) const;

    // Scalars. integer() refuses fractions and values outside signed 64 bits.
    std::int64_t integer() const;
    double number() const;
    bool boolean() const;
    std::string string() const;
    Date date() const;    // ISO 8601 as Iso8601::parse reads it
    Uuid uuid() const;    // identifier text, any case
    Bytes bytes() const;  // standard base64 text

    // Containers. object() gives the members in key order, null values included
    // (a map entry holding null fails when its value is read).
    std::vector<JsonReader> array() const;
    std::vector<std::pair<std::string, JsonReader>> object() const;

    // A variant with a payload: an object with exactly one member, named after
    // the case. Refuses any other count with "Invalid number of keys found, expected one."
    std::pair<std::string, JsonReader> singleKey() const;

    // A variant without payload written as its raw text; `cases` lists the
    // accepted raw values and the result is the index of the one found.
    std::size_t rawText(const std::vector<std::string_view>& cases) const;

private:
    // What a reader started from a root keeps alive: the path given for the root and,
    // for a value built in memory, the document copied from it.
    struct Origin {
        std::string rootPath;
        std::optional<JsonDocument> copy;
    };

    JsonReader(const JsonReader& parent, std::uint32_t index);
    const JsonDocument::Node& node() const { return document_->node(index_); }
    void expect(JsonDocument::Kind kind, std::string_view expected) const;
    std::string_view textValue() const;
    // The member named `key`, the last when written twice; 0 when there is none.
    std::uint32_t find(std::string_view key) const;

    const JsonDocument* document_;
    std::uint32_t index_ = 0;
    // Null when the root had no path and the document is the caller's, so a reader
    // is copied without touching a reference count.
    std::shared_ptr<const Origin> origin_;
    // The path is worked out only when asked for (failures are rare, members many).
    mutable std::optional<std::string> path_;
};

namespace JsonWrite {

// The stored forms of the primitives.
std::string date(Date date);            // whole seconds, UTC, "Z"
std::string uuid(const Uuid& id);       // upper-case canonical text
std::string bytes(const Bytes& bytes);  // standard base64
OrderedJson number(double value);       // throws EncodingError when not finite

}  // namespace JsonWrite

}  // namespace kestrova

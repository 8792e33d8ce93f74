/*
 * Reads typed values out of a flattened JSON document and writes JSON values as compact text. A
 * reader is a cursor, a document pointer and a node index, and moving to a member or element makes
 * another cursor on the same document. Navigation relies on the node order: the root is node 0, a
 * container's contents follow it directly, a member's name comes just before its value, and a
 * value's end is the index after everything inside it. Misfits throw with a path that is rebuilt
 * from those indexes. On the writing side, values are checked before and during the dump, and
 * failures surface as EncodingError.
 */
#include "foundation/Json.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Base64.h"

namespace kestrova {

namespace {

// A failure at an unnamed root has an empty path and shows the bare message, without a leading
// colon.
std::string describe(const std::string& path, const std::string& message) {
    return path.empty() ? message : path + ": " + message;
}

// Keys made of letters, digits, "_" and "-" (record members, identifiers, day keys)
// join the path as they are; any other key is quoted so the path stays one line
// and unambiguous.
bool isPlainKey(std::string_view key) {
    // An empty key would vanish from a dotted path, so it is quoted and shows as [""].
    if (key.empty()) {
        return false;
    }
    for (const char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// Used while building error messages, so bytes that are not UTF-8 are replaced; the strict handler
// would throw a different error in the middle of reporting the first.
std::string jsonQuoted(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// With parent "config", the key "rule" gives config.rule and the key "a b" gives config["a b"].
// Without a parent, a plain key stands alone, with no leading dot.
std::string childPath(const std::string& parent, std::string_view key) {
    if (!isPlainKey(key)) {
        return parent + "[" + jsonQuoted(key) + "]";
    }
    return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

// nlohmann writes a NaN or an infinity as null without complaint, so the number would be lost
// silently. The walk visits nested values and throws at the first such number. It is a template
// because it serves both Json and OrderedJson.
template <typename Value>
void requireWritable(const Value& value) {
    switch (value.type()) {
        case Json::value_t::number_float:
            if (!std::isfinite(value.template get<double>())) {
                throw EncodingError("cannot write a number that is not finite");
            }
            break;
        case Json::value_t::array:
        case Json::value_t::object:
            for (const auto& element : value) {
                requireWritable(element);
            }
            break;
        // Strings pass here; their encoding is checked by the strict dump in dumpChecked.
        default:
            break;
    }
}

// Callers see EncodingError for both kinds of unwritable value, since the library's own type_error
// is translated here.
template <typename Value>
std::string dumpChecked(const Value& value) {
    requireWritable(value);
    try {
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error& error) {
        throw EncodingError(std::string("cannot write text that is not UTF-8: ") + error.what());
    }
}

// A double holds every integer up to 2^53 exactly; past that a float member may
// already have been rounded by the parser, so it cannot be taken as an integer.
constexpr double largestExactInteger = 9007199254740992.0;

}  // namespace

// The path and the reason are kept apart as well as joined in what(), so a caller can use either
// without splitting the text.
DecodingError::DecodingError(const std::string& path, const std::string& message)
    : std::runtime_error(describe(path, message)), path_(path), reason_(message) {}

// A syntax error has no member path yet, so the path is left empty and the library's message tells
// where parsing stopped.
Json parseJson(std::string_view text) {
    try {
        // nlohmann keeps the last value when an object names a member twice.
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        throw DecodingError({}, std::string("malformed JSON: ") + error.what());
    }
}

std::string dumpJson(const OrderedJson& value) {
    return dumpChecked(value);
}

std::string dumpSortedJson(const OrderedJson& value) {
    // Json keeps its members in a std::map, so converting sorts every level.
    return dumpChecked(Json(value));
}

JsonReader::JsonReader(const JsonDocument& document, std::string path)
    : document_(&document),
      origin_(path.empty()
                  ? nullptr
                  : std::make_shared<const Origin>(Origin{std::move(path), std::nullopt})) {}

// The copy lives inside the shared Origin, so its address stays the same when readers are copied
// or moved, and child readers keep it alive by sharing origin_. document_ must be set before
// origin is moved from on the last line.
JsonReader::JsonReader(const Json& value, std::string path) {
    auto origin = std::make_shared<Origin>(Origin{std::move(path), JsonDocument::from(value)});
    document_ = &*origin->copy;
    origin_ = std::move(origin);
}

// path_ is left unset on purpose: a path cached by the parent would be wrong for the child.
JsonReader::JsonReader(const JsonReader& parent, std::uint32_t index)
    : document_(parent.document_), index_(index), origin_(parent.origin_) {}

// Walks down from the root to the value, naming each step.
const std::string& JsonReader::path() const {
    if (path_) {
        return *path_;
    }
    std::string path = origin_ ? origin_->rootPath : std::string();
    std::uint32_t at = 0;
    // index_ has to be the node of a value, not of a member name; the descent ends when it lands
    // on exactly that node.
    while (at != index_) {
        const JsonDocument::Node& container = document_->node(at);
        const bool isObject = container.kind == JsonDocument::Kind::object;
        std::uint32_t child = at + 1;
        std::size_t position = 0;
        // Finds the child whose subtree holds index_: the first one that ends beyond it. In
        // {"a":[5,6]} the nodes are object 0, name 1, array 2, and numbers 3 and 4. For index 4,
        // the array ends at 5, giving "a"; inside it, node 3 ends at 4 and is skipped, so node 4
        // gives "a[1]".
        for (;;) {
            const std::uint32_t value = isObject ? child + 1 : child;
            if (index_ < document_->node(value).end) {
                path = isObject ? childPath(path, document_->text(document_->node(child)))
                                : path + "[" + std::to_string(position) + "]";
                at = value;
                break;
            }
            child = document_->node(value).end;
            ++position;
        }
    }
    // The returned reference points into this reader's cache, so it lasts no longer than the
    // reader itself.
    path_ = std::move(path);
    return *path_;
}

void JsonReader::fail(const std::string& message) const {
    throw DecodingError(path(), message);
}

bool JsonReader::isObject() const {
    return node().kind == JsonDocument::Kind::object;
}

bool JsonReader::isArray() const {
    return node().kind == JsonDocument::Kind::array;
}

bool JsonReader::isNumber() const {
    const auto kind = node().kind;
    return kind == JsonDocument::Kind::integer || kind == JsonDocument::Kind::unsignedInteger ||
           kind == JsonDocument::Kind::floating;
}

std::string_view JsonReader::typeName() const {
    switch (node().kind) {
        case JsonDocument::Kind::null:
            return "null";
        case JsonDocument::Kind::boolean:
            return "boolean";
        case JsonDocument::Kind::string:
            return "string";
        case JsonDocument::Kind::array:
            return "array";
        case JsonDocument::Kind::object:
            return "object";
        // The integer, unsigned and floating kinds share one name, because JSON text knows just
        // one number type.
        default:
            return "number";
    }
}

void JsonReader::expect(JsonDocument::Kind kind, std::string_view expected) const {
    if (node().kind != kind) {
        fail(std::string("expected ") + std::string(expected) + ", found " +
             std::string(typeName()));
    }
}

std::string_view JsonReader::textValue() const {
    expect(JsonDocument::Kind::string, "a text");
    return document_->text(node());
}

// Returns the index of the value, not of the name. 0 can stand for "none" because node 0 is the
// root and so never a member's value.
std::uint32_t JsonReader::find(std::string_view key) const {
    expect(JsonDocument::Kind::object, "an object");
    std::uint32_t found = 0;
    const std::uint32_t end = node().end;
    // Stepping to the end of each value jumps over nested content, so a key of an inner object
    // cannot match. The loop does not stop at a match, which lets a later duplicate replace an
    // earlier one.
    for (std::uint32_t name = index_ + 1; name < end; name = document_->node(name + 1).end) {
        if (document_->text(document_->node(name)) == key) {
            found = name + 1;
        }
    }
    return found;
}

bool JsonReader::has(std::string_view key) const {
    const std::uint32_t found = find(key);
    return found != 0 && document_->node(found).kind != JsonDocument::Kind::null;
}

// The path is extended by hand because a missing member has no node to derive it from. The error
// thus names the absent member and not its parent; a null member is reported the same way.
JsonReader JsonReader::required(std::string_view key) const {
    auto member = optional(key);
    if (!member) {
        throw DecodingError(childPath(path(), key), "required member is missing");
    }
    return *member;
}

std::optional<JsonReader> JsonReader::optional(std::string_view key) const {
    const std::uint32_t found = find(key);
    if (found == 0 || document_->node(found).kind == JsonDocument::Kind::null) {
        return std::nullopt;
    }
    return JsonReader(*this, found);
}

std::int64_t JsonReader::integer() const {
    const JsonDocument::Node& value = node();
    switch (value.kind) {
        case JsonDocument::Kind::integer:
            return value.integer;
        case JsonDocument::Kind::unsignedInteger:
            // The unsigned kind can also carry values that fit in signed 64 bits, so the value is
            // compared with the limit and not refused by its kind.
            if (value.unsignedInteger >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                fail("integer out of range");
            }
            return static_cast<std::int64_t>(value.unsignedInteger);
        case JsonDocument::Kind::floating:
            // Another writer may spell an integer as 2.0 or 1e2; such a number reads
            // when it is exactly a whole number that a double holds exactly.
            if (!std::isfinite(value.floating) || std::fabs(value.floating) > largestExactInteger) {
                fail("integer out of range");
            }
            // The range was checked first, which also makes the cast below well defined. 1e2
            // returns 100, 2.5 fails as a fraction, and 1e16 fails as out of range although it is
            // whole.
            if (value.floating != std::trunc(value.floating)) {
                fail("expected an integer, found a fraction");
            }
            return static_cast<std::int64_t>(value.floating);
        default:
            // fail never returns, so this branch needs no value after it.
            fail("expected an integer, found " + std::string(typeName()));
    }
}

// Takes integers as well as floating values. Unlike integer(), it accepts magnitudes above 2^53,
// which may be rounded to the nearest double.
double JsonReader::number() const {
    const JsonDocument::Node& value = node();
    switch (value.kind) {
        case JsonDocument::Kind::integer:
            return double(value.integer);
        case JsonDocument::Kind::unsignedInteger:
            return double(value.unsignedInteger);
        case JsonDocument::Kind::floating:
            return value.floating;
        default:
            fail("expected a number, found " + std::string(typeName()));
    }
}

bool JsonReader::boolean() const {
    expect(JsonDocument::Kind::boolean, "a Boolean");
    return node().boolean;
}

std::string JsonReader::string() const {
    return std::string(textValue());
}

Date JsonReader::date() const {
    const auto date = Iso8601::parse(textValue());
    if (!date) {
        fail("expected an ISO 8601 date such as 2026-12-14T13:14:19Z");
    }
    return *date;
}

Uuid JsonReader::uuid() const {
    const auto id = Uuid::parse(textValue());
    if (!id) {
        fail("expected an identifier");
    }
    return *id;
}

Bytes JsonReader::bytes() const {
    auto decoded = Base64::decode(textValue());
    if (!decoded) {
        fail("expected base64 text");
    }
    // Moves the bytes out of the optional, which a plain return of *decoded would copy.
    return std::move(*decoded);
}

std::vector<JsonReader> JsonReader::array() const {
    expect(JsonDocument::Kind::array, "an array");
    std::vector<JsonReader> elements;
    elements.reserve(node().count);
    // Goes from sibling to sibling: in [[1,2],3] the inner array is node 1 and ends at 4, so the
    // next element read is node 4. Null elements are kept.
    for (std::uint32_t i = index_ + 1; i < node().end; i = document_->node(i).end) {
        elements.push_back(JsonReader(*this, i));
    }
    return elements;
}

std::vector<std::pair<std::string, JsonReader>> JsonReader::object() const {
    expect(JsonDocument::Kind::object, "an object");
    // Sorting works on views and indexes; strings and readers are built later, just for the
    // members that are kept.
    struct Member {
        std::string_view key;
        std::uint32_t value;
    };
    std::vector<Member> members;
    members.reserve(node().count);
    for (std::uint32_t name = index_ + 1; name < node().end; name = document_->node(name + 1).end) {
        members.push_back({document_->text(document_->node(name)), name + 1});
    }
    // Written documents keep their maps in key order already; a stable sort keeps the
    // members of a repeated name in written order, so the last of each run is read.
    const auto byKey = [](const Member& a, const Member& b) { return a.key < b.key; };
    if (!std::is_sorted(members.begin(), members.end(), byKey)) {
        std::stable_sort(members.begin(), members.end(), byKey);
    }
    std::vector<std::pair<std::string, JsonReader>> result;
    result.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Equal keys are neighbours after the sort, and all but the last of a run are skipped.
        // {"b":1,"a":2,"b":3} is sorted to a:2, b:1, b:3 and returns a:2, b:3.
        if (i + 1 < members.size() && members[i + 1].key == members[i].key) {
            continue;
        }
        result.emplace_back(std::string(members[i].key), JsonReader(*this, members[i].value));
    }
    return result;
}

std::pair<std::string, JsonReader> JsonReader::singleKey() const {
    expect(JsonDocument::Kind::object, "an object");
    // One name written twice is still one member.
    const std::uint32_t first = index_ + 1;
    std::uint32_t last = 0;
    for (std::uint32_t name = first; name < node().end; name = document_->node(name + 1).end) {
        // Names are compared with the first one instead of being counted: {"x":1,"x":2} is
        // accepted and yields 2, while {"x":1,"y":2} fails.
        if (document_->text(document_->node(name)) != document_->text(document_->node(first))) {
            fail("Invalid number of keys found, expected one.");
        }
        last = name;
    }
    // Names start at index 1 or later, so 0 here means that the object was empty.
    if (last == 0) {
        fail("Invalid number of keys found, expected one.");
    }
    // A null payload is not treated as missing here, unlike in optional(): {"x":null} returns a
    // reader on the null.
    return {std::string(document_->text(document_->node(last))), JsonReader(*this, last + 1)};
}

// The result is a position in `cases`, so the caller must list the raw values in the order in
// which it interprets the index.
std::size_t JsonReader::rawText(const std::vector<std::string_view>& cases) const {
    const std::string_view text = textValue();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i] == text) {
            return i;
        }
    }
    // Quoting escapes control characters, so odd input cannot break the message across lines.
    fail("unknown value " + jsonQuoted(text));
}

namespace JsonWrite {

// format would quietly pin an unwritable moment to the nearest bound, so the check has to come
// first. A fraction of a second is still floored, not refused.
std::string date(Date date) {
    if (!Iso8601::isWritable(date)) {
        throw EncodingError("cannot write a date outside the years 0000 to 9999");
    }
    return Iso8601::format(date);
}

std::string uuid(const Uuid& id) {
    return id.text();
}

std::string bytes(const Bytes& bytes) {
    return Base64::encode(bytes);
}

// Refusing here puts the failure where the number is produced; the check in dumpChecked would
// report it later, when the whole value is written.
OrderedJson number(double value) {
    if (!std::isfinite(value)) {
        throw EncodingError("cannot write a number that is not finite");
    }
    return OrderedJson(value);
}

}  // namespace JsonWrite

}  // namespace kestrova

/*
 * Turns JSON text into values that can be read strictly, and writes values back as compact text.
 * Reading starts at parseJson(), and a JsonReader then walks the result: its accessors check the
 * kind of the value and throw a DecodingError that names where in the document it sits. Readers
 * hold pointers into the parsed document, which must outlive them. A place is worked out only when
 * an error needs it. Writing goes through dumpChecked(), which refuses numbers and text that JSON
 * cannot carry.
 */
#include "core/foundation/Json.h"

#include <cmath>
#include <limits>

#include "core/foundation/Base64.h"

namespace kestrova {

namespace {

std::string describe(const std::string& path, const std::string& message) {
    return path.empty() ? message : path + ": " + message;
}

// Keys made of letters, digits, "_" and "-" (record members, identifiers, day keys)
// join the path as they are; any other key is quoted so the path stays one line
// and unambiguous.
bool isPlainKey(std::string_view key) {
    // An empty key is quoted, or the path would end in a bare dot.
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

// Bad UTF-8 is replaced here, not refused, so that building an error message cannot itself throw.
std::string jsonQuoted(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Under "apps", the key "name" gives apps.name, while "a.b" gives apps["a.b"], which cannot be
// taken for two levels.
std::string childPath(const std::string& parent, std::string_view key) {
    if (!isPlainKey(key)) {
        return parent + "[" + jsonQuoted(key) + "]";
    }
    return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

// The library writes NaN and infinity as null without an error, so the whole tree is checked
// before it is dumped.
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
        default:
            break;
    }
}

template <typename Value>
std::string dumpChecked(const Value& value) {
    requireWritable(value);
    try {
        // Indent -1 keeps the text on one line, and text past ASCII is written as it is, not
        // escaped.
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error& error) {
        throw EncodingError(std::string("cannot write text that is not UTF-8: ") + error.what());
    }
}

// Where `target` sits inside `root`, as a member path after `rootPath`. Walks the
// document with its own stack, since a document may nest deeper than the call stack.
std::string locate(const Json& root, const Json* target, const std::string& rootPath) {
    struct Frame {
        const Json* node;
        Json::const_iterator current;
        std::size_t index;
    };
    std::vector<Frame> stack;
    // When the target is the root itself the stack stays empty and the result is rootPath alone.
    if (&root != target && root.is_structured() && !root.empty()) {
        stack.push_back({&root, root.cbegin(), 0});
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.current == top.node->cend()) {
            stack.pop_back();
            // The parent still points at the container just finished, so it is stepped on only
            // now. Until then the stack spells the path to the current member.
            if (!stack.empty()) {
                ++stack.back().current;
                ++stack.back().index;
            }
            continue;
        }
        const Json& member = *top.current;
        if (&member == target) {
            break;
        }
        if (member.is_structured() && !member.empty()) {
            // Pushing may move the frames and leave `top` dangling, so the loop starts over at
            // once.
            stack.push_back({&member, member.cbegin(), 0});
            continue;
        }
        ++top.current;
        ++top.index;
    }
    std::string path = rootPath;
    for (const Frame& frame : stack) {
        // Iterators have a key only in objects; for arrays the counted index is used, as in
        // apps[2].
        if (frame.node->is_object()) {
            path = childPath(path, frame.current.key());
        } else {
            path += '[';
            path += std::to_string(frame.index);
            path += ']';
        }
    }
    return path;
}

// A double holds every integer up to 2^53 exactly; past that a float member may
// already have been rounded by the parser, so it cannot be taken as an integer.
constexpr double largestExactInteger = 9007199254740992.0;

}  // namespace

// The joined text goes to what(), while the path and the reason are also kept apart.
DecodingError::DecodingError(const std::string& path, const std::string& message)
    : std::runtime_error(describe(path, message)), path_(path), reason_(message) {}

Json parseJson(std::string_view text) {
    try {
        // nlohmann keeps the last value when an object names a member twice.
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        // The path is empty because no document exists yet to point into. Numbers too large to
        // hold, such as 1e999, end here too.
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

// The value read is also the root that later paths are measured from; readers made from this one
// share its root path.
JsonReader::JsonReader(const Json& value, std::string path)
    : value_(&value),
      root_(&value),
      rootPath_(path.empty() ? nullptr : std::make_shared<const std::string>(std::move(path))) {}

const std::string& JsonReader::path() const {
    // Finding the path may walk the whole document, so it is done on the first call and kept.
    if (!path_) {
        static const std::string none;
        path_ = locate(*root_, value_, rootPath_ ? *rootPath_ : none);
    }
    return *path_;
}

// Never returns; integer() and rawText() end with it and give no value after it.
void JsonReader::fail(const std::string& message) const {
    throw DecodingError(path(), message);
}

namespace {

std::string kindMismatch(std::string_view expected, const Json& value) {
    return std::string("expected ") + std::string(expected) + ", found " + value.type_name();
}

}  // namespace

// A member that is null counts as missing, as it does in optional().
bool JsonReader::has(std::string_view key) const {
    if (!value_->is_object()) {
        fail(kindMismatch("an object", *value_));
    }
    const auto found = value_->find(key);
    return found != value_->end() && !found->is_null();
}

JsonReader JsonReader::required(std::string_view key) const {
    auto member = optional(key);
    if (!member) {
        // A missing member has no address to locate, so its path is built from this object's path
        // and the key.
        throw DecodingError(childPath(path(), key), "required member is missing");
    }
    return *member;
}

std::optional<JsonReader> JsonReader::optional(std::string_view key) const {
    if (!value_->is_object()) {
        fail(kindMismatch("an object", *value_));
    }
    const auto found = value_->find(key);
    if (found == value_->end() || found->is_null()) {
        return std::nullopt;
    }
    return inner(*found);
}

std::int64_t JsonReader::integer() const {
    switch (value_->type()) {
        case Json::value_t::number_integer:
            return value_->get<std::int64_t>();
        // The parser stores whole numbers without a minus sign as unsigned, so ordinary positive
        // values come this way.
        case Json::value_t::number_unsigned: {
            const auto value = value_->get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                fail("integer out of range");
            }
            return static_cast<std::int64_t>(value);
        }
        case Json::value_t::number_float: {
            // Another writer may spell an integer as 2.0 or 1e2; such a number reads
            // when it is exactly a whole number that a double holds exactly.
            const double value = value_->get<double>();
            // This check must precede the cast, which is undefined for a double outside the
            // target's range.
            if (!std::isfinite(value) || std::fabs(value) > largestExactInteger) {
                fail("integer out of range");
            }
            // 2.0 passes and gives 2; 2.5 is refused, not rounded.
            if (value != std::trunc(value)) {
                fail("expected an integer, found a fraction");
            }
            return static_cast<std::int64_t>(value);
        }
        default:
            fail(kindMismatch("an integer", *value_));
    }
}

// Integers are accepted too; past 2^53 the conversion may round them.
double JsonReader::number() const {
    if (!value_->is_number()) {
        fail(kindMismatch("a number", *value_));
    }
    return value_->get<double>();
}

bool JsonReader::boolean() const {
    if (!value_->is_boolean()) {
        fail(kindMismatch("a Boolean", *value_));
    }
    return value_->get<bool>();
}

std::string JsonReader::string() const {
    if (!value_->is_string()) {
        fail(kindMismatch("a text", *value_));
    }
    return value_->get<std::string>();
}

Date JsonReader::date() const {
    const auto date = Iso8601::parse(string());
    if (!date) {
        fail("expected an ISO 8601 date such as 2026-12-14T13:14:19Z");
    }
    return *date;
}

Uuid JsonReader::uuid() const {
    const auto id = Uuid::parse(string());
    if (!id) {
        fail("expected an identifier");
    }
    return *id;
}

Bytes JsonReader::bytes() const {
    auto decoded = Base64::decode(string());
    if (!decoded) {
        fail("expected base64 text");
    }
    // The result lives inside the optional, so without the move it would be copied.
    return std::move(*decoded);
}

std::vector<JsonReader> JsonReader::array() const {
    if (!value_->is_array()) {
        fail(kindMismatch("an array", *value_));
    }
    std::vector<JsonReader> elements;
    elements.reserve(value_->size());
    for (const Json& element : *value_) {
        elements.push_back(inner(element));
    }
    return elements;
}

// Members come in key order, since Json sorts them, not in the order of the text.
std::vector<std::pair<std::string, JsonReader>> JsonReader::object() const {
    if (!value_->is_object()) {
        fail(kindMismatch("an object", *value_));
    }
    std::vector<std::pair<std::string, JsonReader>> members;
    members.reserve(value_->size());
    for (auto member = value_->cbegin(); member != value_->cend(); ++member) {
        members.emplace_back(member.key(), inner(member.value()));
    }
    return members;
}

std::pair<std::string, JsonReader> JsonReader::singleKey() const {
    if (!value_->is_object()) {
        fail(kindMismatch("an object", *value_));
    }
    // An empty object is refused as well as one with several members.
    if (value_->size() != 1) {
        fail("Invalid number of keys found, expected one.");
    }
    const auto member = value_->begin();
    return {member.key(), inner(member.value())};
}

// Gives the position in `cases`, so the caller's list order carries the meaning. The comparison is
// exact, letter case included.
std::size_t JsonReader::rawText(const std::vector<std::string_view>& cases) const {
    const std::string text = string();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i] == text) {
            return i;
        }
    }
    fail("unknown value " + jsonQuoted(text));
}

JsonReader JsonReader::inner(const Json& value) const {
    // Built on the root so that paths still start there, then pointed at the member. Its own path
    // is left to be found on demand.
    JsonReader reader(*root_);
    reader.value_ = &value;
    reader.rootPath_ = rootPath_;
    return reader;
}

namespace JsonWrite {

std::string date(Date date) {
    // Checked before formatting, so a date that cannot be written throws.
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

OrderedJson number(double value) {
    // dumpChecked() would refuse it too, but here the error comes where the value is made.
    if (!std::isfinite(value)) {
        throw EncodingError("cannot write a number that is not finite");
    }
    return OrderedJson(value);
}

}  // namespace JsonWrite

}  // namespace kestrova

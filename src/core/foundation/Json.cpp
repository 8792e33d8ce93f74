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

std::string jsonQuoted(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string childPath(const std::string& parent, std::string_view key) {
    if (!isPlainKey(key)) {
        return parent + "[" + jsonQuoted(key) + "]";
    }
    return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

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
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error& error) {
        throw EncodingError(std::string("cannot write text that is not UTF-8: ") + error.what());
    }
}

// A double holds every integer up to 2^53 exactly; past that a float member may
// already have been rounded by the parser, so it cannot be taken as an integer.
constexpr double largestExactInteger = 9007199254740992.0;

}  // namespace

DecodingError::DecodingError(const std::string& path, const std::string& message)
    : std::runtime_error(describe(path, message)), path_(path), reason_(message) {}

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

JsonReader::JsonReader(const Json& value, std::string path)
    : value_(&value), path_(std::move(path)) {}

void JsonReader::fail(const std::string& message) const {
    throw DecodingError(path_, message);
}

namespace {

std::string kindMismatch(std::string_view expected, const Json& value) {
    return std::string("expected ") + std::string(expected) + ", found " + value.type_name();
}

}  // namespace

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
        throw DecodingError(childPath(path_, key), "required member is missing");
    }
    return *member;
}

std::optional<JsonReader> JsonReader::optional(std::string_view key) const {
    if (!has(key)) {
        return std::nullopt;
    }
    return child(*value_->find(key), key);
}

std::int64_t JsonReader::integer() const {
    switch (value_->type()) {
        case Json::value_t::number_integer:
            return value_->get<std::int64_t>();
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
            if (!std::isfinite(value) || std::fabs(value) > largestExactInteger) {
                fail("integer out of range");
            }
            if (value != std::trunc(value)) {
                fail("expected an integer, found a fraction");
            }
            return static_cast<std::int64_t>(value);
        }
        default:
            fail(kindMismatch("an integer", *value_));
    }
}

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
    return std::move(*decoded);
}

std::vector<JsonReader> JsonReader::array() const {
    if (!value_->is_array()) {
        fail(kindMismatch("an array", *value_));
    }
    std::vector<JsonReader> elements;
    elements.reserve(value_->size());
    for (std::size_t i = 0; i < value_->size(); ++i) {
        elements.push_back(element((*value_)[i], i));
    }
    return elements;
}

std::vector<std::pair<std::string, JsonReader>> JsonReader::object() const {
    if (!value_->is_object()) {
        fail(kindMismatch("an object", *value_));
    }
    std::vector<std::pair<std::string, JsonReader>> members;
    members.reserve(value_->size());
    for (const auto& [key, member] : value_->items()) {
        members.emplace_back(key, child(member, key));
    }
    return members;
}

std::pair<std::string, JsonReader> JsonReader::singleKey() const {
    if (!value_->is_object()) {
        fail(kindMismatch("an object", *value_));
    }
    if (value_->size() != 1) {
        fail("Invalid number of keys found, expected one.");
    }
    const auto member = value_->begin();
    return {member.key(), child(member.value(), member.key())};
}

std::size_t JsonReader::rawText(const std::vector<std::string_view>& cases) const {
    const std::string text = string();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i] == text) {
            return i;
        }
    }
    fail("unknown value " + jsonQuoted(text));
}

JsonReader JsonReader::child(const Json& value, std::string_view key) const {
    return JsonReader(value, childPath(path_, key));
}

JsonReader JsonReader::element(const Json& value, std::size_t index) const {
    return JsonReader(value, path_ + "[" + std::to_string(index) + "]");
}

namespace JsonWrite {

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

OrderedJson number(double value) {
    if (!std::isfinite(value)) {
        throw EncodingError("cannot write a number that is not finite");
    }
    return OrderedJson(value);
}

}  // namespace JsonWrite

}  // namespace kestrova

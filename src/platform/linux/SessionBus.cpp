/*
 * Talks to the user's session bus through libdbus without a main loop: the owner waits on the
 * descriptor, then drains what arrived with take(). Outgoing calls, replies and errors all pass
 * through send(), which consumes the message and flushes it; a call's serial ties it to the reply
 * that turns up later. Incoming messages are told apart with is() and read by the static argument
 * readers, which share seek() and numberAt() and give none, not a default, for a missing or
 * unsuitable argument.
 */
#include "platform/linux/SessionBus.h"

#include <dbus/dbus.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace kestrova {

namespace {

// Moves the iterator to argument `index`; false when there are fewer.
bool seek(DBusMessage* message, int index, DBusMessageIter& it) {
    if (!dbus_message_iter_init(message, &it))
        return false;
    for (int i = 0; i < index; ++i) {
        if (!dbus_message_iter_next(&it))
            return false;
    }
    return true;
}

// The whole text must be one decimal number that fits 64 bits: "-7" gives -7, while "42x", " 42",
// "+42" and an empty text give none.
std::optional<std::int64_t> parseNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads the value under the iterator without advancing it; stepping on is left to the caller.
std::optional<std::int64_t> numberAt(DBusMessageIter& it) {
    switch (dbus_message_iter_get_arg_type(&it)) {
        case DBUS_TYPE_BYTE: {
            unsigned char value = 0;
            dbus_message_iter_get_basic(&it, &value);
            return value;
        }
        case DBUS_TYPE_INT16:
        case DBUS_TYPE_UINT16:
        case DBUS_TYPE_INT32:
        case DBUS_TYPE_UINT32:
        case DBUS_TYPE_INT64:
        case DBUS_TYPE_UINT64: {
            // libdbus writes only as many bytes as the type has, so the union member of exactly
            // that type must be read back.
            DBusBasicValue value{};
            dbus_message_iter_get_basic(&it, &value);
            switch (dbus_message_iter_get_arg_type(&it)) {
                case DBUS_TYPE_INT16:
                    return value.i16;
                case DBUS_TYPE_UINT16:
                    return value.u16;
                case DBUS_TYPE_INT32:
                    return value.i32;
                case DBUS_TYPE_UINT32:
                    return value.u32;
                case DBUS_TYPE_INT64:
                    return value.i64;
                default:
                    // A uint64 above INT64_MAX would turn negative as int64, so it counts as no
                    // number.
                    return value.u64 > static_cast<dbus_uint64_t>(INT64_MAX)
                               ? std::nullopt
                               : std::optional<std::int64_t>(value.i64);
            }
        }
        case DBUS_TYPE_DOUBLE: {
            double value = 0;
            dbus_message_iter_get_basic(&it, &value);
            // Only whole doubles pass: 3.0 gives 3, 3.5 none. The bound lies just under 2^53
            // (about 9.007e15), up to which a double holds every whole number exactly, and it
            // keeps the cast below in range.
            if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 9.0e15)
                return std::nullopt;
            return static_cast<std::int64_t>(value);
        }
        case DBUS_TYPE_STRING: {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&it, &text);
            return parseNumber(text ? text : "");
        }
        case DBUS_TYPE_VARIANT: {
            // A variant holds a single value of its own type; recursing unwraps nested variants
            // too.
            DBusMessageIter inner;
            dbus_message_iter_recurse(&it, &inner);
            return numberAt(inner);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

void BusMessageRelease::operator()(DBusMessage* message) const {
    dbus_message_unref(message);
}

std::unique_ptr<SessionBus> SessionBus::connect() {
    DBusError error;
    dbus_error_init(&error);
    // A private connection: the application's toolkit keeps its own shared one.
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!connection)
        return nullptr;
    // libdbus ends the whole process when a bus connection from dbus_bus_get_private drops, unless
    // told otherwise; here the owner finds out through connected().
    dbus_connection_set_exit_on_disconnect(connection, false);
    return std::unique_ptr<SessionBus>(new SessionBus(connection));
}

// Takes over the caller's reference. The connection must already be registered with the bus, as
// connect() has it, since before that there is no unique name to copy.
SessionBus::SessionBus(DBusConnection* connection)
    : connection_(connection), uniqueName_(dbus_bus_get_unique_name(connection)) {}

SessionBus::~SessionBus() {
    // A private connection must be closed before its last reference goes; libdbus does not close
    // it on unref.
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
}

int SessionBus::descriptor() const {
    int fd = -1;
    return dbus_connection_get_unix_fd(connection_, &fd) ? fd : -1;
}

bool SessionBus::connected() const {
    return dbus_connection_get_is_connected(connection_);
}

// Takes over the caller's reference to the message, on failure as well, so callers must not touch
// it afterwards. The connection holds its own reference while the message is queued.
bool SessionBus::send(DBusMessage* message, std::uint32_t* serial) {
    dbus_uint32_t sent = 0;
    const bool ok = dbus_connection_send(connection_, message, &sent);
    dbus_message_unref(message);
    if (!ok)
        return false;
    // Sending only queues the message, and no main loop here would write it out later.
    dbus_connection_flush(connection_);
    if (serial)
        *serial = sent;
    return true;
}

// Each string becomes an argument of its own, not an array, and the number comes last: two strings
// and a number have the signature "ssu". 0 can stand for failure because D-Bus never uses it as a
// serial.
std::uint32_t SessionBus::call(const std::string& destination, const std::string& path,
                               const std::string& interface, const std::string& method,
                               const std::vector<std::string>& strings,
                               std::optional<std::uint32_t> number) {
    DBusMessage* message = dbus_message_new_method_call(destination.c_str(), path.c_str(),
                                                        interface.c_str(), method.c_str());
    if (!message)
        return 0;
    DBusMessageIter it;
    dbus_message_iter_init_append(message, &it);
    for (const auto& text : strings) {
        const char* value = text.c_str();
        // libdbus demands valid UTF-8 for strings and treats anything else as a caller's mistake,
        // so such text is caught before it is appended.
        if (!dbus_validate_utf8(value, nullptr) ||
            !dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &value)) {
            dbus_message_unref(message);
            return 0;
        }
    }
    if (number) {
        const dbus_uint32_t value = *number;
        dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &value);
    }
    std::uint32_t serial = 0;
    return send(message, &serial) ? serial : 0;
}

std::uint32_t SessionBus::askOwner(const std::string& name) {
    return call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetNameOwner", {name});
}

void SessionBus::addMatch(const std::string& rule) {
    // Without an error to fill, the rule goes out without waiting for the bus.
    dbus_bus_add_match(connection_, rule.c_str(), nullptr);
    dbus_connection_flush(connection_);
}

// Answers with an empty return, unless the caller flagged that it expects none. The call itself
// stays the caller's to release.
void SessionBus::reply(DBusMessage* call) {
    if (dbus_message_get_no_reply(call))
        return;
    if (DBusMessage* answer = dbus_message_new_method_return(call))
        send(answer, nullptr);
}

void SessionBus::refuse(DBusMessage* call, const char* error, const char* text) {
    if (dbus_message_get_no_reply(call))
        return;
    if (DBusMessage* answer = dbus_message_new_error(call, error, text))
        send(answer, nullptr);
}

std::vector<BusMessage> SessionBus::take() {
    std::vector<BusMessage> messages;
    if (!connected())
        return messages;
    // Reads what the socket holds; a zero timeout never waits.
    dbus_connection_read_write(connection_, 0);
    // Popping hands over the reference, which BusMessage then releases.
    while (DBusMessage* message = dbus_connection_pop_message(connection_))
        messages.emplace_back(message);
    return messages;
}

std::optional<std::string> SessionBus::stringArgument(DBusMessage* message, int index) {
    DBusMessageIter it;
    if (!seek(message, index, it))
        return std::nullopt;
    const int type = dbus_message_iter_get_arg_type(&it);
    // Object paths are read as text just like strings; any other type gives none, which keeps it
    // distinct from an empty string.
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH)
        return std::nullopt;
    const char* text = nullptr;
    dbus_message_iter_get_basic(&it, &text);
    return std::string(text ? text : "");
}

std::optional<std::int64_t> SessionBus::numberArgument(DBusMessage* message, int index) {
    DBusMessageIter it;
    if (!seek(message, index, it))
        return std::nullopt;
    return numberAt(it);
}

// One element that is not a number voids the whole list, so a caller never acts on part of it. An
// empty array or empty text gives an empty list, not none.
std::optional<std::vector<std::int64_t>> SessionBus::numbersArgument(DBusMessage* message,
                                                                     int index) {
    DBusMessageIter it;
    if (!seek(message, index, it))
        return std::nullopt;
    std::vector<std::int64_t> numbers;
    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
        const char* text = nullptr;
        dbus_message_iter_get_basic(&it, &text);
        std::string_view rest(text ? text : "");
        // "10,20" yields 10, then 20 from the rest. A trailing comma leaves nothing to parse and
        // is tolerated, but "10,,20" fails on its empty part.
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            auto number = parseNumber(rest.substr(0, comma));
            if (!number)
                return std::nullopt;
            numbers.push_back(*number);
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        return numbers;
    }
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return std::nullopt;
    DBusMessageIter element;
    dbus_message_iter_recurse(&it, &element);
    // The invalid type marks the end of the array.
    while (dbus_message_iter_get_arg_type(&element) != DBUS_TYPE_INVALID) {
        auto number = numberAt(element);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
        dbus_message_iter_next(&element);
    }
    return numbers;
}

bool SessionBus::is(DBusMessage* message, const char* interface, const char* member) {
    const char* hasInterface = dbus_message_get_interface(message);
    const char* hasMember = dbus_message_get_member(message);
    // Method returns carry no interface or member, so both may be null and are checked before
    // comparing.
    return hasInterface && hasMember && std::strcmp(hasInterface, interface) == 0 &&
           std::strcmp(hasMember, member) == 0;
}

std::optional<ProcessId> SessionBus::validPid(std::optional<std::int64_t> pid) {
    // 0 and negative numbers address process groups in calls such as kill(), and a number above
    // the type's maximum would be cut to some other pid.
    if (!pid || *pid <= 0 || *pid > std::numeric_limits<ProcessId>::max())
        return std::nullopt;
    return static_cast<ProcessId>(*pid);
}

}  // namespace kestrova

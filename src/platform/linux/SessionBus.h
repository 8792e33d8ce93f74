#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/Workspace.h"

struct DBusConnection;
struct DBusMessage;

namespace kestrova {

// One D-Bus message, released with its last owner.
struct BusMessageRelease {
    void operator()(DBusMessage* message) const;
};
using BusMessage = std::unique_ptr<DBusMessage, BusMessageRelease>;

// A private connection to the user's session bus that never blocks after it is
// made: calls go out with their serial, and replies, signals and calls to us come
// back in order from take(), for an owner that polls descriptor().
class SessionBus {
public:
    // None without a session bus.
    static std::unique_ptr<SessionBus> connect();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    int descriptor() const;
    bool connected() const;
    const std::string& uniqueName() const { return uniqueName_; }

    // A method call with string, unsigned and string-list arguments; its serial, or 0
    // when it could not be sent.
    std::uint32_t call(const std::string& destination, const std::string& path,
                       const std::string& interface, const std::string& method,
                       const std::vector<std::string>& strings = {},
                       std::optional<std::uint32_t> number = std::nullopt);
    // Asks the bus for a name's owner; the reply carries it.
    std::uint32_t askOwner(const std::string& name);
    // Signals of this match rule reach take() (the bus daemon drops the others).
    void addMatch(const std::string& rule);
    void reply(DBusMessage* call);
    void refuse(DBusMessage* call, const char* error, const char* text);
    // What arrived, oldest first, without waiting.
    std::vector<BusMessage> take();

    // Arguments of a message, read leniently: numbers of any D-Bus integer or
    // floating type or as text, lists as arrays of numbers or as comma-separated text.
    static std::optional<std::string> stringArgument(DBusMessage* message, int index);
    static std::optional<std::int64_t> numberArgument(DBusMessage* message, int index);
    static std::optional<std::vector<std::int64_t>> numbersArgument(DBusMessage* message,
                                                                    int index);
    // Whether the message is `member` of `interface`.
    static bool is(DBusMessage* message, const char* interface, const char* member);
    // A number from a shell's report as a process id; none unless a pid could be that.
    static std::optional<ProcessId> validPid(std::optional<std::int64_t> pid);

private:
    explicit SessionBus(DBusConnection* connection);
    bool send(DBusMessage* message, std::uint32_t* serial);

    DBusConnection* connection_;
    std::string uniqueName_;
};

}  // namespace kestrova

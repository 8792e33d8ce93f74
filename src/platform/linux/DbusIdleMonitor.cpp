/*
 * Asks the session bus how long the user has been idle, with a bounded wait for the reply.
 * idleSeconds() drives the rest: send() leaves a call pending, and collect() takes its reply,
 * storing the time or moving on to the next service. At most one call is pending, and it may
 * outlive idleSeconds(), so a late reply is picked up next time. Nothing is locked, so calls must
 * not overlap.
 */
#include "platform/linux/DbusIdleMonitor.h"

#include <dbus/dbus.h>

#include <array>
#include <cstdint>

namespace kestrova {

namespace {

using Clock = std::chrono::steady_clock;

struct Service {
    const char* name;
    const char* path;
    const char* interface;
    const char* method;
    double secondsPerUnit;
};

// KDE answers GetSessionIdleTime in milliseconds, like Mutter, though the
// interface once meant seconds.
constexpr std::array<Service, 2> kServices{{
    {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
     "org.gnome.Mutter.IdleMonitor", "GetIdletime", 0.001},
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     "GetSessionIdleTime", 0.001},
}};

constexpr int kCallTimeoutMs = 2000;
constexpr auto kFresh = std::chrono::seconds(3);   // an older answer is not an answer
constexpr auto kRetry = std::chrono::seconds(30);  // after every service refused

}  // namespace

std::unique_ptr<DbusIdleMonitor> DbusIdleMonitor::connect(std::chrono::milliseconds bound) {
    DBusError error;
    dbus_error_init(&error);
    // A private connection: the application's toolkit keeps its own shared one.
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!connection)
        return nullptr;
    // libdbus would otherwise end the process when the bus goes away.
    dbus_connection_set_exit_on_disconnect(connection, false);
    return std::unique_ptr<DbusIdleMonitor>(new DbusIdleMonitor(connection, bound));
}

DbusIdleMonitor::DbusIdleMonitor(DBusConnection* connection, std::chrono::milliseconds bound)
    : connection_(connection), bound_(bound) {}

DbusIdleMonitor::~DbusIdleMonitor() {
    if (pending_) {
        dbus_pending_call_cancel(pending_);
        dbus_pending_call_unref(pending_);
    }
    // A private connection must be closed before its last reference is dropped.
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
}

void DbusIdleMonitor::send() {
    const Service& service = kServices[service_];
    DBusMessage* call =
        dbus_message_new_method_call(service.name, service.path, service.interface, service.method);
    if (!call)
        return;
    // libdbus may also report success and leave pending_ null when the connection is closed, so
    // idleSeconds() tests pending_ itself.
    if (!dbus_connection_send_with_reply(connection_, call, &pending_, kCallTimeoutMs))
        pending_ = nullptr;
    dbus_message_unref(call);
}

// Call only once the pending call has completed. An error reply or another argument type leaves
// `units` empty and counts as a refusal.
void DbusIdleMonitor::collect() {
    DBusMessage* reply = dbus_pending_call_steal_reply(pending_);
    dbus_pending_call_unref(pending_);
    pending_ = nullptr;
    if (!reply)
        return;
    DBusMessageIter it;
    std::optional<double> units;
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        dbus_message_iter_init(reply, &it)) {
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT64) {
            dbus_uint64_t value = 0;
            dbus_message_iter_get_basic(&it, &value);
            units = static_cast<double>(value);
        } else if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32) {
            dbus_uint32_t value = 0;
            dbus_message_iter_get_basic(&it, &value);
            units = static_cast<double>(value);
        }
    }
    dbus_message_unref(reply);
    if (units) {
        // service_ stays as it is, so the next question goes to the service that answered.
        latest_ = *units * kServices[service_].secondsPerUnit;
        latestAt_ = Clock::now();
        return;
    }
    // This desktop does not offer that service: ask the next one, or rest a while.
    ++service_;
    // With two services, a refusal by index 1 brings service_ back to 0 and starts the 30-second
    // rest.
    if (service_ == kServices.size()) {
        service_ = 0;
        retryAt_ = Clock::now() + kRetry;
    }
}

std::optional<double> DbusIdleMonitor::idleSeconds() {
    const auto deadline = Clock::now() + bound_;
    while (dbus_connection_get_is_connected(connection_)) {
        if (!pending_) {
            if (Clock::now() < retryAt_)
                break;
            send();
            if (!pending_)
                break;
        }
        if (dbus_pending_call_get_completed(pending_)) {
            // A refusal changes service_, so the comparison below keeps an older answer, still
            // fresh, from ending the loop before the next service is asked.
            const auto asked = service_;
            collect();
            // An answer, or every service refused: done. A refusal moves on to the next.
            if (latest_ && latestAt_ + kFresh > Clock::now() && service_ == asked)
                break;
            continue;
        }
        // Less than a millisecond left rounds to 0 and ends the wait, with the call still pending.
        // A negative timeout would make libdbus wait without end.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        dbus_connection_read_write(connection_, static_cast<int>(left.count()));
        // Reading only queues the reply; dispatching it marks the pending call completed.
        while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
        }
    }
    // Every way out of the loop ends here: an answer taken at 10 s is still given at 12.9 s, but
    // not at 13 s.
    if (latest_ && Clock::now() - latestAt_ < kFresh)
        return latest_;
    return std::nullopt;
}

}  // namespace kestrova

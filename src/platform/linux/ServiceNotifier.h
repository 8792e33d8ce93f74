#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// Speaks to the service manager that started this process (sd_notify's datagram on
// $NOTIFY_SOCKET), without libsystemd. Outside such a service it says nothing.
class ServiceNotifier {
public:
    // From NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID of the environment.
    static ServiceNotifier fromEnvironment();
    ServiceNotifier(std::string socket, std::optional<double> watchdogSeconds);

    // One datagram, e.g. "WATCHDOG=1"; false when there is no socket or it was refused.
    bool send(std::string_view message) const;
    // The manager expects a ping at least this often; none when it watches nothing.
    std::optional<double> watchdogSeconds() const { return watchdogSeconds_; }

private:
    std::string socket_;  // "@name" for an abstract socket
    std::optional<double> watchdogSeconds_;
};

}  // namespace kestrova

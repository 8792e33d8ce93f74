#pragma once

#include <optional>
#include <string>

namespace kestrova {

// The two things the session starts for the user: the application itself at login,
// and the watchdog agent, which starts the application again after it was killed.
enum class LoginItem { mainApp, watchdog };

enum class LoginItemStatus {
    notRegistered,     // the application has not registered it, or unregistered it
    enabled,           // registered and allowed to run
    requiresApproval,  // registered, but the user switched it off outside the application
    notFound,          // the system cannot find its definition (or has no service manager)
};

// Launch at login and the watchdog agent. Every call asks the system afresh and may
// wait for it (a D-Bus round trip), so call from a worker thread, never the main one;
// calls are safe from any thread.
class LoginItems {
public:
    // The error's description; none on success.
    using Error = std::optional<std::string>;

    virtual ~LoginItems() = default;

    virtual LoginItemStatus status(LoginItem item) = 0;
    // ("register" is a reserved word.) Registering what is already registered succeeds.
    virtual Error registerItem(LoginItem item) = 0;
    // Unregistering what is not registered succeeds.
    virtual Error unregisterItem(LoginItem item) = 0;
    // Starts the watchdog's agent now, so that a copy of the application started
    // outside it can hand over to the one the agent keeps running.
    virtual Error startWatchdog() = 0;
    // Whether a service manager runs to keep the watchdog, so a killed application can be
    // started again at all.
    virtual bool hasServiceManager() = 0;
};

}  // namespace kestrova

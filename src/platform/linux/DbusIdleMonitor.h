#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "ports/IdleMonitor.h"

struct DBusConnection;
struct DBusPendingCall;

namespace kestrova {

// The session's idle time over D-Bus, for desktops without an X server: GNOME's
// org.gnome.Mutter.IdleMonitor, else org.freedesktop.ScreenSaver. Each call waits
// for the bus at most `bound`; an answer that comes later is kept for the next call
// (it is recent enough for a once-a-second reader).
class DbusIdleMonitor final : public IdleMonitor {
public:
    // None without a session bus.
    static std::unique_ptr<DbusIdleMonitor> connect(
        std::chrono::milliseconds bound = std::chrono::milliseconds(100));
    ~DbusIdleMonitor() override;
    DbusIdleMonitor(const DbusIdleMonitor&) = delete;
    DbusIdleMonitor& operator=(const DbusIdleMonitor&) = delete;

    std::optional<double> idleSeconds() override;

private:
    DbusIdleMonitor(DBusConnection* connection, std::chrono::milliseconds bound);
    void send();
    void collect();

    DBusConnection* connection_;
    std::chrono::milliseconds bound_;
    DBusPendingCall* pending_ = nullptr;
    std::size_t service_ = 0;  // which of the services is being asked
    std::optional<double> latest_;
    std::chrono::steady_clock::time_point latestAt_;
    std::chrono::steady_clock::time_point retryAt_;
};

}  // namespace kestrova

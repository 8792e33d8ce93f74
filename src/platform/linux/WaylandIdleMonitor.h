#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "ports/IdleMonitor.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;

namespace kestrova {

// Idle time from the compositor itself through the ext-idle-notify Wayland
// protocol, for desktops that answer no one else (KWin under Wayland refuses the
// screen saver's GetSessionIdleTime). The protocol says only when the user has been
// idle for a set time and when input came back, so the answer is the time since
// that moment plus the set second: 0 during the first second after input, and, for
// a user already idle when this starts, counted from the start. Idle inhibitors (a
// playing video) count as use, as the compositor treats them.
class WaylandIdleMonitor final : public IdleMonitor {
public:
    // None without a Wayland display or without the protocol.
    static std::unique_ptr<WaylandIdleMonitor> connect();
    ~WaylandIdleMonitor() override;
    WaylandIdleMonitor(const WaylandIdleMonitor&) = delete;
    WaylandIdleMonitor& operator=(const WaylandIdleMonitor&) = delete;

    std::optional<double> idleSeconds() override;

private:
    using Clock = std::chrono::steady_clock;
    explicit WaylandIdleMonitor(wl_display* display);
    bool bind();
    // Reads and handles what the compositor sent, without waiting.
    bool pump();

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void idled(void* data, ext_idle_notification_v1* notification);
    static void resumed(void* data, ext_idle_notification_v1* notification);

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
    std::optional<Clock::time_point> idleSince_;
};

}  // namespace kestrova

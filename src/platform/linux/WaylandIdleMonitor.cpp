/*
 * Turns the compositor's idle and resume events into a count of idle seconds. connect() opens the
 * display, then bind() looks for a seat and the notifier and subscribes; a failure in either gives
 * a null pointer. No thread runs here: each idleSeconds() call pumps the connection, the callbacks
 * set or clear idleSince_, and the answer is worked out from that.
 */
#include "platform/linux/WaylandIdleMonitor.h"

#include <poll.h>
#include <wayland-client.h>

#include <cstring>

#include "ext-idle-notify-v1-client.h"

namespace kestrova {

namespace {

// The shortest idle time the compositor is asked to report; the answer's grain.
constexpr std::uint32_t kIdleAfterMs = 1000;

}  // namespace

std::unique_ptr<WaylandIdleMonitor> WaylandIdleMonitor::connect() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    std::unique_ptr<WaylandIdleMonitor> monitor(new WaylandIdleMonitor(display));
    return monitor->bind() ? std::move(monitor) : nullptr;
}

WaylandIdleMonitor::WaylandIdleMonitor(wl_display* display) : display_(display) {}

WaylandIdleMonitor::~WaylandIdleMonitor() {
    // bind() can stop at any step, so each object may be null; all go before the connection they
    // belong to.
    if (notification_)
        ext_idle_notification_v1_destroy(notification_);
    if (notifier_)
        ext_idle_notifier_v1_destroy(notifier_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandIdleMonitor::global(void* data, wl_registry* registry, std::uint32_t name,
                                const char* interface, std::uint32_t) {
    auto* self = static_cast<WaylandIdleMonitor*>(data);
    if (!self->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0)
        self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!self->notifier_ && std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
        self->notifier_ = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
}

void WaylandIdleMonitor::globalRemove(void*, wl_registry*, std::uint32_t) {}

void WaylandIdleMonitor::idled(void* data, ext_idle_notification_v1*) {
    auto* self = static_cast<WaylandIdleMonitor*>(data);
    // The event comes once the user has already been idle for kIdleAfterMs, so the start is set
    // back by it: handled at 10.0 s, it stores 9.0 s, and a query at 12.5 s answers 3.5.
    self->idleSince_ = Clock::now() - std::chrono::milliseconds(kIdleAfterMs);
}

void WaylandIdleMonitor::resumed(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleMonitor*>(data)->idleSince_.reset();
}

bool WaylandIdleMonitor::bind() {
    // Static because libwayland keeps the pointer to a listener, not a copy.
    static const wl_registry_listener registryListener{&WaylandIdleMonitor::global,
                                                       &WaylandIdleMonitor::globalRemove};
    static const ext_idle_notification_v1_listener idleListener{&WaylandIdleMonitor::idled,
                                                                &WaylandIdleMonitor::resumed};
    registry_ = wl_display_get_registry(display_);
    // The roundtrip runs global() for what the registry announces, so seat_ and notifier_ can be
    // tested only after it.
    if (!registry_ || wl_registry_add_listener(registry_, &registryListener, this) != 0 ||
        wl_display_roundtrip(display_) < 0 || !seat_ || !notifier_)
        return false;
    notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, kIdleAfterMs, seat_);
    if (!notification_ || ext_idle_notification_v1_add_listener(notification_, &idleListener, this) != 0)
        return false;
    return wl_display_flush(display_) >= 0;
}

bool WaylandIdleMonitor::pump() {
    // The library's read protocol: announce the read, read only what is there, then dispatch.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0)
            return false;
    }
    wl_display_flush(display_);
    pollfd entry{wl_display_get_fd(display_), POLLIN, 0};
    if (::poll(&entry, 1, 0) > 0) {
        if (wl_display_read_events(display_) < 0)
            return false;
    } else {
        // A prepared read must end in a read or a cancel.
        wl_display_cancel_read(display_);
    }
    // Reading only queues the events; idled() and resumed() run here, before idleSeconds() looks
    // at idleSince_.
    return wl_display_dispatch_pending(display_) >= 0;
}

std::optional<double> WaylandIdleMonitor::idleSeconds() {
    // A display error is final: every later call answers none too.
    if (wl_display_get_error(display_) != 0 || !pump())
        return std::nullopt;
    if (!idleSince_)
        return 0.0;
    return std::chrono::duration<double>(Clock::now() - *idleSince_).count();
}

}  // namespace kestrova

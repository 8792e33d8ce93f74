/*
 * Remembers, per X11 window id, whether the server last called the window fully obscured. watch()
 * asks the server for visibility events and makes the entry; the native event filter then updates
 * it and emits changed() when the answer flips. Without an X11 connection nothing is recorded and
 * fullyCovered() answers false.
 */
#include "ui/WindowVisibility.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>

namespace kestrova {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

QWindow* windowWithId(std::uint32_t id) {
    for (QWindow* window : QGuiApplication::allWindows()) {
        // Only windows that have a native one: asking another for its id would create it.
        if (window->handle() && window->winId() == id) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

WindowVisibility& WindowVisibility::instance() {
    // Created on first use and not destroyed at exit, so no static destructor runs after the
    // application object is gone.
    static auto* visibility = new WindowVisibility;
    return *visibility;
}

WindowVisibility::WindowVisibility() {
    if (connection()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

void WindowVisibility::watch(QWindow* window) {
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle()) {
        return;
    }
    const auto id = static_cast<std::uint32_t>(window->winId());
    // Returning here also keeps the recorded state: going on would reset a covered window to
    // uncovered.
    if (covered_.contains(id)) {
        return;
    }
    // The server keeps one event mask per client and window: Qt's own, plus visibility.
    auto* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!attributes) {
        return;
    }
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    // Counts as uncovered until the server reports otherwise.
    covered_[id] = false;
    // The id is captured because the native window can no longer be asked for it by then.
    connect(window, &QObject::destroyed, this, [this, id] { covered_.erase(id); });
}

bool WindowVisibility::fullyCovered(const QWindow* window) const {
    if (!window || !window->handle()) {
        return false;
    }
    const auto found = covered_.find(static_cast<std::uint32_t>(window->winId()));
    return found != covered_.end() && found->second;
}

bool WindowVisibility::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so 0x8f and 0x0f are both visibility
    // events.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) {
        return false;
    }
    const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    const auto found = covered_.find(visibility->window);
    if (found == covered_.end()) {
        return false;
    }
    // A partly obscured window still shows something and counts as uncovered.
    const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    if (found->second != covered) {
        found->second = covered;
        if (QWindow* window = windowWithId(visibility->window)) {
            emit changed(window);
        }
    }
    // False lets Qt handle the event too.
    return false;
}

}  // namespace kestrova

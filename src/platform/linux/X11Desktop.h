#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ports/Workspace.h"

struct xcb_connection_t;

namespace kestrova {

// The EWMH view of an X11 desktop: the active window, the managed windows, their
// owners and classes, and close requests. Errors (a window that vanished) are plain
// missing answers. Two connections: one only waits for changes of the active
// window, so its descriptor is readable exactly when one is queued.
class X11Desktop {
public:
    using Window = std::uint32_t;

    // None when no X server can be reached.
    static std::unique_ptr<X11Desktop> connect();
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    int eventDescriptor() const;
    // Drains the queued events; whether the active window may have changed.
    bool takeActiveWindowChange();
    // Whether the client list may have changed since the last call; every change the
    // server made before this call is seen (one round trip).
    bool takeClientListChange();

    std::optional<Window> activeWindow();
    std::vector<Window> clientWindows();
    // The class part of WM_CLASS ("Firefox"), else the instance part; "" without one.
    std::string windowClass(Window window);
    // Asks the window manager to close the window, as a user's click on its close button.
    void requestClose(Window window);
    // The process the X server says created the window, from the credentials of the
    // client's connection (X-Resource); none for a remote client or a server without
    // the extension. Unlike _NET_WM_PID, no client can write it.
    std::optional<ProcessId> windowCreator(Window window);
    // The same for many windows, in their order, at the cost of one round trip.
    std::vector<std::optional<ProcessId>> windowCreators(const std::vector<Window>& windows);
    // Processes of the desktop itself: the creators of the window manager's check
    // window and of panel and desktop windows. Window properties only point at the
    // windows; who owns them is the server's word.
    std::set<ProcessId> desktopProcesses();

private:
    struct Atoms;
    X11Desktop(xcb_connection_t* queries, xcb_connection_t* events, Window root);
    std::vector<std::uint32_t> cardinals(Window window, std::uint32_t property, std::uint32_t type);
    void drain();

    xcb_connection_t* queries_;
    xcb_connection_t* events_;
    Window root_;
    std::unique_ptr<Atoms> atoms_;
    bool activeChanged_ = false;
    bool clientListChanged_ = true;
    bool resources_ = false;  // the server answers X-Resource client queries
};

}  // namespace kestrova

/*
 * Gives an X11 window its layer, stickiness, task bar and pager hints and desktop in two stages
 * around its mapping. beforeShow() writes them as properties on the window itself; afterShow()
 * requests them through client messages to the root window, because the state of a mapped window
 * is the window manager's to change. Both return at once without an X11 connection.
 */
#include "ui/X11WindowHints.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestrova::X11WindowHints {

namespace {

constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
// The action field of a state message: add, as opposed to remove or toggle.
constexpr std::uint32_t addState = 1;
constexpr std::uint32_t fromApplication = 1;

const char* layerState(Layer layer) {
    return layer == Layer::above ? "_NET_WM_STATE_ABOVE" : "_NET_WM_STATE_BELOW";
}

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only
    // when the request fails.
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

std::vector<xcb_atom_t> atoms(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    std::vector<xcb_atom_t> found;
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes and an atom takes four: 12 bytes are 3 atoms. They are copied out
        // before the reply is freed.
        found.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return found;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                const std::array<std::uint32_t, 5>& data) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    // The window manager selects these two masks on the root, which is how the message reaches it.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

}  // namespace

void beforeShow(QWidget& window, Layer layer, bool notification) {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // winId() creates the native window if there is none, so the properties have something to sit
    // on before the first show.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    // The property is replaced as a whole below, so the states already there are read first and
    // merged; otherwise they would be lost.
    std::vector<xcb_atom_t> states = atoms(c, id, state);
    for (const char* name : {layerState(layer), "_NET_WM_STATE_STICKY",
                             "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t wanted = atom(c, name);
        if (std::find(states.begin(), states.end(), wanted) == states.end())
            states.push_back(wanted);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    if (notification) {
        const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE_NOTIFICATION");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &type);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // xcb only queues requests, and the flush sends them before the window is shown.
    xcb_flush(c);
}

void afterShow(QWidget& window, Layer layer) {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    // One state message has room for two atoms, so the four states take two messages.
    sendToRoot(c, id, state,
               {addState, atom(c, layerState(layer)), atom(c, "_NET_WM_STATE_STICKY"),
                fromApplication, 0});
    sendToRoot(c, id, state,
               {addState, atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                atom(c, "_NET_WM_STATE_SKIP_PAGER"), fromApplication, 0});
    // Here the desktop comes first and the source second, unlike in the state messages.
    sendToRoot(c, id, atom(c, "_NET_WM_DESKTOP"), {allDesktops, fromApplication, 0, 0, 0});
    xcb_flush(c);
}

}  // namespace kestrova::X11WindowHints

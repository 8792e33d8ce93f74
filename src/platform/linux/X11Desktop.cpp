/*
 * Talks to the X server over two connections: one asks questions and sends close requests, the
 * other receives property changes of the root window. Queries go through cardinals() or a similar
 * request and turn errors into empty answers. Events are sorted by drain() into two flags, and
 * each take method reports and clears its own. Window creators come from the X-Resource extension,
 * whose version is checked once in the constructor; without it they are all empty.
 */
#include "platform/linux/X11Desktop.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kestrova {

// An atom whose interning failed stays XCB_ATOM_NONE, which cardinals() answers with an empty
// list.
struct X11Desktop::Atoms {
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t closeWindow = XCB_ATOM_NONE;
    xcb_atom_t supportingCheck = XCB_ATOM_NONE;
    xcb_atom_t windowType = XCB_ATOM_NONE;
    xcb_atom_t typeDock = XCB_ATOM_NONE;
    xcb_atom_t typeDesktop = XCB_ATOM_NONE;
};

namespace {

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    // The 0 asks the server to create the atom if nobody has used the name yet, so the lookup also
    // works before a window manager has started.
    auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    auto* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_connection_t* open(int* screenNumber) {
    auto* connection = xcb_connect(nullptr, screenNumber);
    // xcb_connect hands back an object even on failure, never null, and that object still has to
    // be released with xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return connection;
}

xcb_window_t rootOf(xcb_connection_t* connection, int screenNumber) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The screens form a list that can only be walked. A number past its end leaves rem at 0 and
    // gives no root.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    return it.rem > 0 ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// A vanished window answers with an error, freed here like a missing property.
xcb_get_property_reply_t* propertyReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_property_reply(connection, cookie, &error);
    std::free(error);
    return reply;
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::connect() {
    int screen = 0;
    auto* queries = open(&screen);
    if (!queries)
        return nullptr;
    // Both connections open the same default display, so the root found through the first serves
    // the second too and this screen number goes unused.
    int eventScreen = 0;
    auto* events = open(&eventScreen);
    const xcb_window_t root = rootOf(queries, screen);
    if (!events || root == XCB_WINDOW_NONE) {
        if (events)
            xcb_disconnect(events);
        xcb_disconnect(queries);
        return nullptr;
    }
    // Event selection belongs to the connection that makes it. Selecting on events_ alone keeps
    // property changes off the query connection, so they show up on the descriptor that callers
    // wait on.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(events, root, XCB_CW_EVENT_MASK, &mask);
    // Without the flush the selection could sit in the output buffer, and no change would ever
    // make the descriptor readable.
    xcb_flush(events);
    return std::unique_ptr<X11Desktop>(new X11Desktop(queries, events, root));
}

// Takes over both connections, which the destructor closes. Each intern() waits for its own reply,
// so construction costs several round trips.
X11Desktop::X11Desktop(xcb_connection_t* queries, xcb_connection_t* events, Window root)
    : queries_(queries), events_(events), root_(root), atoms_(std::make_unique<Atoms>()) {
    atoms_->activeWindow = intern(queries_, "_NET_ACTIVE_WINDOW");
    atoms_->clientList = intern(queries_, "_NET_CLIENT_LIST");
    atoms_->closeWindow = intern(queries_, "_NET_CLOSE_WINDOW");
    atoms_->supportingCheck = intern(queries_, "_NET_SUPPORTING_WM_CHECK");
    atoms_->windowType = intern(queries_, "_NET_WM_WINDOW_TYPE");
    atoms_->typeDock = intern(queries_, "_NET_WM_WINDOW_TYPE_DOCK");
    atoms_->typeDesktop = intern(queries_, "_NET_WM_WINDOW_TYPE_DESKTOP");
    // Client ids came with version 1.2 of the extension.
    const auto* extension = xcb_get_extension_data(queries_, &xcb_res_id);
    if (extension && extension->present) {
        auto* version = xcb_res_query_version_reply(queries_, xcb_res_query_version(queries_, 1, 2), nullptr);
        // Versions 1.2 and 2.0 pass while 1.1 does not; a missing reply counts as no support.
        resources_ = version && (version->server_major > 1 ||
                                 (version->server_major == 1 && version->server_minor >= 2));
        std::free(version);
    }
}

X11Desktop::~X11Desktop() {
    xcb_disconnect(events_);
    xcb_disconnect(queries_);
}

int X11Desktop::eventDescriptor() const {
    return xcb_get_file_descriptor(events_);
}

void X11Desktop::drain() {
    // Polling does not block: the loop ends as soon as nothing more has arrived. Both flags are
    // only ever raised here, so a client list change met while taking the active window change is
    // kept for the next takeClientListChange().
    while (auto* event = xcb_poll_for_event(events_)) {
        // The top bit marks events sent by another client rather than by the server; masking it
        // off lets both kinds count.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            activeChanged_ = activeChanged_ || notify->atom == atoms_->activeWindow;
            clientListChanged_ = clientListChanged_ || notify->atom == atoms_->clientList;
        }
        std::free(event);
    }
    // Nothing is ever waited for on the query connection; drop what piles up there.
    while (auto* event = xcb_poll_for_queued_event(queries_))
        std::free(event);
}

bool X11Desktop::takeActiveWindowChange() {
    drain();
    return std::exchange(activeChanged_, false);
}

// The flag starts out true, so the first call answers true without an event and the caller reads
// the list at least once.
bool X11Desktop::takeClientListChange() {
    // The server sends our events before its answer to a later request.
    std::free(xcb_get_input_focus_reply(events_, xcb_get_input_focus(events_), nullptr));
    // This has to follow the round trip above: waiting for that reply is what brings the earlier
    // events into the local queue.
    drain();
    return std::exchange(clientListChanged_, false);
}

std::vector<std::uint32_t> X11Desktop::cardinals(Window window, std::uint32_t property,
                                                 std::uint32_t type) {
    std::vector<std::uint32_t> values;
    if (property == XCB_ATOM_NONE)
        return values;
    // The length counts units of four bytes, so at most 4096 values are fetched and further ones
    // are left out.
    auto cookie = xcb_get_property(queries_, 0, window, property, type, 0, 4096);
    auto* reply = propertyReply(queries_, cookie);
    if (!reply)
        return values;
    // A missing property comes back with type none and format 0, and one of another type with its
    // real type and no data. Both end as an empty list.
    if (reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is given in bytes: 12 bytes make 3 values. They are copied because the data
        // lives inside the reply freed below.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

std::optional<X11Desktop::Window> X11Desktop::activeWindow() {
    auto values = cardinals(root_, atoms_->activeWindow, XCB_ATOM_WINDOW);
    // A window manager may set the property to no window when nothing has the focus, which counts
    // the same as a missing property.
    if (values.empty() || values.front() == XCB_WINDOW_NONE)
        return std::nullopt;
    return values.front();
}

std::vector<X11Desktop::Window> X11Desktop::clientWindows() {
    return cardinals(root_, atoms_->clientList, XCB_ATOM_WINDOW);
}

std::string X11Desktop::windowClass(Window window) {
    auto cookie = xcb_get_property(queries_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    auto* reply = propertyReply(queries_, cookie);
    if (!reply)
        return {};
    // The value holds zero bytes and need not end in one, so it is built from pointer and length.
    std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    // "instance\0Class\0"
    const auto split = text.find('\0');
    // Without a zero byte split is npos, and substr then takes the whole text as the instance.
    std::string instance = text.substr(0, split);
    // Reading from c_str() stops at the next zero byte. For "navigator\0Firefox\0" split is 9 and
    // the class is "Firefox"; if the first zero byte ends the text, the class is empty and the
    // instance is returned.
    std::string windowClass =
        split == std::string::npos ? std::string{} : std::string(text.c_str() + split + 1);
    return windowClass.empty() ? instance : windowClass;
}

void X11Desktop::requestClose(Window window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atoms_->closeWindow;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2;  // source: a direct user action, which managers always honour
    // The message names the window but goes to the root, with the masks that window managers
    // select there. That way the manager receives it and decides how to close the window.
    xcb_send_event(queries_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // No reply is awaited that would push the request out, so it is flushed here. Whether the
    // window really closes is not reported.
    xcb_flush(queries_);
}

namespace {
// The element type the client-id query takes, read off the call itself.
template <typename Result, typename... Arguments>
auto lastArgument(Result (*)(Arguments...))
    -> std::remove_cv_t<std::remove_pointer_t<std::tuple_element_t<sizeof...(Arguments) - 1, std::tuple<Arguments...>>>>;
using ClientIdQuery = decltype(lastArgument(&xcb_res_query_client_ids));
}  // namespace

std::optional<ProcessId> X11Desktop::windowCreator(Window window) {
    // The result has one slot per window asked for, so front() exists even when the creator is
    // unknown.
    return windowCreators({window}).front();
}

std::vector<std::optional<ProcessId>> X11Desktop::windowCreators(const std::vector<Window>& windows) {
    // Each slot starts empty and stays so for a window that yields no answer, which keeps the
    // result the same length and order as the input.
    std::vector<std::optional<ProcessId>> pids(windows.size());
    if (!resources_)
        return pids;
    // Every question first, then every answer: one round trip however many windows.
    std::vector<xcb_res_query_client_ids_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (Window window : windows) {
        const ClientIdQuery query{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        cookies.push_back(xcb_res_query_client_ids(queries_, 1, &query));
    }
    // Cookies were pushed in window order, so cookies[at] belongs to windows[at]. A vanished
    // window yields an error and is skipped without ending the loop, so the remaining replies are
    // still collected.
    for (std::size_t at = 0; at < cookies.size(); ++at) {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_res_query_client_ids_reply(queries_, cookies[at], &error);
        std::free(error);
        if (!reply)
            continue;
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0;
             xcb_res_client_id_value_next(&it)) {
            // Only process ids were asked for, so every answer is one.
            if (xcb_res_client_id_value_value_length(it.data) >= 1) {
                const std::uint32_t value = *xcb_res_client_id_value_value(it.data);
                // Zero names no process, so the slot is left empty.
                if (value != 0)
                    pids[at] = static_cast<ProcessId>(value);
            }
        }
        std::free(reply);
    }
    return pids;
}

std::set<ProcessId> X11Desktop::desktopProcesses() {
    std::set<ProcessId> found;
    // A missing check property gives an empty list and simply adds nothing.
    for (Window check : cardinals(root_, atoms_->supportingCheck, XCB_ATOM_WINDOW)) {
        if (auto pid = windowCreator(check))
            found.insert(*pid);
    }
    for (Window window : clientWindows()) {
        // A window may list several types, so each is compared. Its creator may then be found more
        // than once, which the set absorbs.
        for (std::uint32_t type : cardinals(window, atoms_->windowType, XCB_ATOM_ATOM)) {
            if (type == atoms_->typeDock || type == atoms_->typeDesktop) {
                if (auto pid = windowCreator(window))
                    found.insert(*pid);
            }
        }
    }
    return found;
}

}  // namespace kestrova

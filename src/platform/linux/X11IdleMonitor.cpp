/*
 * Asks the X server how long ago the last input came, over a connection of its own. connect()
 * hands out a monitor only when the server, its screen saver extension and the default screen are
 * all there, so idleSeconds() needs no such checks and deals just with a connection or reply that
 * fails later.
 */
#include "platform/linux/X11IdleMonitor.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace kestrova {

std::unique_ptr<X11IdleMonitor> X11IdleMonitor::connect() {
    int screenNumber = 0;
    auto* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // The returned data belongs to xcb's cache for this connection and must not be freed.
    const auto* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    // The screen iterator is tested here because its data is read below.
    if (!extension || !extension->present || it.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11IdleMonitor>(new X11IdleMonitor(connection, it.data->root));
}

X11IdleMonitor::X11IdleMonitor(xcb_connection_t* connection, unsigned root)
    : connection_(connection), root_(root) {}

X11IdleMonitor::~X11IdleMonitor() {
    xcb_disconnect(connection_);
}

std::optional<double> X11IdleMonitor::idleSeconds() {
    // An xcb connection that has failed stays failed, so from then on each call gives up at once.
    if (xcb_connection_has_error(connection_))
        return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    auto* info = xcb_screensaver_query_info_reply(
        connection_, xcb_screensaver_query_info(connection_, root_), &error);
    std::free(error);
    if (!info)
        return std::nullopt;
    // The divisor is a double to keep the fraction: 1500 ms become 1.5 seconds.
    const double seconds = info->ms_since_user_input / 1000.0;
    std::free(info);
    return seconds;
}

}  // namespace kestrova

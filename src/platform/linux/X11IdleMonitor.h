#pragma once

#include <memory>
#include <optional>

#include "ports/IdleMonitor.h"

struct xcb_connection_t;

namespace kestrova {

// Idle time from the X server's MIT-SCREEN-SAVER extension: the time since the
// last input the server saw.
class X11IdleMonitor final : public IdleMonitor {
public:
    // None without an X server or without the extension.
    static std::unique_ptr<X11IdleMonitor> connect();
    ~X11IdleMonitor() override;
    X11IdleMonitor(const X11IdleMonitor&) = delete;
    X11IdleMonitor& operator=(const X11IdleMonitor&) = delete;

    std::optional<double> idleSeconds() override;

private:
    X11IdleMonitor(xcb_connection_t* connection, unsigned root);
    xcb_connection_t* connection_;
    unsigned root_;
};

}  // namespace kestrova

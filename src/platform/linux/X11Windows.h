#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/linux/DesktopWindows.h"
#include "platform/linux/X11Desktop.h"

namespace kestrova {

// The window manager's view through EWMH: _NET_ACTIVE_WINDOW, the client list and
// _NET_CLOSE_WINDOW; each window's process is the one the X server says created it
// (never _NET_WM_PID, which any client writes). Window owners are kept until the
// client list changes.
class X11Windows final : public DesktopWindows {
public:
    explicit X11Windows(std::unique_ptr<X11Desktop> desktop);
    // None without a reachable X server.
    static std::unique_ptr<X11Windows> connect();

    int eventDescriptor() const override;
    bool takeFocusChange() override;
    std::optional<Focus> focus() override;
    std::set<ProcessId> windowOwners() override;
    std::map<ProcessId, std::set<std::string>> windowClasses() override;
    bool requestClose(ProcessId pid) override;
    std::set<ProcessId> desktopProcesses() override;

private:
    // Reads every window's owner and class again when the client list changed.
    void refresh();

    std::unique_ptr<X11Desktop> desktop_;
    std::set<ProcessId> owners_;
    std::map<ProcessId, std::set<std::string>> classes_;
    std::vector<std::pair<X11Desktop::Window, ProcessId>> windows_;
};

}  // namespace kestrova

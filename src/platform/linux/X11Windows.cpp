#include "platform/linux/X11Windows.h"

namespace kestrova {

X11Windows::X11Windows(std::unique_ptr<X11Desktop> desktop) : desktop_(std::move(desktop)) {}

std::unique_ptr<X11Windows> X11Windows::connect() {
    auto desktop = X11Desktop::connect();
    return desktop ? std::make_unique<X11Windows>(std::move(desktop)) : nullptr;
}

int X11Windows::eventDescriptor() const {
    return desktop_->eventDescriptor();
}

bool X11Windows::takeFocusChange() {
    return desktop_->takeActiveWindowChange();
}

std::optional<DesktopWindows::Focus> X11Windows::focus() {
    auto window = desktop_->activeWindow();
    if (!window)
        return std::nullopt;
    return Focus{std::nullopt, desktop_->windowClass(*window), desktop_->windowProcess(*window)};
}

std::set<ProcessId> X11Windows::windowOwners() {
    // A window's _NET_WM_PID is set before it is mapped and never changes, so only
    // new windows, and those that named no process yet, are asked.
    if (desktop_->takeClientListChange()) {
        std::map<X11Desktop::Window, std::optional<ProcessId>> now;
        for (auto window : desktop_->clientWindows()) {
            auto known = owners_.find(window);
            now.emplace(window, known == owners_.end() ? std::nullopt : known->second);
        }
        owners_ = std::move(now);
    }
    std::set<ProcessId> owners;
    for (auto& [window, pid] : owners_) {
        if (!pid)
            pid = desktop_->windowProcess(window);
        if (pid)
            owners.insert(*pid);
    }
    return owners;
}

bool X11Windows::requestClose(ProcessId pid) {
    bool asked = false;
    for (auto window : desktop_->clientWindows()) {
        if (desktop_->windowProcess(window) == pid) {
            desktop_->requestClose(window);
            asked = true;
        }
    }
    return asked;
}

std::set<ProcessId> X11Windows::desktopProcesses() {
    return desktop_->desktopProcesses();
}

}  // namespace kestrova

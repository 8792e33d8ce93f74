/*
 * Turns the window-based answers of X11Desktop into answers by process. refresh() rebuilds three
 * caches together, the owners, their window classes and the pairs of window and owner, but only
 * when the client list changed. The queries that read these caches call it first; focus() and
 * desktopProcesses() ask the server directly each time.
 */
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
    // The window may vanish between these questions; the class is then empty and the creator
    // missing, but a focus is still returned.
    return Focus{std::nullopt, desktop_->windowClass(*window), desktop_->windowCreator(*window)};
}

void X11Windows::refresh() {
    // A window's owner never changes, but a closed window's id can come back for
    // another client's window: any change of the list asks every window again.
    if (!desktop_->takeClientListChange())
        return;
    owners_.clear();
    classes_.clear();
    windows_.clear();
    const auto windows = desktop_->clientWindows();
    const auto creators = desktop_->windowCreators(windows);
    for (std::size_t at = 0; at < windows.size(); ++at) {
        // creators has the order of windows, so one index serves both. A window without a known
        // creator enters none of the caches and cannot be closed through requestClose().
        if (const auto pid = creators[at]) {
            owners_.insert(*pid);
            windows_.emplace_back(windows[at], *pid);
            // A process is added to classes_ only with a class that is not empty, so it can be
            // among owners_ and yet have no key here.
            if (auto windowClass = desktop_->windowClass(windows[at]); !windowClass.empty())
                classes_[*pid].insert(std::move(windowClass));
        }
    }
}

std::set<ProcessId> X11Windows::windowOwners() {
    refresh();
    return owners_;
}

std::map<ProcessId, std::set<std::string>> X11Windows::windowClasses() {
    refresh();
    return classes_;
}

bool X11Windows::requestClose(ProcessId pid) {
    refresh();
    bool asked = false;
    // Every window of the process is asked. The result says that a request was sent, not that a
    // window closed.
    for (const auto& [window, owner] : windows_) {
        if (owner == pid) {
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

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/linux/DesktopWindows.h"
#include "platform/linux/SessionBus.h"

namespace kestrova {

// GNOME Shell's windows through our shell extension, which exports the focused
// window's application (from the shell's window tracker) and pid, the pids owning
// windows, change signals, and a polite close. Everything it says is kept from its
// signals, so no question ever waits on the shell; while the extension is not
// running the focus is unknown and unavailableReason() says why.
class GnomeShellWindows final : public DesktopWindows {
public:
    static constexpr const char* kBusName = "org.kestrova.ShellWindows";
    static constexpr const char* kObjectPath = "/org/kestrova/ShellWindows";
    static constexpr const char* kInterface = "org.kestrova.ShellWindows";
    static constexpr const char* kExtensionUuid = "windows@kestrova.org";

    // None without a session bus.
    static std::unique_ptr<GnomeShellWindows> connect();

    int eventDescriptor() const override;
    bool takeFocusChange() override;
    std::optional<Focus> focus() override;
    std::set<ProcessId> windowOwners() override;
    bool requestClose(ProcessId pid) override;
    std::set<ProcessId> desktopProcesses() override;
    std::optional<std::string> unavailableReason() override;

private:
    explicit GnomeShellWindows(std::unique_ptr<SessionBus> bus);
    void pump();
    void handle(DBusMessage* message);
    void ownerChanged(const std::string& owner);
    void setFocus(const std::optional<std::string>& appId, std::optional<std::int64_t> pid);

    std::unique_ptr<SessionBus> bus_;
    std::string owner_;  // the extension's unique name; "" while it is not running
    bool ownerKnown_ = false;
    std::uint32_t ownerCall_ = 0;
    std::uint32_t focusCall_ = 0;
    std::uint32_t windowsCall_ = 0;
    std::optional<Focus> focus_;
    std::set<ProcessId> windows_;
    bool changed_ = false;
};

}  // namespace kestrova

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/linux/DesktopWindows.h"
#include "platform/linux/SessionBus.h"

namespace kestrova {

// KDE Plasma's windows through a KWin script of ours, loaded over org.kde.KWin
// /Scripting. The script calls back on this connection's own bus name with the
// active window's desktop file name and pid and the pids owning windows; calls from
// anyone but KWin are refused. A close request loads a one-shot script that closes
// one process's windows and unloads itself. Nothing here waits on KWin.
class KWinWindows final : public DesktopWindows {
public:
    static constexpr const char* kObjectPath = "/org/kestrova/KWinWindows";
    static constexpr const char* kInterface = "org.kestrova.KWinWindows";

    // None without a session bus. The scripts are written to `scriptFolder` (by
    // default a private folder under $XDG_RUNTIME_DIR) for KWin to read.
    static std::unique_ptr<KWinWindows> connect(std::optional<std::filesystem::path> scriptFolder = {});
    ~KWinWindows() override;
    KWinWindows(const KWinWindows&) = delete;
    KWinWindows& operator=(const KWinWindows&) = delete;

    int eventDescriptor() const override;
    bool takeFocusChange() override;
    std::optional<Focus> focus() override;
    std::set<ProcessId> windowOwners() override;
    bool requestClose(ProcessId pid) override;
    std::set<ProcessId> desktopProcesses() override;
    std::optional<std::string> unavailableReason() override;

    // The bus name the script calls back on.
    const std::string& busName() const { return bus_->uniqueName(); }

    // A script's text with its markers replaced; none when a value is not safe to
    // place in it.
    static std::optional<std::string> windowsScript(const std::string& service);
    static std::optional<std::string> closeScript(ProcessId pid, const std::string& plugin);

private:
    KWinWindows(std::unique_ptr<SessionBus> bus, std::filesystem::path folder);
    void pump();
    void handle(DBusMessage* message);
    void ownerChanged(const std::string& owner);
    bool load(const std::string& plugin, const std::string& text);

    std::unique_ptr<SessionBus> bus_;
    std::filesystem::path folder_;
    std::string plugin_;
    std::set<std::string> closers_;  // close scripts written, removed with us
    std::string kwin_;  // KWin's unique name; "" while it is not running
    bool kwinKnown_ = false;
    bool loaded_ = false;
    bool failed_ = false;
    std::uint32_t ownerCall_ = 0;
    std::uint32_t loadCall_ = 0;
    std::optional<Focus> focus_;
    std::set<ProcessId> windows_;
    bool changed_ = false;
};

}  // namespace kestrova

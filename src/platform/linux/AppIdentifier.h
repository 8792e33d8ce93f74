#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/DesktopEntry.h"
#include "platform/linux/ProcFs.h"

namespace kestrova {

// Where a process's application identity was read from, most trusted first.
enum class IdentitySource { scope, launchedDesktopFile, flatpak, snap, executable };

struct AppIdentity {
    std::string id;  // a desktop-file id
    IdentitySource source = IdentitySource::executable;

    friend bool operator==(const AppIdentity&, const AppIdentity&) = default;
};

// Maps a running process to the desktop entry of its application: its systemd
// scope, the desktop file it was launched from, its Flatpak or Snap sandbox, and
// last its executable against the entries' TryExec, Exec and StartupWMClass.
class AppIdentifier {
public:
    AppIdentifier(std::vector<DesktopEntry> entries, std::vector<std::filesystem::path> folders);
    // The user's entries, from applicationFolders().
    static AppIdentifier fromSystem();

    std::optional<AppIdentity> identify(const ProcFs& proc, ProcessId pid) const;
    const DesktopEntry* entry(std::string_view id) const;
    // The application whose StartupWMClass or id matches a window's WM_CLASS.
    std::optional<std::string> idForWindowClass(std::string_view windowClass) const;

    // "app-gnome-org.gnome.Calculator-4242.scope", "app-flatpak-<id>-1.scope",
    // "app-<id>@1.service", "snap.<snap>.<app>-<uuid>.scope" in a cgroup listing.
    static std::optional<AppIdentity> fromCgroup(std::string_view cgroup);
    // The desktop-file id of a launched file's path, relative to the folder holding it.
    static std::string fromLaunchedFile(const std::filesystem::path& file,
                                        const std::vector<std::filesystem::path>& folders);

private:
    std::optional<std::string> fromLaunchEnvironment(const ProcFs& proc, ProcessId pid,
                                                     const std::string& executable) const;
    std::optional<std::string> fromExecutable(const std::string& executable) const;
    void index(const DesktopEntry& entry);
    void offer(std::map<std::string, std::string>& map, const std::string& key,
               const DesktopEntry& entry);

    std::map<std::string, DesktopEntry, std::less<>> entries_;
    std::vector<std::filesystem::path> folders_;
    std::map<std::string, std::string> byPath_;       // canonical program path → id
    std::map<std::string, std::string> byName_;       // program file name → id
    std::map<std::string, std::string> byWindowClass_;  // lower-cased StartupWMClass → id
};

}  // namespace kestrova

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
enum class IdentitySource { scope, launchedDesktopFile, flatpak, snap, executable, content };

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
    // The files an entry's TryExec and Exec run (links resolved too); wrappers
    // such as shells and interpreters are left out.
    std::vector<std::string> programs(std::string_view id) const;
    // Whether the entry runs this executable: one of its programs, wrappers included,
    // or a file of the same name (a launcher script that execs the real program).
    bool agrees(std::string_view id, const std::string& executable) const;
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
    bool runsScript(std::string_view id, const std::string& executable,
                    const std::vector<std::string>& arguments) const;
    void index(const DesktopEntry& entry);
    void offer(std::map<std::string, std::string>& map, const std::string& key,
               const DesktopEntry& entry);

    std::map<std::string, DesktopEntry, std::less<>> entries_;
    std::vector<std::filesystem::path> folders_;
    std::map<std::string, std::string> byPath_;       // canonical program path → id
    std::map<std::string, std::string> byName_;       // program file name → id
    std::map<std::string, std::string> byWindowClass_;  // lower-cased StartupWMClass → id
    struct Runs {
        std::vector<std::string> paths;  // wrappers included
        std::vector<std::string> names;
        std::vector<std::string> programs;  // wrappers left out
        // A script the entry runs directly: its processes run the interpreter its
        // first line names, with the script among their arguments.
        std::vector<std::string> scripts;
        std::vector<std::string> interpreters;
    };
    std::map<std::string, Runs, std::less<>> runs_;  // id → what its entry runs
};

}  // namespace kestrova

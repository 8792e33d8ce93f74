#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/linux/DesktopEntry.h"
#include "platform/linux/ProcFs.h"
#include "platform/linux/SandboxInstalls.h"

namespace kestrova {

// Where a process's application identity was read from, most trusted first.
enum class IdentitySource { scope, launchedDesktopFile, flatpak, snap, executable, content };

struct AppIdentity {
    std::string id;  // a desktop-file id
    IdentitySource source = IdentitySource::executable;
    // A sandbox whose executable is a root-owned file of the application as installed.
    bool sealed = false;

    friend bool operator==(const AppIdentity&, const AppIdentity&) = default;
};

// Maps a running process to the desktop entry of its application: its systemd
// scope, the desktop file it was launched from, its Flatpak or Snap sandbox, and
// last its executable against the entries' TryExec, Exec and StartupWMClass. A
// sandbox counts only when the process runs the installed application's files; a
// scope or launched file naming one of the user's own entries yields to the system
// entry that runs the same executable.
class AppIdentifier {
public:
    AppIdentifier(std::vector<DesktopEntry> entries, std::vector<std::filesystem::path> folders,
                  SandboxInstalls sandboxes = SandboxInstalls::fromSystem());
    // The user's entries, from applicationFolders(); `leftOut`, where given, names the
    // folders whose read never came back.
    static AppIdentifier fromSystem(std::vector<std::filesystem::path>* leftOut = nullptr);

    std::optional<AppIdentity> identify(const ProcFs& proc, ProcessId pid) const;
    // identify() from the process's own /proc entries alone, which no mount can hold: none,
    // and `unfinished` set, where a step would open another file (a sandbox's installed
    // files, a script among its arguments, the .flatpak-info under a root not ours), which
    // only identify() may then tell.
    std::optional<AppIdentity> identifyFromProc(const ProcFs& proc, ProcessId pid, bool& unfinished) const;
    const DesktopEntry* entry(std::string_view id) const;
    // The files an entry's TryExec and Exec run (links resolved too); wrappers
    // such as shells and interpreters are left out.
    std::vector<std::string> programs(std::string_view id) const;
    // Whether the entry runs this executable: one of its programs, wrappers included,
    // or a file of the same name (a launcher script that execs the real program).
    bool agrees(std::string_view id, const std::string& executable) const;
    // Why nothing tells this entry's processes from other programs': it starts only
    // through a program many share (a shell, an interpreter, a script's) and names no
    // window class, so neither content nor name ties a process to it; none when its
    // own program, its sandbox or a declared window class does.
    static std::optional<std::string> unseenReason(const DesktopEntry& entry);
    // The application whose StartupWMClass or id matches a window's WM_CLASS.
    std::optional<std::string> idForWindowClass(std::string_view windowClass) const;

    // "app-gnome-org.gnome.Calculator-4242.scope", "app-flatpak-<id>-1.scope",
    // "app-<id>@1.service", "snap.<snap>.<app>-<uuid>.scope" in a cgroup listing.
    static std::optional<AppIdentity> fromCgroup(std::string_view cgroup);
    // The desktop-file id of a launched file's path, relative to the folder holding it.
    static std::string fromLaunchedFile(const std::filesystem::path& file,
                                        const std::vector<std::filesystem::path>& folders);

private:
    // Where `unfinished` is given, no file but the process's /proc entries is opened: it is
    // set instead where one would be.
    std::optional<AppIdentity> identified(const ProcFs& proc, ProcessId pid, bool* unfinished) const;
    std::optional<std::string> fromLaunchEnvironment(const ProcFs& proc, ProcessId pid,
                                                     const std::string& executable, bool* unfinished) const;
    std::optional<std::string> fromExecutable(const std::string& executable) const;
    bool runsScript(std::string_view id, const std::string& executable,
                    const std::vector<std::string>& arguments, bool* unfinished) const;
    // A sandbox's identity when the process runs that application's files.
    std::optional<AppIdentity> checked(const ProcFs& proc, ProcessId pid, AppIdentity identity) const;
    // The system entry running this executable, where `identity` names none.
    AppIdentity settled(AppIdentity identity, const std::string& executable) const;
    // What a command names on disk: its paths, and the scripts among them with their
    // interpreter's paths.
    struct Lookup {
        std::vector<std::string> paths;
        std::vector<std::pair<std::string, std::vector<std::string>>> scripts;
    };
    using Lookups = std::map<std::string, Lookup, std::less<>>;
    static Lookup lookUp(const std::string& command);
    static Lookups lookUpAll(const std::set<std::string>& commands);
    void index(const DesktopEntry& entry, const Lookups& lookups);
    void indexCommand(const std::string& command, const DesktopEntry& entry, bool system, const Lookups& lookups);

    // Of several entries claiming one key, the one a user thinks of as the
    // application; a system entry's claim before any of the user's.
    struct Claim {
        std::string id;
        std::tuple<bool, bool, bool, std::string> rank;  // lower is better
    };
    void offer(std::map<std::string, Claim>& map, const std::string& key, const DesktopEntry& entry,
               bool system);
    static std::optional<std::string> claimed(const std::map<std::string, Claim>& map, const std::string& key);

    std::map<std::string, DesktopEntry, std::less<>> entries_;
    std::vector<std::filesystem::path> folders_;
    SandboxInstalls sandboxes_;
    std::map<std::string, Claim> byPath_;         // canonical program path → id
    std::map<std::string, Claim> byName_;         // program file name → id
    std::map<std::string, Claim> byWindowClass_;  // lower-cased StartupWMClass → id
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
    // Every path, file name and interpreter any entry runs: a launch variable names an
    // entry only for a process running one of them.
    std::set<std::string, std::less<>> launchable_;
};

}  // namespace kestrova

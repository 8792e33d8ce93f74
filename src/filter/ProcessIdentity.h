#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "filter/Packet.h"

namespace kestrova {

// Finds the application behind a local socket: the socket's inode (from the kernel's socket
// diagnostics, or /proc/net), the process holding it, and that process's desktop-entry id.
// Best effort: "" when anything is unknown. Slow with many open files: keep it off the
// packet thread.
class ProcessIdentity {
public:
    // Open descriptors looked at per question at most: a user with thousands of open files
    // in many processes must not make a question take seconds.
    static constexpr std::size_t defaultScanLimit = 50000;

    // `proc` is the proc file system's root; tests point it at a fixture.
    explicit ProcessIdentity(std::filesystem::path proc = "/proc",
                             std::vector<std::filesystem::path> desktopFolders = defaultFolders(),
                             std::size_t scanLimit = defaultScanLimit);

    // The desktop-entry id of the process of `uid` that owns the flow's socket.
    std::string application(const FlowKey& key, std::optional<uid_t> uid);

    std::optional<std::uint64_t> socketInode(const FlowKey& key) const;
    std::optional<pid_t> processOfSocket(std::uint64_t inode, std::optional<uid_t> uid) const;
    std::string applicationOf(pid_t pid);

    static std::vector<std::filesystem::path> defaultFolders();

private:
    std::optional<std::string> fromExecutable(pid_t pid);
    void refreshDesktopIndex();

    std::filesystem::path proc_;
    std::vector<std::filesystem::path> desktopFolders_;
    std::size_t scanLimit_;
    // executable name -> desktop-entry id
    std::unordered_map<std::string, std::string> desktopIndex_;
    std::chrono::steady_clock::time_point indexedAt_{};
    bool indexed_ = false;
};

// The inode and owner of the local socket of a flow, asked of the kernel (sock_diag).
struct SocketOwner {
    std::uint64_t inode = 0;
    uid_t uid = 0;
};
std::optional<SocketOwner> askSocketOwner(const FlowKey& key);

// The readers, free of the file system.
namespace ProcessFacts {

// One /proc/net/{tcp,udp}{,6} line's inode when its local and remote ends are the flow's.
std::optional<std::uint64_t> inodeInTable(std::string_view table, const FlowKey& key);
// "app[-<launcher>]-<id>-<random>.scope", "app[-<launcher>]-<id>[@<random>].service" or
// "snap.<name>.<app>-<random>.scope" in a /proc/PID/cgroup text.
std::optional<std::string> fromCgroup(std::string_view cgroup);
// GIO_LAUNCHED_DESKTOP_FILE in a NUL-separated /proc/PID/environ text.
std::optional<std::string> fromEnvironment(std::string_view environment);
// name= of the [Application] group of a .flatpak-info file.
std::optional<std::string> fromFlatpakInfo(std::string_view info);
// The executable names a desktop entry launches: TryExec's, Exec's program and StartupWMClass.
std::vector<std::string> executablesOfDesktopEntry(std::string_view entry);

}  // namespace ProcessFacts

}  // namespace kestrova

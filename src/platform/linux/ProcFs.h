#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/Workspace.h"

namespace kestrova {

// The fields of /proc/PID/stat a workspace needs.
struct ProcessStat {
    ProcessId pid = 0;
    std::string comm;
    ProcessId parent = 0;
    ProcessId session = 0;
    // Clock ticks after boot (CLOCK_BOOTTIME) when the process started; with the
    // pid it names one process for good, since a reused pid starts later.
    std::uint64_t startTicks = 0;

    // None for text that is not a stat line.
    static std::optional<ProcessStat> parse(std::string_view line);
};

// One file mapped into a process's memory, from /proc/PID/maps.
struct Mapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;  // in the file
    bool executable = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;  // " (deleted)" dropped
    bool deleted = false;

    // None for a line that maps no file.
    static std::optional<Mapping> parse(std::string_view line);
};

// A file as the kernel knows it, whatever path names it.
struct FileNode {
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const FileNode&, const FileNode&) = default;
};

// Reads processes under a /proc root (a folder of the same shape in tests).
class ProcFs {
public:
    explicit ProcFs(std::filesystem::path root = "/proc");

    std::vector<ProcessId> pids() const;
    // The pid handed out last in this pid namespace (from loadavg): while it stays
    // the same, no process started. None where the root does not say, or where it
    // lists another pid namespace than ours (a container's view of the host), whose
    // starts loadavg does not count.
    std::optional<ProcessId> lastPid() const;
    // Whether <root>/<pid> is there: one lookup, where stat() reads and parses.
    bool exists(ProcessId pid) const;
    std::optional<ProcessStat> stat(ProcessId pid) const;
    // The owner of <root>/<pid>: the effective uid, or root's for a process that is not
    // dumpable. One lookup, nothing opened; none when the process is gone.
    std::optional<uid_t> owner(ProcessId pid) const;
    // Real and effective uid; none when the process is gone.
    std::optional<std::pair<uid_t, uid_t>> uids(ProcessId pid) const;
    std::string cgroup(ProcessId pid) const;
    std::optional<std::string> environment(ProcessId pid, std::string_view name) const;
    // The executable's path ("" when it cannot be read; " (deleted)" dropped).
    std::string executable(ProcessId pid) const;
    // The file behind the executable link, as the kernel holds it: another file exec'd at
    // the same path leaves the link's text as it was. Never asks the file's own file system,
    // which may be a mount that stopped answering. None when it cannot be read.
    std::optional<FileNode> executableFile(ProcessId pid) const;
    // Its comm, as its stat names it; "" when it cannot be read.
    std::string comm(ProcessId pid) const;
    // Whether the executable is there but we may not look at it: a process that is not
    // dumpable (a setgid program, an unreadable file, or one that said so itself).
    bool executableHidden(ProcessId pid) const;
    // The working folder's path; "" when it cannot be read.
    std::string workingFolder(ProcessId pid) const;
    // "<root>/<pid>/cwd": opens the working folder as the process sees it.
    std::string workingFolderLink(ProcessId pid) const { return file(pid, "cwd"); }
    // "<root>/<pid>/exe": opens the executable itself, even one moved or deleted since.
    std::string executableLink(ProcessId pid) const { return file(pid, "exe"); }
    std::vector<std::string> commandLine(ProcessId pid) const;
    // The files mapped into its memory, as many as the first `maxMapsBytes` of its maps
    // list; empty when they cannot be read.
    std::vector<Mapping> mappings(ProcessId pid) const;
    // What a maps file can legitimately be: the kernel's default most mappings
    // (vm.max_map_count, 65,530) at an ordinary line's length of about sixty bytes.
    static constexpr std::size_t maxMapsBytes = std::size_t(4) << 20;
    // "<root>/<pid>/map_files/<start>-<end>": opens a mapped file even after it was
    // deleted, where we may (root, or the checkpoint capability).
    std::string mappedFile(ProcessId pid, const Mapping& mapping) const;
    // "<root>/<pid>/ns/mnt": its mount namespace, as a link whose text names it.
    std::string mountNamespace(ProcessId pid) const { return file(pid, "ns/mnt"); }
    // "<root>/<pid>/mem": the process's memory, read at its addresses.
    std::string memory(ProcessId pid) const { return file(pid, "mem"); }
    // "<root>/<pid>/fd/<n>": what one of its descriptors names.
    std::string descriptor(ProcessId pid, int number) const { return file(pid, "fd/" + std::to_string(number)); }
    // Whether the process sees our mounts from our root, so that its files are ours: told
    // from its links' text alone, which no mount can hold.
    bool sharesOurRoot(ProcessId pid) const;
    // The Flatpak application id from the sandbox's /.flatpak-info.
    std::optional<std::string> flatpakId(ProcessId pid) const;

    static double ticksPerSecond();

private:
    // "<root>/<pid>/<name>", built without a path object: stat is read for every process.
    std::string file(ProcessId pid, std::string_view name) const;
    std::filesystem::path root_;
    std::string prefix_;
    bool ownPidNamespace_ = true;
};

}  // namespace kestrova

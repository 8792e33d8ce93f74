#include "platform/linux/ProcFs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/linux/RegularFile.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

// Plain system calls: the workspace reads every process's stat once a second, and a
// stream costs several times the read itself. At most `atMost` bytes: the process whose
// file it is decides how long it is.
std::string readAll(const std::string& file, std::size_t atMost) {
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    while (text.size() < atMost) {
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, atMost - text.size()));
        if (got > 0) {
            text.append(buffer, std::size_t(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    return text;
}

// What each file can legitimately be. A status is a few dozen short lines; a cgroup
// path is at most a few hundred bytes per hierarchy; the environment and the arguments
// the kernel lets a program start with run to a quarter of its stack limit, but the
// variables and the first argument read here lie near their start in any real one.
constexpr std::size_t kStatusBytes = 16 * 1024;
constexpr std::size_t kCgroupBytes = 64 * 1024;
constexpr std::size_t kEnvironmentBytes = 256 * 1024;
constexpr std::size_t kCommandLineBytes = 256 * 1024;

template <typename T>
std::optional<T> number(std::string_view text) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads a small file into `buffer` with one read; the view is empty when it cannot.
std::string_view readSmall(const std::string& file, char* buffer, std::size_t size) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    ssize_t got = 0;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    return got > 0 ? std::string_view(buffer, std::size_t(got)) : std::string_view{};
}

// The next space-separated field of `text`, consumed.
std::string_view nextField(std::string_view& text, std::string_view separators = " ") {
    const auto start = text.find_first_not_of(separators);
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    const auto end = text.find_first_of(separators);
    const auto field = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end);
    return field;
}

}  // namespace

std::optional<ProcessStat> ProcessStat::parse(std::string_view line) {
    // "pid (comm) state ppid pgrp session … starttime(22) …"; comm may hold spaces and ')'.
    const auto open = line.find(" (");
    const auto close = line.rfind(") ");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    // Field 3 (state) comes first after the comm; only fields 4, 6 and 22 are kept.
    std::string_view rest = line.substr(close + 2);
    std::string_view wanted[20];
    for (auto& field : wanted) {
        field = nextField(rest);
        if (field.empty())
            return std::nullopt;
    }
    auto pid = number<ProcessId>(line.substr(0, open));
    auto parent = number<ProcessId>(wanted[1]);
    auto session = number<ProcessId>(wanted[3]);
    auto start = number<std::uint64_t>(wanted[19]);
    if (!pid || !parent || !session || !start)
        return std::nullopt;
    return ProcessStat{*pid, std::string(line.substr(open + 2, close - open - 2)), *parent, *session,
                       *start};
}

std::optional<Mapping> Mapping::parse(std::string_view line) {
    // "start-end perms offset major:minor inode   path"; the path may hold spaces.
    std::string_view rest = line;
    const auto range = nextField(rest);
    const auto perms = nextField(rest);
    const auto offset = nextField(rest);
    const auto device = nextField(rest);
    const auto inode = nextField(rest);
    const auto dash = range.find('-');
    const auto colon = device.find(':');
    const auto path = rest.substr(std::min(rest.size(), rest.find_first_not_of(' ')));
    if (dash == std::string_view::npos || colon == std::string_view::npos || perms.size() < 3 || !path.starts_with('/'))
        return std::nullopt;
    const auto hex = [](std::string_view text) -> std::optional<std::uint64_t> {
        std::uint64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
        if (text.empty() || error != std::errc{} || end != text.data() + text.size())
            return std::nullopt;
        return value;
    };
    const auto start = hex(range.substr(0, dash));
    const auto end = hex(range.substr(dash + 1));
    const auto at = hex(offset);
    const auto major = hex(device.substr(0, colon));
    const auto minor = hex(device.substr(colon + 1));
    const auto node = number<std::uint64_t>(inode);
    if (!start || !end || !at || !major || !minor || !node || *node == 0)
        return std::nullopt;
    Mapping mapping{*start, *end, *at, perms[2] == 'x', ::makedev(unsigned(*major), unsigned(*minor)),
                    ino_t(*node), std::string(path), false};
    constexpr std::string_view deleted = " (deleted)";
    if (mapping.path.ends_with(deleted)) {
        mapping.path.resize(mapping.path.size() - deleted.size());
        mapping.deleted = true;
    }
    return mapping;
}

ProcFs::ProcFs(fs::path root) : root_(std::move(root)), prefix_(root_.string() + "/") {
    // "self" names us by our pid in the namespace the root lists.
    std::error_code error;
    const auto self = fs::read_symlink(root_ / "self", error);
    if (!error)
        ownPidNamespace_ = self.filename().string() == std::to_string(::getpid());
}

std::string ProcFs::file(ProcessId pid, std::string_view name) const {
    std::string text = prefix_;
    text += std::to_string(pid);
    text += '/';
    text += name;
    return text;
}

std::vector<ProcessId> ProcFs::pids() const {
    // readdir() itself: a directory_iterator builds a path for every entry.
    std::vector<ProcessId> found;
    DIR* folder = ::opendir(root_.c_str());
    if (!folder)
        return found;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name[0] < '1' || name[0] > '9')
            continue;
        if (auto pid = number<ProcessId>(name); pid && *pid > 0)
            found.push_back(*pid);
    }
    ::closedir(folder);
    return found;
}

std::optional<ProcessId> ProcFs::lastPid() const {
    if (!ownPidNamespace_)
        return std::nullopt;
    // "0.20 0.18 0.12 1/80 11206": the fifth field.
    char buffer[128];
    std::string_view rest = readSmall(prefix_ + "loadavg", buffer, sizeof buffer);
    std::string_view field;
    for (int n = 0; n < 5; ++n)
        field = nextField(rest, " \n");
    return field.empty() ? std::nullopt : number<ProcessId>(field);
}

bool ProcFs::exists(ProcessId pid) const {
    std::string folder = prefix_;
    folder += std::to_string(pid);
    return ::access(folder.c_str(), F_OK) == 0;
}

std::optional<uid_t> ProcFs::owner(ProcessId pid) const {
    std::string folder = prefix_;
    folder += std::to_string(pid);
    struct ::stat entry {};
    if (::stat(folder.c_str(), &entry) != 0)
        return std::nullopt;
    return entry.st_uid;
}

std::optional<ProcessStat> ProcFs::stat(ProcessId pid) const {
    char buffer[2048];  // a stat line is a few hundred bytes
    return ProcessStat::parse(readSmall(file(pid, "stat"), buffer, sizeof buffer));
}

std::string ProcFs::comm(ProcessId pid) const {
    char buffer[64];  // at most 15 bytes and a newline
    auto text = readSmall(file(pid, "comm"), buffer, sizeof buffer);
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    return std::string(text);
}

std::optional<std::pair<uid_t, uid_t>> ProcFs::uids(ProcessId pid) const {
    const auto text = readAll(file(pid, "status"), kStatusBytes);
    const auto at = text.find("\nUid:");
    if (at == std::string::npos)
        return std::nullopt;
    std::string_view rest = std::string_view(text).substr(at + 5);
    rest = rest.substr(0, rest.find('\n'));
    auto real = number<uid_t>(nextField(rest, " \t"));
    auto effective = number<uid_t>(nextField(rest, " \t"));
    if (!real || !effective)
        return std::nullopt;
    return std::pair{*real, *effective};
}

std::string ProcFs::cgroup(ProcessId pid) const {
    return readAll(file(pid, "cgroup"), kCgroupBytes);
}

std::optional<std::string> ProcFs::environment(ProcessId pid, std::string_view name) const {
    const auto all = readAll(file(pid, "environ"), kEnvironmentBytes);
    std::string_view rest = all;
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        const auto item = rest.substr(0, end);
        if (item.size() > name.size() && item.starts_with(name) && item[name.size()] == '=')
            return std::string(item.substr(name.size() + 1));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return std::nullopt;
}

std::string ProcFs::executable(ProcessId pid) const {
    std::error_code error;
    auto target = fs::read_symlink(file(pid, "exe"), error).string();
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted))
        target.resize(target.size() - deleted.size());
    return target;
}

std::optional<FileNode> ProcFs::executableFile(ProcessId pid) const {
    // The device comes with every answer; the inode is the kernel's own, and without a sync
    // FUSE and NFS answer from what they hold rather than asking their server.
    struct ::statx info {};
    if (::statx(AT_FDCWD, file(pid, "exe").c_str(), AT_STATX_DONT_SYNC, STATX_INO, &info) != 0 ||
        !(info.stx_mask & STATX_INO))
        return std::nullopt;
    return FileNode{::makedev(info.stx_dev_major, info.stx_dev_minor), ino_t(info.stx_ino)};
}

bool ProcFs::executableHidden(ProcessId pid) const {
    char target[8];
    if (::readlink(file(pid, "exe").c_str(), target, sizeof target) >= 0)
        return false;
    return errno == EACCES || errno == EPERM;
}

std::string ProcFs::workingFolder(ProcessId pid) const {
    std::error_code error;
    return fs::read_symlink(file(pid, "cwd"), error).string();
}

std::vector<std::string> ProcFs::commandLine(ProcessId pid) const {
    const auto all = readAll(file(pid, "cmdline"), kCommandLineBytes);
    std::vector<std::string> arguments;
    std::string_view rest = all;
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        arguments.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return arguments;
}

std::vector<Mapping> ProcFs::mappings(ProcessId pid) const {
    const auto all = readAll(file(pid, "maps"), maxMapsBytes);
    std::vector<Mapping> found;
    std::string_view rest = all;
    // Cut at the bound: the line cut in two is no mapping.
    if (all.size() == maxMapsBytes)
        rest = rest.substr(0, rest.rfind('\n') + 1);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        if (auto mapping = Mapping::parse(rest.substr(0, end)))
            found.push_back(std::move(*mapping));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return found;
}

std::string ProcFs::mappedFile(ProcessId pid, const Mapping& mapping) const {
    char range[40];
    std::snprintf(range, sizeof range, "%llx-%llx", static_cast<unsigned long long>(mapping.start),
                  static_cast<unsigned long long>(mapping.end));
    return file(pid, std::string("map_files/") + range);
}

bool ProcFs::sharesOurRoot(ProcessId pid) const {
    std::error_code error;
    if (fs::read_symlink(file(pid, "root"), error) != "/" || error)
        return false;
    const auto theirs = fs::read_symlink(mountNamespace(pid), error);
    if (error)
        return false;
    const auto ours = fs::read_symlink("/proc/self/ns/mnt", error);
    return !error && theirs == ours;
}

std::optional<std::string> ProcFs::flatpakId(ProcessId pid) const {
    // The process's own root: a user's mount namespace may put a FIFO there.
    std::istringstream in(readRegularFile(file(pid, "root/.flatpak-info"), 64 * 1024).value_or(std::string()));
    std::string line;
    bool inApplication = false;
    while (std::getline(in, line)) {
        if (line.starts_with('[')) {
            inApplication = line.starts_with("[Application]");
        } else if (inApplication && line.starts_with("name=") && line.size() > 5) {
            return line.substr(5);
        }
    }
    return std::nullopt;
}

double ProcFs::ticksPerSecond() {
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<double>(ticks) : 100.0;
}

}  // namespace kestrova

#include "platform/linux/ProcFs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kestrova {
namespace fs = std::filesystem;

namespace {

// Plain system calls: the workspace reads every process's stat once a second, and a
// stream costs several times the read itself.
std::string readAll(const fs::path& file) {
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, std::size_t(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    return text;
}

template <typename T>
std::optional<T> number(std::string_view text) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> fields(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        text.remove_prefix(start);
        const auto end = text.find(' ');
        out.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end);
    }
    return out;
}

}  // namespace

std::optional<ProcessStat> ProcessStat::parse(std::string_view line) {
    // "pid (comm) state ppid pgrp session … starttime(22) …"; comm may hold spaces and ')'.
    const auto open = line.find(" (");
    const auto close = line.rfind(") ");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    const auto rest = fields(line.substr(close + 2));
    // rest[0] is field 3 (state), so field n is rest[n - 3].
    if (rest.size() < 20)
        return std::nullopt;
    auto pid = number<ProcessId>(line.substr(0, open));
    auto parent = number<ProcessId>(rest[1]);
    auto session = number<ProcessId>(rest[3]);
    auto start = number<std::uint64_t>(rest[19]);
    if (!pid || !parent || !session || !start)
        return std::nullopt;
    return ProcessStat{*pid, std::string(line.substr(open + 2, close - open - 2)), *parent, *session,
                       *start};
}

ProcFs::ProcFs(fs::path root) : root_(std::move(root)) {}

fs::path ProcFs::path(ProcessId pid, std::string_view name) const {
    return root_ / std::to_string(pid) / name;
}

std::vector<ProcessId> ProcFs::pids() const {
    std::vector<ProcessId> found;
    std::error_code error;
    for (fs::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
        if (auto pid = number<ProcessId>(it->path().filename().native()); pid && *pid > 0)
            found.push_back(*pid);
    }
    return found;
}

std::optional<ProcessStat> ProcFs::stat(ProcessId pid) const {
    auto line = readAll(path(pid, "stat"));
    return ProcessStat::parse(line);
}

std::optional<std::pair<uid_t, uid_t>> ProcFs::uids(ProcessId pid) const {
    std::ifstream in(path(pid, "status"));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("Uid:"))
            continue;
        std::istringstream values(line.substr(4));
        uid_t real = 0;
        uid_t effective = 0;
        if (values >> real >> effective)
            return std::pair{real, effective};
        return std::nullopt;
    }
    return std::nullopt;
}

std::string ProcFs::cgroup(ProcessId pid) const {
    return readAll(path(pid, "cgroup"));
}

std::optional<std::string> ProcFs::environment(ProcessId pid, std::string_view name) const {
    const auto all = readAll(path(pid, "environ"));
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
    auto target = fs::read_symlink(path(pid, "exe"), error).string();
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted))
        target.resize(target.size() - deleted.size());
    return target;
}

std::vector<std::string> ProcFs::commandLine(ProcessId pid) const {
    const auto all = readAll(path(pid, "cmdline"));
    std::vector<std::string> arguments;
    std::string_view rest = all;
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        arguments.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return arguments;
}

std::optional<std::string> ProcFs::flatpakId(ProcessId pid) const {
    std::ifstream in(path(pid, "root") / ".flatpak-info");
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

/*
 * Finds the systemd service or scope a process runs in from the text of its cgroup file in /proc.
 * An empty result covers a file that could not be read as well as one naming no unit.
 */
#include "platform/linux/ServiceUnit.h"

#include "platform/linux/RegularFile.h"

namespace kestrova {

std::string unitOfCgroup(std::string_view cgroup) {
    while (!cgroup.empty()) {
        const auto end = cgroup.find('\n');
        const auto line = cgroup.substr(0, end);
        cgroup = end == std::string_view::npos ? std::string_view{} : cgroup.substr(end + 1);
        // The unified hierarchy's line, or systemd's own where it keeps the legacy ones.
        std::string_view path;
        if (line.starts_with("0::"))
            path = line.substr(3);
        else if (const auto at = line.find(":name=systemd:"); at != std::string_view::npos)
            path = line.substr(at + 14);
        else
            continue;
        // "/system.slice/cron.service" gives "cron.service". Without a slash, npos + 1 wraps to 0
        // and the whole path is taken.
        const auto unit = path.substr(path.rfind('/') + 1);
        if (unit.ends_with(".service") || unit.ends_with(".scope"))
            return std::string(unit);
    }
    return {};
}

std::string unitOfProcess(pid_t process) {
    if (process <= 0)
        return {};
    const auto cgroup = readRegularFile("/proc/" + std::to_string(process) + "/cgroup", 64 * 1024);
    return cgroup ? unitOfCgroup(*cgroup) : std::string();
}

}  // namespace kestrova

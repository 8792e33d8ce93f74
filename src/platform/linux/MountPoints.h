#pragma once

#include <string>
#include <vector>

namespace kestrova {

// Our mount table, read again only when the kernel says it changed (a poll on the table
// wakes with POLLPRI): the mount a path lies on, told without touching the path itself.
// Not for several threads at once.
class MountPoints {
public:
    explicit MountPoints(std::string table = "/proc/self/mountinfo");
    ~MountPoints();
    MountPoints(const MountPoints&) = delete;
    MountPoints& operator=(const MountPoints&) = delete;

    // The innermost mount point holding `path` by its components as written (a link on
    // the way may lead elsewhere); "/" when none does or the path is relative.
    std::string of(const std::string& path);

private:
    void refresh();

    int fd_ = -1;
    std::vector<std::string> points_;  // longest first
};

}  // namespace kestrova

/*
 * Finds the mount a path lies on from the text of a mount table, without a system call on the
 * path. The table's descriptor stays open for the object's life, because poll reports a change on
 * it. of() polls first, has refresh() reread the table if needed, then takes the first entry of
 * points_ that holds the path.
 */
#include "platform/linux/MountPoints.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace kestrova {

namespace {

// The table writes a space, tab, newline or backslash in a path as three octal digits.
std::string unescaped(const std::string& field) {
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + long(i) + 1, field.begin() + long(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            // For example \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space.
            path +=
                char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

bool holds(const std::string& point, const std::string& path) {
    // The slash test keeps /mnt/ab off the mount /mnt/a. The index is in range, since a path that
    // starts with the point and differs from it is longer.
    return point == "/" || path == point || (path.starts_with(point) && path[point.size()] == '/');
}

}  // namespace

MountPoints::MountPoints(std::string table) : fd_(::open(table.c_str(), O_RDONLY | O_CLOEXEC)) {
    refresh();
}

MountPoints::~MountPoints() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string MountPoints::of(const std::string& path) {
    pollfd changed{fd_, POLLPRI, 0};
    if (fd_ >= 0 && ::poll(&changed, 1, 0) == 1 && (changed.revents & (POLLPRI | POLLERR)))
        refresh();
    if (!path.starts_with('/'))
        return "/";
    const auto normal = std::filesystem::path(path).lexically_normal().string();
    for (const auto& point : points_) {
        if (holds(point, normal))
            return point;
    }
    return "/";
}

void MountPoints::refresh() {
    points_.clear();
    // An earlier read left the offset at the end, so it goes back to the start.
    if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        return;
    std::string text;
    char buffer[8192];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (fields >> id >> parent >> device >> root >> point)
            points_.push_back(unescaped(point));
    }
    // of() returns its first match, so /home/user has to come before /home.
    std::ranges::sort(points_, [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

}  // namespace kestrova

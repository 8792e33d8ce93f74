/*
 * Gives the mount lookup a hand-written mountinfo table, so the results do not depend on the
 * mounts of the machine running the test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TestSupport.h"
#include "platform/linux/MountPoints.h"

namespace kestrova {
namespace {

// A path lies on the innermost mount point holding it by whole components, as the table
// writes it (spaces and backslashes escaped).
TEST(MountPoints, APathLiesOnTheInnermostMountHoldingIt) {
    test::TemporaryFolder folder;
    const auto table = folder.path() / "mountinfo";
    // The temporary stream closes at the end of this statement, so the table is fully written
    // before it is looked up. In it, 040 and 134 are octal for space and backslash.
    std::ofstream(table) << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                            "23 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                            "24 23 0:50 / /home/u/share rw - fuse x rw\n"
                            "25 22 0:51 / /mnt/my\\040disk rw - fuse x rw\n"
                            "26 22 0:52 / /mnt/a\\134b rw - fuse x rw\n";
    MountPoints points(table.string());
    // The path /home/u/shared only shares leading letters with /home/u/share, so it falls to
    // /home. Dots and doubled slashes are resolved before matching.
    const struct {
        const char* path;
        const char* mount;
    } cases[] = {
        {"/home/u/share/tool", "/home/u/share"},
        {"/home/u/share", "/home/u/share"},
        {"/home/u/shared/tool", "/home"},
        {"/home/u/share/../tool", "/home"},
        {"/home//u/share/./x", "/home/u/share"},
        {"/mnt/my disk/x", "/mnt/my disk"},
        {"/mnt/a\\b/x", "/mnt/a\\b"},
        {"/usr/bin/python3", "/"},
        {"tool", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(points.of(c.path), c.mount) << c.path;
}

}  // namespace
}  // namespace kestrova

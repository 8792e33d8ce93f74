#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "StalledMount.h"
#include "TestSupport.h"
#include "platform/linux/ApplicationFolderWatch.h"

namespace kestrova {
namespace {
namespace applicationfolderwatchtest {

namespace fs = std::filesystem;

void write(const fs::path& file) {
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n";
}

// One folder of entries with a subfolder, and two not made yet under one folder that is.
TEST(ApplicationFolderWatch, CountsChangesToEntriesNotToTheirNeighbours) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& present, const fs::path& missing)> change;
        bool counts;
    };
    const std::vector<Case> cases = {
        {"an entry written",
         [](const fs::path& present, const fs::path&) { write(present / "new.desktop"); }, true},
        {"an entry moved in",
         [](const fs::path& present, const fs::path& missing) {
             write(missing.parent_path() / "partial");
             fs::rename(missing.parent_path() / "partial", present / "moved.desktop");
         },
         true},
        {"an entry removed",
         [](const fs::path& present, const fs::path&) { fs::remove(present / "old.desktop"); },
         true},
        {"an entry in a subfolder",
         [](const fs::path& present, const fs::path&) { write(present / "kde4/new.desktop"); },
         true},
        {"the missing folder made",
         [](const fs::path&, const fs::path& missing) { fs::create_directory(missing); }, true},
        {"a file beside the missing folder",
         [](const fs::path&, const fs::path& missing) {
             write(missing.parent_path() / "recently-used");
         },
         false},
        {"nothing", [](const fs::path&, const fs::path&) {}, false},
    };
    for (const auto& [name, change, counts] : cases) {
        test::TemporaryFolder root;
        const fs::path present = root.path() / "system/applications";
        const fs::path missing = root.path() / "home/applications";
        fs::create_directories(present / "kde4");
        fs::create_directories(missing.parent_path());
        write(present / "old.desktop");
        ApplicationFolderWatch watch(
            {present, missing, missing.parent_path() / "flatpak/exports/applications"});
        ASSERT_GE(watch.descriptor(), 0);
        change(present, missing);
        EXPECT_EQ(watch.changed(), counts) << name;
        EXPECT_FALSE(watch.changed()) << name << ": said twice";
    }
}

// The user's folder made by a first install is watched from then on.
TEST(ApplicationFolderWatch, FollowsAFolderMadeLater) {
    test::TemporaryFolder root;
    const fs::path missing = root.path() / "share/applications";
    ApplicationFolderWatch watch({missing});
    fs::create_directories(missing);
    EXPECT_TRUE(watch.changed());
    write(missing / "tool.desktop");
    EXPECT_TRUE(watch.changed());
}

// A folder among the entries that the user puts under a mount once watched, and stops (a
// FUSE file system they serve and stop): the next change is still told at once, the walk
// that follows it waits on the mount alone, and changes go on being told meanwhile.
TEST(ApplicationFolderWatch, AFolderThatStopsAnsweringHoldsOnlyTheWalk) {
    test::TemporaryFolder root;
    const fs::path folder = root.path() / "applications";
    fs::create_directories(folder / "stalls");
    ApplicationFolderWatch watch({folder});
    ASSERT_GE(watch.descriptor(), 0);
    test::StalledMount stalled(folder / "stalls");
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    bool first = false;
    bool second = false;
    stalled.guarding(std::chrono::seconds(60), [&] {
        write(folder / "first.desktop");
        first = watch.changed();
        write(folder / "second.desktop");
        second = watch.changed();
    });
    EXPECT_TRUE(stalled.mounted()) << "the walk over the folders held its caller";
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    stalled.cut();
}

}  // namespace applicationfolderwatchtest
}  // namespace
}  // namespace kestrova

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "platform/linux/FolderCloudKeyValueStore.h"
#include "platform/linux/GnomeShellExtension.h"
#include "platform/linux/ProcFs.h"
#include "platform/linux/SandboxInstalls.h"

namespace kestrova {
namespace {
namespace userfolderstest {

namespace fs = std::filesystem;

// Puts a FIFO where the file at `path` was.
void fifoInPlaceOf(const fs::path& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// The folders the user fills (their own sandbox installation, the synced cloud folder, the
// shell's extensions): a FIFO put where Kestrova reads a file holds nothing up, and is read
// as no file at all.
TEST(UserFolders, AFifoWhereAFileIsReadHoldsNothingUp) {
    test::TemporaryFolder folder;

    const auto deployed = folder.path() / "flatpak/app/org.example.App/current/active";
    fs::create_directories(deployed / "files");
    fifoInPlaceOf(deployed / "metadata");
    const SandboxInstalls sandboxes({folder.path() / "flatpak"}, folder.path() / "snap");

    FolderCloudKeyValueStore cloud(folder.path() / "cloud");
    ASSERT_TRUE(cloud.set("kestrova.note", std::string("kept")));
    const auto value = folder.path() / "cloud" / FolderCloudKeyValueStore::fileName("kestrova.note");
    ASSERT_TRUE(test::eventually([&] { return fs::exists(value); })) << "the write never went out";
    fifoInPlaceOf(value);

    const auto extension = folder.path() / "extensions";
    ASSERT_EQ(GnomeShellExtension::install(extension), GnomeShellExtension::Installed::written);
    std::optional<fs::path> script;
    for (const auto& entry : fs::directory_iterator(extension)) {
        if (entry.is_regular_file())
            script = entry.path();
    }
    ASSERT_TRUE(script);
    fifoInPlaceOf(*script);

    const ProcFs proc("/proc");
    auto verdict = SandboxInstalls::Verdict::sealed;
    std::optional<std::string> note = "not read";
    auto installed = GnomeShellExtension::Installed::failed;
    EXPECT_TRUE(test::endsWithoutAWriter(
        [&] {
            verdict = sandboxes.flatpak(proc, ::getpid(), "org.example.App");
            // The owner's polls: the value goes once the worker has found no file there.
            while (cloud.string("kestrova.note")) {
                cloud.takeChanges();
                std::this_thread::yield();
            }
            note = cloud.string("kestrova.note");
            installed = GnomeShellExtension::install(extension);
        },
        {deployed / "metadata", value, *script}));
    EXPECT_EQ(verdict, SandboxInstalls::Verdict::foreign);
    EXPECT_EQ(note, std::nullopt);
    EXPECT_EQ(installed, GnomeShellExtension::Installed::written);
    EXPECT_TRUE(fs::is_regular_file(*script));
}

}  // namespace userfolderstest
}  // namespace
}  // namespace kestrova

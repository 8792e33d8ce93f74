/*
 * Runs ConfigImport::readFile over real paths and over the in-memory source, and compares the
 * refusal each gives. refusalReading() turns the outcome into a value, so that success and every
 * kind of refusal fit one table.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/setup/ConfigImport.h"
#include "platform/linux/LinuxFileSource.h"
#include "platform/memory/MemoryFileSource.h"

namespace kestrova {
namespace {
namespace linuxfilesourcetest {

using Refusal = ConfigImport::Refusal;

const std::string fixtures = std::string(KESTROVA_TEST_DATA_DIR) + "/../core/setup/fixtures/";

// Gives nothing when the read succeeds, dropping what was read. An exception other than a Refusal
// passes through and fails the test.
std::optional<Refusal> refusalReading(const FileSource& files, const std::string& path) {
    try {
        (void)ConfigImport::readFile(files, path);
        return std::nullopt;
    } catch (const Refusal& refusal) {
        return refusal;
    }
}

class LinuxFileSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at once out of each other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("kestrova-setup-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

// A huge file or a device must be refused without being read into memory.
TEST_F(LinuxFileSourceTest, readsRegularFilesUpToTheLimitOnly) {
    const auto huge = (folder / "huge.json").string();
    { std::ofstream(huge).put('{'); }
    // The size is beyond 32 bits: cut to 32 it would read as 705'032'704, so the expected refusal
    // also checks that the full number is carried.
    std::filesystem::resize_file(huge, 5'000'000'000);  // sparse: costs no disk
    const auto fifo = (folder / "pipe").string();
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test
    // rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::optional<Refusal>> cases[] = {
        {fixtures + "full-export.json", std::nullopt},
        {fixtures + "too-big.json", Refusal{Refusal::TooBig{1'000'001}}},
        {huge, Refusal{Refusal::TooBig{5'000'000'000}}},
        {"/dev/zero", Refusal{Refusal::CouldNotOpen{"It is not a regular file."}}},
        {fifo, Refusal{Refusal::CouldNotOpen{"It is not a regular file."}}},
        {folder.string(), Refusal{Refusal::CouldNotOpen{"It is not a regular file."}}},
        {(folder / "missing.json").string(),
         Refusal{Refusal::CouldNotOpen{"No such file or directory"}}},
    };
    const LinuxFileSource files;
    for (const auto& [path, refusal] : cases) {
        EXPECT_EQ(refusalReading(files, path), refusal) << path;
    }
}

TEST(MemoryFileSource, refusesWhatTheLinuxSourceRefuses) {
    MemoryFileSource files;
    files.files["big"] = std::string(1'000'001, ' ');
    // Small enough and present, so it gets past opening and the size check and is refused for its
    // content.
    files.files["text"] = "hello";
    EXPECT_EQ(refusalReading(files, "big"), Refusal{Refusal::TooBig{1'000'001}});
    EXPECT_EQ(refusalReading(files, "text"), Refusal{Refusal::Unreadable{}});
    // The text must match the Linux case for a missing file word for word, as refusals are
    // compared whole.
    EXPECT_EQ(refusalReading(files, "gone"),
              Refusal{Refusal::CouldNotOpen{"No such file or directory"}});
}

}  // namespace linuxfilesourcetest
}  // namespace
}  // namespace kestrova

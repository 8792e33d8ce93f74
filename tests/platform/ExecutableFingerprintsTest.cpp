// A program's fingerprint is its code: the changes a user makes in one command to a
// copy (bytes appended, the build id removed, symbols stripped) leave it as it was,
// while a program with other code, even of the same size, has another.
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/linux/ExecutableFingerprints.h"

namespace kestrova {
namespace {
namespace executablefingerprintstest {

namespace fs = std::filesystem;

// A small program every system has, with a build id.
const fs::path kProgram = "/usr/bin/true";

std::optional<ExecutableFingerprints::Fingerprint> fingerprint(const fs::path& path) {
    const auto file = ExecutableFingerprints::file(path);
    return file ? ExecutableFingerprints::compute(path, *file) : std::nullopt;
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::vector<char> bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& path, const std::vector<char>& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), std::streamsize(content.size()));
}

// One byte in the middle of the executable segment, turned over.
void changeCode(const fs::path& path) {
    auto content = bytes(path);
    Elf64_Ehdr header{};
    std::memcpy(&header, content.data(), sizeof header);
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr program{};
        std::memcpy(&program, content.data() + header.e_phoff + std::size_t(i) * sizeof program, sizeof program);
        if (program.p_type == PT_LOAD && (program.p_flags & PF_X)) {
            content[program.p_offset + program.p_filesz / 2] ^= 0x5a;
            break;
        }
    }
    write(path, content);
}

TEST(ExecutableFingerprints, AProgramIsKnownByItsCodeAfterEveryOneCommandChange) {
    if (!fs::exists(kProgram) || !run("command -v objcopy >/dev/null"))
        GTEST_SKIP() << "needs " << kProgram << " and objcopy";
    test::TemporaryFolder folder;
    const auto original = fingerprint(kProgram);
    ASSERT_TRUE(original);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool sameProgram;
        bool sameSize;
    };
    const std::vector<Case> cases{
        {"an exact copy", [](const fs::path&) {}, true, true},
        {"one byte appended", [](const fs::path& copy) { std::ofstream(copy, std::ios::app) << 'x'; }, true,
         false},
        {"its build id removed",
         [](const fs::path& copy) {
             ASSERT_TRUE(run("objcopy --remove-section .note.gnu.build-id '" + copy.string() + "'"));
         },
         true, false},
        {"its symbols and non-loaded sections stripped",
         [](const fs::path& copy) {
             ASSERT_TRUE(run("objcopy --strip-all --remove-section .gnu_debuglink '" + copy.string() + "'"));
         },
         true, false},
        {"one byte of its code changed", changeCode, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copy = folder.path() / "copy";
        fs::remove(copy);
        fs::copy_file(kProgram, copy);
        c.change(copy);
        EXPECT_EQ(fs::file_size(copy) == fs::file_size(kProgram), c.sameSize) << "the change was not made";
        const auto found = fingerprint(copy);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found == *original, c.sameProgram);
    }
}

// A script is all its bytes: one more and it is another file.
TEST(ExecutableFingerprints, AnyOtherFileMustMatchByteForByte) {
    test::TemporaryFolder folder;
    const auto script = folder.path() / "script";
    std::ofstream(script) << "#!/bin/sh\nexec true\n";
    const auto copy = folder.path() / "copy";
    fs::copy_file(script, copy);
    EXPECT_EQ(fingerprint(copy), fingerprint(script));
    std::ofstream(copy, std::ios::app) << '\n';
    EXPECT_NE(fingerprint(copy), fingerprint(script));
    // A file that claims to be ELF but whose tables lie past its end is read whole.
    std::ofstream(copy, std::ios::trunc) << ELFMAG << "\2\1\1" << std::string(57, '\xff');
    EXPECT_TRUE(fingerprint(copy));
}

// A pipe put in the file's place after it was seen is never waited on: the fingerprint is
// none, and the worker goes on to the next file.
TEST(ExecutableFingerprints, APipeInTheFilesPlaceHoldsNothing) {
    test::TemporaryFolder folder;
    const auto path = folder.path() / "program";
    std::ofstream(path) << "#!/bin/sh\nexec true\n";
    const auto seen = ExecutableFingerprints::file(path);
    ASSERT_TRUE(seen);
    const auto pipe = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::rename(pipe, path);
    EXPECT_EQ(ExecutableFingerprints::compute(path, *seen), std::nullopt);

    ExecutableFingerprints fingerprints;
    const auto other = folder.path() / "other";
    std::ofstream(other) << "#!/bin/sh\nexec false\n";
    const auto otherFile = ExecutableFingerprints::file(other);
    ASSERT_TRUE(otherFile);
    fingerprints.lookup(*seen, path.string());
    fingerprints.lookup(*otherFile, other.string());
    bool known = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!known && std::chrono::steady_clock::now() < deadline) {
        const auto found = fingerprints.lookup(*otherFile, other.string());
        known = found && *found;
        if (!known)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(known);
}

}  // namespace executablefingerprintstest
}  // namespace
}  // namespace kestrova

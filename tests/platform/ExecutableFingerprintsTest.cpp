// A program's fingerprint is its code: the changes a user makes in one command to a
// copy (bytes appended, the build id removed, symbols stripped) leave it as it was,
// while a program with other code, even of the same size, has another.
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ElfProgram.h"
#include "StalledMount.h"
#include "TestSupport.h"
#include "platform/linux/ExecutableFingerprints.h"
#include "platform/linux/ProcFs.h"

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

ExecutableFingerprints::Source at(const fs::path& path) {
    return {path.string(), std::nullopt, false};
}

// A file is read no further than a program can be, and one that cannot be a program is
// refused at once with why: nothing a user names holds the reader.
TEST(ExecutableFingerprints, ReadsNoMoreThanAProgramCanBe) {
    test::TemporaryFolder folder;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string refusal;  // "" when it is read
    };
    const std::vector<Case> cases{
        {"a terabyte of sparse file", [](const fs::path& path) { std::ofstream{path}; fs::resize_file(path, 1ULL << 40); },
         "it is larger than any script"},
        {"an ELF file whose code claims more than any program has",
         [](const fs::path& path) { ASSERT_TRUE(test::sparseProgram(path, ExecutableFingerprints::maxProgramBytes + 4096)); },
         "its loadable segments are larger than any program's"},
        {"a script", [](const fs::path& path) { std::ofstream(path) << "#!/bin/sh\nexit 0\n"; }, ""},
        {"a small program", [](const fs::path& path) { ASSERT_TRUE(test::sparseProgram(path, 1 << 20)); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder.path() / "file";
        fs::remove(path);
        c.make(path);
        const auto file = ExecutableFingerprints::file(path);
        ASSERT_TRUE(file);
        const auto [fingerprint, refusal] = ExecutableFingerprints::compute(at(path), *file);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(fingerprint.has_value(), c.refusal.empty());
    }
}

// An ELF whose loadable segments each fit the file but sum past 2^64 (four of 4 EiB, on
// /dev/shm, where a file may be that large) wraps to nothing: the sum is checked, and the
// file refused. Read from a process's memory no file size bounds a segment at all.
TEST(ExecutableFingerprints, SegmentsSummingPastTheLimitAreRefusedWhereverTheyWrap) {
    const std::string refusal = "its loadable segments are larger than any program's";
    // In memory: the header lies in ours, read through /proc/self/mem.
    static std::string inMemory;
    inMemory = test::programHeaders(4, std::uint64_t(1) << 62);
    const auto [fromMemory, whyMemory] = ExecutableFingerprints::compute(
        ExecutableFingerprints::Source("/proc/self/mem", reinterpret_cast<std::uintptr_t>(inMemory.data()), true),
        ExecutableFingerprints::File{});
    EXPECT_FALSE(fromMemory);
    EXPECT_EQ(whyMemory, refusal);

    std::error_code error;
    if (!fs::is_directory("/dev/shm", error) || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "needs /dev/shm for a file of exabytes";
    const fs::path path = "/dev/shm/kestrova-overflow-" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary) << test::programHeaders(4, std::uint64_t(1) << 62);
    fs::resize_file(path, (std::uint64_t(1) << 62) + 4096, error);
    if (error) {
        fs::remove(path);
        GTEST_SKIP() << "/dev/shm takes no file of exabytes here: " << error.message();
    }
    const auto file = ExecutableFingerprints::file(path);
    ASSERT_TRUE(file);
    const auto [fingerprint, why] = ExecutableFingerprints::compute(at(path), *file);
    fs::remove(path);
    EXPECT_FALSE(fingerprint);
    EXPECT_EQ(why, refusal);
}

// Pipes and devices are never files to read, whether named at once or swapped in after
// the file was seen: nothing opens them for a blocking read.
TEST(ExecutableFingerprints, APipeOrADeviceIsRefused) {
    test::TemporaryFolder folder;
    const auto pipe = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(ExecutableFingerprints::file(pipe));
    EXPECT_FALSE(ExecutableFingerprints::file("/dev/zero"));
    const auto path = folder.path() / "program";
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    const auto seen = ExecutableFingerprints::file(path);
    ASSERT_TRUE(seen);
    // The same inode as a pipe cannot be had: a pipe in its place is another file.
    fs::rename(pipe, path);
    const auto [fingerprint, refusal] = ExecutableFingerprints::compute(at(path), *seen);
    EXPECT_FALSE(fingerprint);
}

// The worker judges the newest file first, a long read yielding to it; work nobody
// wants any more is dropped, the read under way too; a refusal is told once.
TEST(ExecutableFingerprints, TheWorkerJudgesNewFilesFirstAndDropsWhatIsNoLongerWanted) {
    test::TemporaryFolder folder;
    const auto big = folder.path() / "big";
    ASSERT_TRUE(test::sparseProgram(big, ExecutableFingerprints::maxProgramBytes - 4096));
    const auto huge = folder.path() / "huge";
    std::ofstream{huge};
    fs::resize_file(huge, 1ULL << 40);
    const auto small = folder.path() / "small";
    std::ofstream(small) << "#!/bin/sh\nexit 0\n";
    const auto bigFile = *ExecutableFingerprints::file(big);
    const auto hugeFile = *ExecutableFingerprints::file(huge);
    const auto smallFile = *ExecutableFingerprints::file(small);

    ExecutableFingerprints fingerprints;
    EXPECT_FALSE(fingerprints.lookup(bigFile, big.string()));
    EXPECT_FALSE(fingerprints.lookup(hugeFile, huge.string()));
    EXPECT_FALSE(fingerprints.lookup(smallFile, small.string()));
    ASSERT_TRUE(test::eventually([&] {
        const auto found = fingerprints.lookup(smallFile, small.string());
        return found && *found;
    }));
    EXPECT_FALSE(fingerprints.lookup(bigFile, big.string())) << "the two-gigabyte read came first";
    const auto refused = fingerprints.lookup(hugeFile, huge.string());
    ASSERT_TRUE(refused);
    EXPECT_FALSE(*refused);

    // Nobody waits for the big one: settling does not wait for its read.
    fingerprints.withdraw({smallFile});
    fingerprints.settle();
    EXPECT_EQ(fingerprints.takeRefusals(),
              (std::vector<std::pair<std::string, std::string>>{{huge.string(), "it is larger than any script"}}));
    EXPECT_TRUE(fingerprints.takeRefusals().empty());
}

// A read has a budget of time, counted in its own reads and checked between its chunks: a
// file read within it is known; one past it is refused, and that said once.
TEST(ExecutableFingerprints, AReadPastItsBudgetIsRefusedAndSaidOnce) {
    using std::chrono::nanoseconds;
    struct Case {
        const char* name;
        std::size_t bytes;
        std::chrono::steady_clock::duration budget;
        bool known;
    };
    const Case cases[] = {
        {"chunks within the budget", 3 << 20, std::chrono::hours(1), true},
        {"chunks past the budget", 3 << 20, nanoseconds(0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder folder;
        const auto script = folder.path() / "script";
        std::ofstream(script) << std::string(c.bytes, '#');
        const auto file = *ExecutableFingerprints::file(script);
        ExecutableFingerprints fingerprints(c.budget);
        std::optional<std::optional<ExecutableFingerprints::Fingerprint>> found;
        ASSERT_TRUE(test::eventually([&] {
            found = fingerprints.lookup(file, script.string());
            return found.has_value();
        }));
        EXPECT_EQ(found->has_value(), c.known);
        std::vector<std::pair<std::string, std::string>> refused;
        if (!c.known)
            refused.emplace_back(script.string(), "it took longer than 0 s to read");
        EXPECT_EQ(fingerprints.takeRefusals(), refused);
        EXPECT_TRUE(fingerprints.takeRefusals().empty());
    }
}

// A read the kernel holds (a file on a mount that never answers) past the budget is given
// up: the file is refused, that said once, and other files are read while its worker stays
// with the read.
TEST(ExecutableFingerprints, AReadHeldPastItsBudgetIsGivenUp) {
    test::TemporaryFolder folder;
    test::StalledMount stalled(folder.path() / "stalled");
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    // Far past what a small file's read takes on a busy machine, and soon passed by the
    // held one.
    ExecutableFingerprints fingerprints(std::chrono::seconds(2));
    const ExecutableFingerprints::File held{1, 1, 4096, 0};
    const auto path = (stalled.path() / "program").string();
    std::optional<std::optional<ExecutableFingerprints::Fingerprint>> found;
    ASSERT_TRUE(test::eventually([&] {
        found = fingerprints.lookup(held, path);
        return found.has_value();
    })) << "the held read was waited for past its budget";
    EXPECT_FALSE(*found);
    EXPECT_TRUE(test::eventually([&] { return stalled.lookedUp(); })) << "the read was never under way";
    EXPECT_EQ(fingerprints.takeRefusals(),
              (std::vector<std::pair<std::string, std::string>>{{path, "it took longer than 2 s to read"}}));

    const auto small = folder.path() / "small";
    std::ofstream(small) << "#!/bin/sh\nexit 0\n";
    const auto smallFile = *ExecutableFingerprints::file(small);
    EXPECT_TRUE(test::eventually([&] {
        const auto known = fingerprints.lookup(smallFile, small.string());
        return known && *known;
    })) << "a file was left unread behind the held one";
    const auto again = fingerprints.lookup(held, path);
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
    EXPECT_TRUE(fingerprints.takeRefusals().empty());
    stalled.cut();
}

// A read refused for its time, as on a disk too busy to answer, is tried again when the file
// is started again once its wait is over, and never sooner. Here the same file is read first
// where reads hang (a mount that stopped answering), then where they answer.
TEST(ExecutableFingerprints, AReadRefusedForItsTimeIsTriedAgainAtTheFilesNextStart) {
    struct Case {
        const char* name;
        std::chrono::steady_clock::duration wait;
        bool ended;  // the processes it ran in ended meanwhile: the workspace forgot the file
        bool readAgain;
    };
    const Case cases[] = {
        {"its wait over, its first process still running", std::chrono::seconds(0), false, true},
        {"within its wait, its processes ended", std::chrono::hours(1), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder folder;
        test::StalledMount stalled(folder.path() / "stalled");
        if (!stalled.mounted())
            GTEST_SKIP() << "needs the right to mount a FUSE file system";
        const auto program = folder.path() / "program";
        std::ofstream(program) << "#!/bin/sh\nexit 0\n";
        const auto file = *ExecutableFingerprints::file(program);
        ExecutableFingerprints fingerprints(std::chrono::seconds(2), c.wait);
        const auto held = (stalled.path() / "program").string();
        std::optional<std::optional<ExecutableFingerprints::Fingerprint>> found;
        ASSERT_TRUE(test::eventually([&] {
            found = fingerprints.lookup(file, held);
            return found.has_value();
        })) << "the held read was waited for past its budget";
        EXPECT_FALSE(*found);
        EXPECT_EQ(fingerprints.takeRefusals(),
                  (std::vector<std::pair<std::string, std::string>>{{held, "it took longer than 2 s to read"}}));
        if (c.ended)
            fingerprints.forget({});
        stalled.cut();
        fingerprints.settle();

        if (c.readAgain) {
            EXPECT_TRUE(test::eventually([&] {
                found = fingerprints.lookup(file, program.string());
                return found && *found;
            })) << "the file was never read again";
            EXPECT_EQ(found, std::optional(fingerprint(program)));
        } else {
            found = fingerprints.lookup(file, program.string());
            ASSERT_TRUE(found) << "read again within its wait";
            EXPECT_FALSE(*found);
        }
        EXPECT_TRUE(fingerprints.takeRefusals().empty());
    }
}

// The threads this process runs now.
std::size_t threads() {
    return std::size_t(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{}));
}

// Reads the kernel holds (files on a mount that never answers) hold their own workers only:
// however many are held, another file is still read, the workers taken on meanwhile stay
// few, and they go once the held reads end.
TEST(ExecutableFingerprints, ReadsThatNeverReturnHoldUpNoOtherFile) {
    test::TemporaryFolder folder;
    test::StalledMount stalled(folder.path() / "stalled");
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    const std::size_t before = threads();
    ExecutableFingerprints fingerprints;
    constexpr int kHeld = 5;  // more than the workers kept at hand
    std::size_t most = 0;
    for (int n = 0; n < kHeld; ++n) {
        const ExecutableFingerprints::File held{1, ino_t(n + 1), 4096, 0};
        const auto path = (stalled.path() / ("program-" + std::to_string(n))).string();
        ASSERT_TRUE(test::eventually([&] {
            EXPECT_FALSE(fingerprints.lookup(held, path));
            most = std::max(most, threads());
            return stalled.lookedUp();
        })) << "no worker took the read of " << path;
    }
    const auto small = folder.path() / "small";
    std::ofstream(small) << "#!/bin/sh\nexit 0\n";
    const auto smallFile = *ExecutableFingerprints::file(small);
    EXPECT_TRUE(test::eventually([&] {
        most = std::max(most, threads());
        const auto found = fingerprints.lookup(smallFile, small.string());
        return found && *found;
    })) << "a file was left unread behind reads that never return";
    // One for each read under way, and the three kept at hand.
    EXPECT_LE(most, before + kHeld + 1 + 3);

    stalled.cut();
    EXPECT_TRUE(test::eventually([&] { return threads() <= before + 3; }))
        << threads() - before << " workers stayed after the held reads ended";
}

// The rules changing while a program's path is looked up on a mount that stopped
// answering costs no second wait: asked again, the path takes that look-up's answer.
TEST(ExecutableFingerprints, APathForgottenWhileLookedUpTakesThatLookUpsAnswer) {
    test::TemporaryFolder folder;
    test::StalledMount stalled(folder.path() / "stalled");
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    ExecutableFingerprints fingerprints;
    const auto path = (stalled.path() / "program").string();
    ASSERT_TRUE(test::eventually([&] {
        EXPECT_FALSE(fingerprints.find(path));
        return stalled.lookedUp();
    })) << "no worker looked " << path << " up";
    fingerprints.forgetPaths();
    EXPECT_FALSE(fingerprints.find(path));

    stalled.cut();
    fingerprints.settle();
    const auto found = fingerprints.find(path);
    ASSERT_TRUE(found) << "the look-up under way was dropped, and the path queued for another";
    EXPECT_FALSE(*found);
}

// A program deleted while it runs is still in the memory of the process running it:
// read there, its code gives the fingerprint its file gave.
TEST(ExecutableFingerprints, ADeletedProgramIsReadFromTheMemoryOfItsProcess) {
    const fs::path loader = "/lib64/ld-linux-x86-64.so.2";
    if (!fs::exists(loader) || !fs::exists("/usr/bin/sleep"))
        GTEST_SKIP() << "needs " << loader << " and sleep";
    test::TemporaryFolder folder;
    const auto copy = folder.path() / "gone";
    fs::copy_file("/usr/bin/sleep", copy);
    const auto file = ExecutableFingerprints::file(copy);
    ASSERT_TRUE(file);
    const auto original = ExecutableFingerprints::compute(copy, *file);
    ASSERT_TRUE(original);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(loader.c_str(), loader.c_str(), copy.c_str(), "100", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ProcFs proc;
    std::optional<Mapping> first;
    EXPECT_TRUE(test::eventually([&] {
        for (const auto& mapping : proc.mappings(child)) {
            if (mapping.inode == file->inode && mapping.offset == 0)
                first = mapping;
        }
        return first.has_value();
    }));
    fs::remove(copy);
    if (first) {
        const auto [fingerprint, refusal] = ExecutableFingerprints::compute(
            ExecutableFingerprints::Source{proc.memory(child), first->start, true}, *file);
        EXPECT_EQ(fingerprint, original);
        bool deleted = false;
        for (const auto& mapping : proc.mappings(child))
            deleted = deleted || (mapping.inode == file->inode && mapping.deleted);
        EXPECT_TRUE(deleted);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace executablefingerprintstest
}  // namespace
}  // namespace kestrova

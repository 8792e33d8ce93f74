// What a process's program files are read from: its maps, each mapped file matched by
// device and inode, read no further than a maps file can be; and the execute-only mend,
// which changes only the regular file it checked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/linux/ProcessPrograms.h"
#include "platform/linux/ProcFs.h"

namespace kestrova {
namespace {
namespace processprogramstest {

namespace fs = std::filesystem;

constexpr ProcessId kPid = 4242;

// A /proc of one process: its stat, its executable and a maps file of `maps`.
fs::path fakeProc(const fs::path& folder, const fs::path& executable, const std::string& maps) {
    const auto root = folder / "proc";
    const auto process = root / std::to_string(kPid);
    fs::create_directories(process);
    std::ofstream(process / "stat") << kPid << " (program) S 1 " << kPid << ' ' << kPid
                                    << " 0 -1 4194304 0 0 0 0 0 0 0 0 20 0 1 0 12345 0 0\n";
    fs::create_symlink(executable, process / "exe");
    std::ofstream(process / "maps") << maps;
    return root;
}

std::string mapsLine(std::uint64_t start, dev_t device, ino_t inode, const fs::path& path) {
    char line[4400];
    std::snprintf(line, sizeof line, "%llx-%llx r-xp 00000000 %x:%x %llu   %s\n",
                  static_cast<unsigned long long>(start), static_cast<unsigned long long>(start + 0x1000),
                  ::major(device), ::minor(device), static_cast<unsigned long long>(inode), path.c_str());
    return line;
}

// A mapped file is the one its path names only where device and inode both match: a
// process of another mount may map a file whose inode number a file of ours has too.
TEST(ProcessPrograms, AMappedFileIsMatchedByDeviceAndInode) {
    test::TemporaryFolder folder;
    const auto executable = folder.path() / "executable";
    const auto program = folder.path() / "program";
    std::ofstream(executable) << "#!/bin/sh\n";
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    struct stat info {};
    ASSERT_EQ(::stat(program.c_str(), &info), 0);
    struct Case {
        const char* name;
        dev_t device;
        bool taken;
    };
    const Case cases[] = {
        {"the same device and inode", info.st_dev, true},
        {"the same inode on another device", ::makedev(::major(info.st_dev) + 7, ::minor(info.st_dev) + 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder run;
        const ProcFs proc(fakeProc(run.path(), executable, mapsLine(0x400000, c.device, info.st_ino, program)));
        const auto found = ProcessPrograms::read(proc, ::geteuid(), {kPid, 12345, false, executable.string(), {}});
        ASSERT_FALSE(found.programs.empty());
        const bool taken = std::ranges::any_of(found.programs, [&](const ProcessPrograms::Program& read) {
            return read.source.path == program.string();
        });
        EXPECT_EQ(taken, c.taken);
    }
}

// A maps file is read no further than the kernel's most mappings at an ordinary length:
// 65,000 mappings under a 4,000-byte path are judged by the first of them.
TEST(ProcessPrograms, AMapsFileIsReadNoFurtherThanItsBound) {
    test::TemporaryFolder folder;
    const auto executable = folder.path() / "executable";
    std::ofstream(executable) << "#!/bin/sh\n";
    const auto longPath = folder.path() / std::string(200, 'x') / std::string(200, 'y');
    std::string maps;
    std::size_t lines = 0;
    while (maps.size() <= ProcFs::maxMapsBytes + 8192) {
        maps += mapsLine(0x10000000 + lines * 0x1000, ::makedev(8, 1), 77, longPath);
        ++lines;
    }
    const ProcFs proc(fakeProc(folder.path(), executable, maps));
    const auto mappings = proc.mappings(kPid);
    EXPECT_GT(mappings.size(), 0U);
    EXPECT_LT(mappings.size(), lines);
    // No line cut in two is taken for a mapping.
    EXPECT_TRUE(std::ranges::all_of(mappings, [&](const Mapping& mapping) { return mapping.path == longPath; }));
}

// The mend of an execute-only copy opens the file without following a link: a link
// put where the copy was leaves the file it points at as it was.
TEST(ProcessPrograms, TheExecuteOnlyMendChangesOnlyTheFileItChecked) {
    test::TemporaryFolder folder;
    const auto made = [&](const std::string& name, fs::perms mode) {
        const auto path = folder.path() / name;
        std::ofstream(path) << "#!/bin/sh\n";
        fs::permissions(path, mode);
        return path;
    };
    const auto executeOnly = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    const auto other = made("other", fs::perms::owner_exec);
    struct Case {
        const char* name;
        std::function<fs::path()> make;
        bool changed;
    };
    const std::vector<Case> cases{
        {"an execute-only copy", [&] { return made("copy", executeOnly); }, true},
        {"a link swapped in for the copy, to another execute-only file",
         [&] {
             const auto link = folder.path() / "link";
             fs::create_symlink(other, link);
             return link;
         },
         false},
        {"a readable copy", [&] { return made("readable", fs::perms::owner_read | executeOnly); }, false},
        {"a file nobody may run", [&] { return made("data", fs::perms::owner_write); }, false},
        {"a folder", [&] {
             const auto path = folder.path() / "folder";
             fs::create_directory(path);
             fs::permissions(path, executeOnly);
             return path;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = c.make();
        const auto before = fs::symlink_status(path).permissions();
        const auto line = ProcessPrograms::makeReadable(path.string(), "shown", ::geteuid());
        EXPECT_EQ(line.has_value(), c.changed);
        if (c.changed) {
            EXPECT_EQ(*line, "made shown readable to its owner again, to know its program");
            EXPECT_EQ(fs::status(path).permissions(), before | fs::perms::owner_read);
        } else {
            EXPECT_EQ(fs::symlink_status(path).permissions(), before);
        }
        EXPECT_EQ(fs::status(other).permissions(), fs::perms::owner_exec) << "the file a link names was changed";
    }
    // Another user's file is never changed, whatever its mode.
    const auto copy = made("theirs", executeOnly);
    EXPECT_FALSE(ProcessPrograms::makeReadable(copy.string(), "shown", ::geteuid() + 1));
    EXPECT_EQ(fs::status(copy).permissions(), executeOnly);
}

// The threads this process runs now.
std::size_t threads() {
    return std::size_t(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{}));
}

// A read the kernel holds (a path on a mount that never answers; here a pipe nobody writes
// to) holds its own worker only: however many are held, a process started later is read,
// the workers taken on meanwhile stay few, and they go once the held reads end.
TEST(ProcessPrograms, ReadsThatNeverReturnHoldUpNoLaterProcess) {
    test::TemporaryFolder folder;
    const auto executable = folder.path() / "executable";
    std::ofstream(executable) << "#!/bin/sh\n";
    const auto root = fakeProc(folder.path(), executable, "");
    const std::size_t before = threads();
    ProcessPrograms programs(ProcFs(root), ::geteuid());
    constexpr int kHeld = 5;  // more than the workers kept at hand
    std::vector<int> writers;
    const auto release = [&] {
        // Their reads end: the pipes give an end of file.
        for (const int fd : std::exchange(writers, {}))
            ::close(fd);
    };
    struct Releaser {
        std::function<void()> release;
        ~Releaser() { release(); }
    } releaser{release};
    std::size_t most = 0;
    for (ProcessId pid = 5001; pid < 5001 + kHeld; ++pid) {
        const auto process = root / std::to_string(pid);
        fs::create_directories(process);
        const auto arguments = process / "cmdline";
        ASSERT_EQ(::mkfifo(arguments.c_str(), 0600), 0);
        const auto ticket = programs.ask({pid, 12345, true, "", "held"});
        // Held once a worker opened the pipe: from then on it waits for bytes that never come.
        int writer = -1;
        ASSERT_TRUE(test::eventually([&] {
            EXPECT_FALSE(programs.take(ticket));
            most = std::max(most, threads());
            writer = ::open(arguments.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        })) << "no worker took the read of process " << pid;
        writers.push_back(writer);
    }
    const auto ticket = programs.ask({kPid, 12345, false, executable.string(), "program"});
    std::optional<ProcessPrograms::Found> found;
    ASSERT_TRUE(test::eventually([&] {
        most = std::max(most, threads());
        return (found = programs.take(ticket)).has_value();
    })) << "a process was left unread behind reads that never return";
    ASSERT_EQ(found->programs.size(), 1U);
    EXPECT_EQ(found->programs.front().shown, executable.string());
    // One for each read under way, and the two kept at hand.
    EXPECT_LE(most, before + kHeld + 1 + 2);

    release();
    EXPECT_TRUE(test::eventually([&] { return threads() <= before + 2; }))
        << threads() - before << " workers stayed after the held reads ended";
}

// A hidden process is known by the file its first argument names. One that ended before its
// arguments were read (a setgid helper such as xterm's utempter, done in a moment) is not
// judged as a program that cannot be read, but looked at again, when it is gone; one alive
// whose argument names nothing that can be read is judged so.
TEST(ProcessPrograms, AHiddenProcessThatEndedBeforeItsReadIsLookedAtAgain) {
    test::TemporaryFolder folder;
    const auto helper = folder.path() / "helper";
    std::ofstream(helper) << "#!/bin/sh\nexit 0\n";
    struct Case {
        const char* name;
        std::optional<std::string> commandLine;  // none: the process has gone
        bool read;
        bool settled;
    };
    const std::string named = helper.string() + std::string(1, '\0') + "add" + std::string(1, '\0');
    const Case cases[] = {
        {"alive, naming its program", named, true, true},
        {"alive, naming nothing that can be read", "/nowhere/helper" + std::string(1, '\0'), false, true},
        {"ending: its memory gone, no arguments", "", false, false},
        {"gone", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder run;
        const auto root = fakeProc(run.path(), "/nowhere/hidden", "");
        const auto process = root / std::to_string(kPid);
        if (c.commandLine)
            std::ofstream(process / "cmdline", std::ios::binary) << *c.commandLine;
        else
            fs::remove_all(process);
        const ProcFs proc(root);
        const auto found = ProcessPrograms::read(proc, ::geteuid(), {kPid, 12345, true, {}, "helper"});
        EXPECT_EQ(!found.programs.empty(), c.read);
        EXPECT_EQ(found.settled, c.settled);
    }
}

}  // namespace processprogramstest
}  // namespace
}  // namespace kestrova

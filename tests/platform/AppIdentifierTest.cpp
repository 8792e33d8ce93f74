#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "StalledMount.h"
#include "TestSupport.h"
#include "platform/linux/AppIdentifier.h"
#include "platform/linux/LinuxWorkspace.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using Source = IdentitySource;

TEST(AppIdentifier, FromCgroup) {
    const std::string user = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    const std::vector<std::pair<std::string, std::optional<AppIdentity>>> cases{
        {user + "app-gnome-org.gnome.Calculator-4242.scope\n",
         AppIdentity{"org.gnome.Calculator", Source::scope}},
        {user + "app-gnome-gnome\\x2dcalculator-99.scope\n", AppIdentity{"gnome-calculator", Source::scope}},
        {user + "app-org.kde.dolphin@a1b2c3.service\n", AppIdentity{"org.kde.dolphin", Source::scope}},
        {user + "app-org.kde.konsole-1f2e.scope\n", AppIdentity{"org.kde.konsole", Source::scope}},
        {user + "app-flatpak-org.mozilla.firefox-12.scope\n",
         AppIdentity{"org.mozilla.firefox", Source::flatpak}},
        {user + "snap.firefox.firefox-0c2e2c56-6f4e-4c8a-9b37-2b0fd2a5c3e1.scope\n",
         AppIdentity{"firefox_firefox", Source::snap}},
        {user + "app-gnome-code-77.scope/renderer\n", AppIdentity{"code", Source::scope}},
        // cgroup v1 lines: the named systemd hierarchy carries the unit.
        {"12:pids:/\n1:name=systemd:" + user.substr(3) + "app-gnome-org.gnome.Maps-5.scope\n0::/\n",
         AppIdentity{"org.gnome.Maps", Source::scope}},
        {user + "vte-spawn-8d1c.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service/session.slice/"
         "org.gnome.Shell@x11.service\n",
         std::nullopt},
        {user + "app-gnome\\x2dsession\\x2dmanager.slice\n", std::nullopt},
        {"0::/\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [cgroup, expected] : cases)
        EXPECT_EQ(AppIdentifier::fromCgroup(cgroup), expected) << cgroup;
}

// A stand-in for /proc with the files identification reads.
class FakeProc {
public:
    FakeProc() : root_(folder_.path() / "proc") {}

    const fs::path& root() const { return root_; }
    const fs::path& base() const { return folder_.path(); }

    void process(ProcessId pid, const std::string& exe, const std::string& cgroup = "0::/\n",
                 const std::vector<std::string>& environment = {},
                 const std::vector<std::string>& arguments = {}) {
        const auto dir = root_ / std::to_string(pid);
        fs::create_directories(dir);
        fs::create_symlink(exe, dir / "exe");
        std::ofstream(dir / "cgroup") << cgroup;
        std::ofstream environ(dir / "environ", std::ios::binary);
        for (const auto& item : environment)
            environ << item << '\0';
        std::ofstream cmdline(dir / "cmdline", std::ios::binary);
        for (const auto& item : arguments)
            cmdline << item << '\0';
        // An ordinary process's: our root, seen through our mounts.
        fs::create_symlink("/", dir / "root");
        fs::create_directories(dir / "ns");
        fs::create_symlink(fs::read_symlink("/proc/self/ns/mnt"), dir / "ns/mnt");
    }

    // The stat and status files a workspace's scan reads, owned by us.
    void running(ProcessId pid, const std::string& comm, std::uint64_t startTicks, ProcessId parent = 1) {
        const auto dir = root_ / std::to_string(pid);
        fs::create_directories(dir);
        std::ofstream(dir / "stat") << pid << " (" << comm << ") S " << parent
                                    << " 1 1 0 0 0 0 0 0 0 0 0 0 0 20 0 1 0 " << startTicks << " 0 0\n";
        std::ofstream(dir / "comm") << comm << '\n';
        std::ofstream(dir / "status") << "Name:\t" << comm << "\nUid:\t" << ::geteuid() << '\t'
                                      << ::geteuid() << '\t' << ::geteuid() << '\t' << ::geteuid() << '\n';
    }

    // The process image replaced in place, as an exec does.
    void exec(ProcessId pid, const std::string& exe, const std::string& comm, std::uint64_t startTicks) {
        const auto dir = root_ / std::to_string(pid);
        fs::remove(dir / "exe");
        fs::create_symlink(exe, dir / "exe");
        running(pid, comm, startTicks);
    }

    void end(ProcessId pid) { fs::remove_all(root_ / std::to_string(pid)); }

    // The loadavg line naming the pid handed out last; without one every scan lists.
    void lastPid(ProcessId pid) {
        fs::create_directories(root_);
        std::ofstream(root_ / "loadavg") << "0.10 0.08 0.02 1/90 " << pid << '\n';
    }

    void sandbox(ProcessId pid, const std::string& info) {
        const auto dir = folder_.path() / ("sandbox" + std::to_string(pid));
        fs::create_directories(dir);
        std::ofstream(dir / ".flatpak-info") << info;
        rootAt(pid, dir);
    }

    // The process sees `dir` as its root, as after a chroot.
    void rootAt(ProcessId pid, const fs::path& dir) {
        fs::remove(root_ / std::to_string(pid) / "root");
        fs::create_symlink(dir, root_ / std::to_string(pid) / "root");
    }

private:
    test::TemporaryFolder folder_;
    fs::path root_;
};

TEST(AppIdentifier, IdentifiesProcesses) {
    FakeProc proc;
    const auto apps = proc.base() / "applications";
    const auto bin = proc.base() / "bin";
    fs::create_directories(apps);
    fs::create_directories(bin);
    for (const char* program : {"editor-bin", "mail"})
        std::ofstream(bin / program) << "";
    auto entry = [&](const std::string& id, const std::string& body) {
        fs::create_directories((apps / id).parent_path());
        std::ofstream(apps / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=" << id
                                                << "\n"
                                                << body;
    };
    entry("org.example.Editor", "Exec=" + (bin / "editor-bin").string() + " %F\n");
    entry("editor-helper", "NoDisplay=true\nExec=" + (bin / "editor-bin").string() + " --helper\n");
    entry("org.example.Tool", "Exec=env LANG=C tool --x\n");
    entry("org.example.Chat", "Exec=/opt/chat/launcher\nStartupWMClass=ChatApp\n");
    entry("org.example.Script", "Exec=python3 /opt/script.py\n");
    entry("org.example.Mail", "TryExec=mail\nExec=mail-wrapper\n");
    entry("org.example.Old", "Hidden=true\nExec=/opt/old/old\n");
    entry("sub/org.example.Nested", "Exec=nested\n");
    const std::string launched = "GIO_LAUNCHED_DESKTOP_FILE=" + (apps / "org.example.Tool.desktop").string();
    // An entry running a script: its processes run the interpreter (a link's target).
    const auto script = (bin / "window.py").string();
    std::ofstream(script) << "#!/usr/bin/env python3\nprint()\n";
    entry("org.example.Window", "Exec=" + script + " --x\n");
    const std::string window = "GIO_LAUNCHED_DESKTOP_FILE=" + (apps / "org.example.Window.desktop").string();
    std::error_code error;
    const auto python = fs::canonical("/usr/bin/python3", error).string();
    // The sandbox's files as Flatpak installed them.
    const auto sandboxed = proc.base() / "flatpak/app/org.example.Sandboxed/current/active/files";
    fs::create_directories(sandboxed / "bin");
    std::ofstream(sandboxed / "bin/sandboxed") << "";

    struct Case {
        const char* name;
        ProcessId pid;
        std::string exe;
        std::string cgroup;
        std::vector<std::string> environment;
        std::optional<AppIdentity> expected;
        std::vector<std::string> arguments = {};
    };
    const std::vector<Case> cases{
        {"the scope wins", 10, "/opt/tool/tool", "0::/app.slice/app-gnome-org.gnome.Maps-1.scope\n",
         {launched, "GIO_LAUNCHED_DESKTOP_FILE_PID=10"}, AppIdentity{"org.gnome.Maps", Source::scope}},
        {"launched from an entry", 11, "/opt/tool/tool", "0::/\n",
         {launched, "GIO_LAUNCHED_DESKTOP_FILE_PID=11"},
         AppIdentity{"org.example.Tool", Source::launchedDesktopFile}},
        {"an entry in a sub-folder", 12, "/usr/bin/nested", "0::/\n",
         {"GIO_LAUNCHED_DESKTOP_FILE=" + (apps / "sub/org.example.Nested.desktop").string()},
         AppIdentity{"sub-org.example.Nested", Source::launchedDesktopFile}},
        {"inherited by another program", 13, (bin / "editor-bin").string(), "0::/\n",
         {launched, "GIO_LAUNCHED_DESKTOP_FILE_PID=11"},
         AppIdentity{"org.example.Editor", Source::executable}},
        {"inherited by the same program", 14, "/opt/tool/tool", "0::/\n",
         {launched, "GIO_LAUNCHED_DESKTOP_FILE_PID=11"},
         AppIdentity{"org.example.Tool", Source::launchedDesktopFile}},
        {"an entry that runs another program", 15, "/usr/bin/whatever", "0::/\n",
         {launched, "GIO_LAUNCHED_DESKTOP_FILE_PID=15"}, std::nullopt},
        {"a file no application folder holds", 16, (bin / "editor-bin").string(), "0::/\n",
         {"GIO_LAUNCHED_DESKTOP_FILE=/home/someone/anything.desktop", "GIO_LAUNCHED_DESKTOP_FILE_PID=16"},
         AppIdentity{"org.example.Editor", Source::executable}},
        {"exact executable, shown entry preferred", 20, (bin / "editor-bin").string(), "0::/\n", {},
         AppIdentity{"org.example.Editor", Source::executable}},
        {"program name past env", 21, "/usr/local/bin/tool", "0::/\n", {},
         AppIdentity{"org.example.Tool", Source::executable}},
        {"TryExec", 22, (bin / "mail").string(), "0::/\n", {},
         AppIdentity{"org.example.Mail", Source::executable}},
        {"StartupWMClass against the file name", 23, "/opt/chat/bin/chatapp", "0::/\n", {},
         AppIdentity{"org.example.Chat", Source::executable}},
        {"an interpreter says nothing", 24, "/usr/bin/python3", "0::/\n", {}, std::nullopt},
        {"a hidden entry is no application", 25, "/opt/old/old", "0::/\n", {}, std::nullopt},
        {"unknown", 26, "/usr/bin/bash", "0::/\n", {}, std::nullopt},
        {"a deleted executable", 27, (bin / "mail").string() + " (deleted)", "0::/\n", {},
         AppIdentity{"org.example.Mail", Source::executable}},
        {"a script launched from its entry", 17, python, "0::/\n", {window, "GIO_LAUNCHED_DESKTOP_FILE_PID=17"},
         AppIdentity{"org.example.Window", Source::launchedDesktopFile}, {"/usr/bin/python3", script, "--x"}},
        {"its interpreter running another script", 18, python, "0::/\n",
         {window, "GIO_LAUNCHED_DESKTOP_FILE_PID=18"}, std::nullopt, {"/usr/bin/python3", "/tmp/other.py"}},
        {"a Flatpak sandbox", 30, (sandboxed / "bin/sandboxed").string(), "0::/\n", {},
         AppIdentity{"org.example.Sandboxed", Source::flatpak, ::geteuid() == 0}},
    };
    for (const Case& c : cases)
        proc.process(c.pid, c.exe, c.cgroup, c.environment, c.arguments);
    proc.sandbox(30, "[Application]\nname=org.example.Sandboxed\nruntime=x\n");

    ProcFs procFs(proc.root());
    const AppIdentifier identifier(readDesktopEntries({apps}), {apps},
                                   SandboxInstalls({proc.base() / "flatpak"}, proc.base() / "snap"));
    for (const Case& c : cases)
        EXPECT_EQ(identifier.identify(procFs, c.pid), c.expected) << c.name;
    EXPECT_EQ(identifier.identify(procFs, 99), std::nullopt) << "no such process";

    EXPECT_EQ(identifier.idForWindowClass("chatapp"), "org.example.Chat");
    EXPECT_EQ(identifier.idForWindowClass("org.example.editor"), "org.example.Editor");
    EXPECT_EQ(identifier.idForWindowClass("Nobody"), std::nullopt);
    EXPECT_EQ(identifier.idForWindowClass(""), std::nullopt);
}

// A sandbox's own word is anyone's to write (a user namespace, a bind mount, a scope's
// name): it counts only while the process runs the installed application's files.
TEST(AppIdentifier, ASandboxCountsOnlyWhenItRunsTheInstalledFiles) {
    FakeProc proc;
    const auto apps = proc.base() / "applications";
    fs::create_directories(apps);
    const auto blocked = proc.base() / "bin/blocked";
    fs::create_directories(blocked.parent_path());
    std::ofstream(blocked) << "blocked";
    std::ofstream(apps / "org.example.Blocked.desktop")
        << "[Desktop Entry]\nType=Application\nName=Blocked\nExec=" << blocked.string() << "\n";
    const auto installation = proc.base() / "flatpak";
    const auto files = installation / "app/org.example.Allowed/current/active/files";
    const auto runtime = installation / "runtime/org.example.Platform/x86_64/1/active/files";
    for (const auto& folder : {files / "bin", runtime / "bin"})
        fs::create_directories(folder);
    std::ofstream(files / "bin/allowed") << "allowed";
    std::ofstream(runtime / "bin/python3") << "python";
    std::ofstream(files.parent_path() / "metadata")
        << "[Application]\nname=org.example.Allowed\nruntime=org.example.Platform/x86_64/1\n";
    fs::create_symlink(blocked, files / "bin/blocked");  // a link out of the sandbox's files
    const auto snapFiles = proc.base() / "snap/tool/12/bin";
    fs::create_directories(snapFiles);
    std::ofstream(snapFiles / "tool") << "tool";
    const std::string scope = "0::/user.slice/app.slice/";
    const std::string snapScope = scope + "snap.tool.tool-0c2e2c56-6f4e-4c8a-9b37-2b0fd2a5c3e1.scope\n";
    const std::string info = "[Application]\nname=org.example.Allowed\n";
    const bool sealed = ::geteuid() == 0;  // our test files are root's only when we are root

    struct Case {
        const char* name;
        std::string exe;
        std::string cgroup;
        std::optional<std::string> flatpakInfo;
        std::optional<AppIdentity> expected;
    };
    const AppIdentity asBlocked{"org.example.Blocked", Source::executable};
    const std::vector<Case> cases{
        {"its installed program", (files / "bin/allowed").string(), "0::/\n", info,
         AppIdentity{"org.example.Allowed", Source::flatpak, sealed}},
        {"its runtime's program", (runtime / "bin/python3").string(), "0::/\n", info,
         AppIdentity{"org.example.Allowed", Source::flatpak, sealed}},
        {"its scope and its program", (files / "bin/allowed").string(),
         scope + "app-flatpak-org.example.Allowed-12.scope\n", std::nullopt,
         AppIdentity{"org.example.Allowed", Source::flatpak, sealed}},
        {"a snap's own file", (snapFiles / "tool").string(), snapScope, std::nullopt,
         AppIdentity{"tool_tool", Source::snap, sealed}},
        {"a .flatpak-info of the user's own", blocked.string(), "0::/\n", info, asBlocked},
        {"a scope named like the sandbox", blocked.string(), scope + "app-flatpak-org.example.Allowed-3.scope\n",
         std::nullopt, asBlocked},
        {"a scope named like a snap", blocked.string(), snapScope, std::nullopt, asBlocked},
        {"a link in the installed files to its program", blocked.string(), "0::/\n", info, asBlocked},
        {"an id that climbs out of the installation", blocked.string(), "0::/\n",
         "[Application]\nname=../../../bin\n", asBlocked},
        {"an id nothing installed", blocked.string(), "0::/\n", "[Application]\nname=org.example.Absent\n",
         asBlocked},
    };
    ProcessId pid = 40;
    for (const Case& c : cases) {
        proc.process(pid, c.exe, c.cgroup);
        if (c.flatpakInfo)
            proc.sandbox(pid, *c.flatpakInfo);
        ++pid;
    }
    ProcFs procFs(proc.root());
    const AppIdentifier identifier(readDesktopEntries({apps}), {apps},
                                   SandboxInstalls({installation}, proc.base() / "snap"));
    pid = 40;
    for (const Case& c : cases)
        EXPECT_EQ(identifier.identify(procFs, pid++), c.expected) << c.name;
}

// The user's entries beside the system's: one with a name of its own for an installed
// program, one with the system's id that runs something else. Neither takes anything
// from the system's entry, whatever names the process (its executable, the entry it was
// launched from, the scope a launcher made for it).
TEST(AppIdentifier, TheUsersEntriesAddToASystemEntryAndTakeNothing) {
    FakeProc proc;
    const auto apps = proc.base() / "applications";
    const auto bin = proc.base() / "bin";
    fs::create_directories(apps);
    fs::create_directories(bin);
    for (const char* program : {"terminal", "other", "extra", "player"})
        std::ofstream(bin / program) << program;
    auto entry = [&](const std::string& id, const std::string& exec, bool system) {
        DesktopEntry made;
        made.id = id;
        made.path = apps / (id + ".desktop");
        made.type = "Application";
        made.name = id;
        made.exec = (bin / exec).string();
        made.system = system;
        std::ofstream(made.path) << "[Desktop Entry]\nType=Application\nExec=" << made.exec << "\n";
        return made;
    };
    auto terminal = entry("debian-terminal", "terminal", true);
    terminal.addedExecs.push_back((bin / "extra").string());  // the user's entry of that id runs it
    // The user's hiding entry over one installed where the user may write.
    auto hiding = entry("org.example.Player", "player", false);
    hiding.hidden = true;
    hiding.addedExecs.push_back(std::exchange(hiding.exec, {}));
    const std::vector<DesktopEntry> entries{terminal, entry("terminal", "terminal", false),
                                            entry("org.example.Other", "other", false), hiding};
    const auto launched = [&](const std::string& id, ProcessId pid) {
        return std::vector<std::string>{"GIO_LAUNCHED_DESKTOP_FILE=" + (apps / (id + ".desktop")).string(),
                                        "GIO_LAUNCHED_DESKTOP_FILE_PID=" + std::to_string(pid)};
    };
    const AppIdentity system{"debian-terminal", Source::executable};
    struct Case {
        const char* name;
        std::string exe;
        std::string cgroup;
        std::vector<std::string> environment;
        std::optional<AppIdentity> expected;
    };
    const std::vector<Case> cases{
        {"its program", (bin / "terminal").string(), "0::/\n", {}, system},
        {"launched from the user's entry", (bin / "terminal").string(), "0::/\n", launched("terminal", 51),
         system},
        {"in a scope named after the user's entry", (bin / "terminal").string(),
         "0::/app.slice/app-gnome-terminal-4.scope\n", {}, system},
        {"in a scope named after nothing installed", (bin / "terminal").string(),
         "0::/app.slice/app-gnome-org.example.Nothing-4.scope\n", {}, system},
        {"what the user's entry of its id runs", (bin / "extra").string(), "0::/\n", {}, system},
        {"a program only the user's entries run", (bin / "other").string(), "0::/\n", {},
         AppIdentity{"org.example.Other", Source::executable}},
        {"launched from the system's entry", (bin / "terminal").string(), "0::/\n", launched("debian-terminal", 56),
         AppIdentity{"debian-terminal", Source::launchedDesktopFile}},
        {"what the entry the user's hides runs", (bin / "player").string(), "0::/\n", {},
         AppIdentity{"org.example.Player", Source::executable}},
    };
    ProcessId pid = 50;
    for (const Case& c : cases)
        proc.process(pid++, c.exe, c.cgroup, c.environment);
    ProcFs procFs(proc.root());
    const AppIdentifier identifier(entries, {apps}, SandboxInstalls({}, proc.base() / "snap"));
    pid = 50;
    for (const Case& c : cases)
        EXPECT_EQ(identifier.identify(procFs, pid++), c.expected) << c.name;
    EXPECT_EQ(identifier.entry("debian-terminal")->exec, (bin / "terminal").string());
    const auto programs = identifier.programs("debian-terminal");
    EXPECT_NE(std::ranges::find(programs, (bin / "extra").string()), programs.end())
        << "a copy of what the user's entry runs is known by its content too";
}

// Whether anything tells an entry's processes from other programs': its own program,
// its sandbox or a window class it names do; a command only through a shell, an
// interpreter or a script's interpreter does not.
TEST(AppIdentifier, AnEntryStartedOnlyThroughASharedProgramCannotBeSeen) {
    test::TemporaryFolder folder;
    const auto script = folder.path() / "start-game";
    std::ofstream(script) << "#!/bin/sh\nexec /opt/game/bin/game \"$@\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const auto program = folder.path() / "game";
    fs::copy_file("/bin/true", program);
    struct Case {
        const char* name;
        std::string exec;
        std::string windowClass;
        std::optional<std::string> through;  // the program named in the reason
    };
    const std::vector<Case> cases{
        {"its own program", program.string(), "", std::nullopt},
        {"its own program after env", "env LANG=C " + program.string() + " %U", "", std::nullopt},
        {"through an interpreter", "java -jar /opt/game/game.jar", "", "java"},
        {"through a shell", "sh -c \"cd /opt/game && ./game\"", "", "sh"},
        {"through a script", script.string() + " --fullscreen", "", "sh"},
        {"through an interpreter, naming its window", "java -jar /opt/game/game.jar", "Game", std::nullopt},
        {"in a sandbox", "/usr/bin/flatpak run org.example.Game", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopEntry entry;
        entry.id = "org.example.Game";
        entry.type = "Application";
        entry.exec = c.exec;
        entry.startupWMClass = c.windowClass;
        const auto reason = AppIdentifier::unseenReason(entry);
        ASSERT_EQ(reason.has_value(), c.through.has_value()) << reason.value_or("");
        if (reason) {
            EXPECT_EQ(*reason, "It starts through " + *c.through +
                                   ", which other programs run too, and its entry names no window class.");
        }
    }
}

using test::endsWithoutAWriter;

// A user's entry whose Exec and TryExec name FIFOs: reading what the entry runs (is it a
// script?) never waits for a writer, so neither the start nor the screens listing
// applications are held up; a FIFO is no program of the entry's.
TEST(AppIdentifier, AFifoNamedByAnEntryHoldsNothingUp) {
    test::TemporaryFolder folder;
    const auto exec = folder.path() / "exec-fifo";
    const auto tryExec = folder.path() / "try-fifo";
    ASSERT_EQ(::mkfifo(exec.c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(tryExec.c_str(), 0700), 0);
    DesktopEntry entry;
    entry.id = "org.example.Stuck";
    entry.type = "Application";
    entry.exec = exec.string() + " %U";
    entry.tryExec = tryExec.string();
    std::optional<std::string> reason = "not asked";
    std::vector<std::string> programs;
    EXPECT_TRUE(endsWithoutAWriter(
        [&] {
            reason = AppIdentifier::unseenReason(entry);
            const AppIdentifier identifier({entry}, {folder.path()});
            programs = identifier.programs(entry.id);
        },
        {exec, tryExec}));
    EXPECT_EQ(reason, std::nullopt);
    for (const auto& fifo : {tryExec, exec})
        EXPECT_NE(std::ranges::find(programs, fifo.string()), programs.end()) << fifo;
}

// PATH pointing nowhere, or at the user's own folder only, does not hide the system's
// programs: an entry naming its program bare still comes to the installed file, which its
// copies are known by.
TEST(AppIdentifier, TheSystemsProgramFoldersCountWhateverPathSays) {
    test::ScopedEnvironment environment;
    DesktopEntry entry;
    entry.id = "org.example.True";
    entry.type = "Application";
    entry.exec = "true";
    std::error_code error;
    const auto installed = fs::canonical("/usr/bin/true", error).string();
    for (const char* path : {"/nowhere", "", "/tmp"}) {
        SCOPED_TRACE(path);
        environment.set("PATH", std::string(path));
        const AppIdentifier identifier({entry}, {});
        const auto programs = identifier.programs(entry.id);
        EXPECT_NE(std::ranges::find(programs, installed), programs.end());
    }
}

TEST(ProcessStat, Parsing) {
    // Fields from 3 on: state ppid pgrp session tty tpgid flags minflt cminflt majflt
    // cmajflt utime stime cutime cstime priority nice threads itrealvalue starttime …
    const std::string tail = " 0 0 0 0 0 0 0 0 0 0 0 20 0 1 0 987654 1000 200";
    auto stat = ProcessStat::parse("4242 (a) b (c)) S 17 4242 4200" + tail);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->pid, 4242);
    EXPECT_EQ(stat->comm, "a) b (c)");
    EXPECT_EQ(stat->parent, 17);
    EXPECT_EQ(stat->session, 4200);
    EXPECT_EQ(stat->startTicks, 987654U);
    for (const char* broken : {"", "4242 (x) S 1 2", "x (y) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20",
                               "4242 x S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"})
        EXPECT_FALSE(ProcessStat::parse(broken)) << broken;
}

// A maps line names one mapped file, deleted or not, with spaces in its path; anonymous
// memory and the kernel's own areas name none.
TEST(ProcFs, AMapsLineNamesTheFileMapped) {
    struct Case {
        const char* line;
        std::optional<Mapping> expected;
    };
    const std::vector<Case> cases{
        {"55d0c0000000-55d0c0004000 r-xp 00002000 fe:01 1234    /usr/bin/my editor",
         Mapping{0x55d0c0000000, 0x55d0c0004000, 0x2000, true, ::makedev(0xfe, 1), 1234, "/usr/bin/my editor", false}},
        {"7f0000000000-7f0000001000 r--p 00000000 08:02 99 /home/u/run (deleted)",
         Mapping{0x7f0000000000, 0x7f0000001000, 0, false, ::makedev(8, 2), 99, "/home/u/run", true}},
        {"7f0000000000-7f0000001000 rw-p 00000000 00:00 0 ", std::nullopt},
        {"7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]", std::nullopt},
        {"not a maps line", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed = Mapping::parse(c.line);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->start, c.expected->start);
        EXPECT_EQ(parsed->end, c.expected->end);
        EXPECT_EQ(parsed->offset, c.expected->offset);
        EXPECT_EQ(parsed->executable, c.expected->executable);
        EXPECT_EQ(parsed->device, c.expected->device);
        EXPECT_EQ(parsed->inode, c.expected->inode);
        EXPECT_EQ(parsed->path, c.expected->path);
        EXPECT_EQ(parsed->deleted, c.expected->deleted);
    }
}

// Whether a scan may trust loadavg's last pid for the root it lists.
TEST(ProcFs, LastPidOnlyForThePidNamespaceWeAreIn) {
    struct Case {
        const char* name;
        std::optional<std::string> loadavg;
        std::optional<std::string> self;  // what <root>/self points to
        std::optional<ProcessId> expected;
    };
    const std::string us = std::to_string(::getpid());
    const std::vector<Case> cases{
        {"ours", "0.10 0.08 0.02 1/90 4242\n", us, 4242},
        {"a stand-in without self", "0.10 0.08 0.02 1/90 4242\n", std::nullopt, 4242},
        {"another namespace's listing", "0.10 0.08 0.02 1/90 4242\n", "1", std::nullopt},
        {"no loadavg", std::nullopt, us, std::nullopt},
        {"a short line", "0.10 0.08 0.02 1/90\n", us, std::nullopt},
        {"not a number", "0.10 0.08 0.02 1/90 x42\n", us, std::nullopt},
    };
    for (const Case& c : cases) {
        test::TemporaryFolder folder;
        if (c.loadavg)
            std::ofstream(folder.path() / "loadavg") << *c.loadavg;
        if (c.self)
            fs::create_directory_symlink(*c.self, folder.path() / "self");
        EXPECT_EQ(ProcFs(folder.path()).lastPid(), c.expected) << c.name;
    }
    EXPECT_TRUE(ProcFs().lastPid()) << "the machine's own /proc";
}

TEST(LinuxWorkspace, ProtectedNames) {
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {"/usr/bin/gnome-shell", "gnome-shell", true},
        {"", "Xwayland", true},
        {"polkit-gnome-authentication-agent-1", "polkit-gnome-au", true},
        {"", "polkit-gnome-au", true},  // only the cut comm is readable
        {"jwm", "jwm", true},
        {"kestrova-widget", "kestrova-widget", true},
        {"dbus-broker-launch", "dbus-broker-lau", true},
        {"firefox-esr", "firefox-esr", false},
        {"", "kestrova-other", false},
        {"systemd-resolved", "systemd-resolve", false},
        // A link named like a protected program runs another one: its comm says nothing.
        {"/usr/bin/galculator", "login", false},
        {"/home/someone/sshd", "sshd", true},
    };
    for (const auto& [exe, comm, expected] : cases)
        EXPECT_EQ(LinuxWorkspace::isProtectedName(exe, comm), expected) << exe << " / " << comm;
}

// The workspace over a stand-in /proc: a scan reads new processes at once and known
// ones again only every recheckInterval.
class WorkspaceScan : public ::testing::Test {
protected:
    void SetUp() override {
        apps = proc.base() / "applications";
        bin = proc.base() / "bin";
        fs::create_directories(apps);
        fs::create_directories(bin);
        for (const char* program : {"editor", "mail"}) {
            std::ofstream(bin / program) << "";
            std::ofstream(apps / ("org.example." + std::string(program) + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=" << program
                << "\nExec=" << (bin / program).string() << "\n";
        }
    }

    void start(ProcessId pid, const std::string& program, std::uint64_t startTicks) {
        proc.process(pid, (bin / program).string());
        proc.running(pid, program, startTicks);
    }

    std::unique_ptr<LinuxWorkspace> workspace() {
        return std::make_unique<LinuxWorkspace>(AppIdentifier(readDesktopEntries({apps}), {apps}), nullptr,
                                                nullptr, ProcFs(proc.root()));
    }

    static std::optional<std::string> idOf(LinuxWorkspace& workspace, ProcessId pid) {
        for (const auto& app : workspace.runningApplications()) {
            if (app.processIdentifier == pid)
                return app.bundleIdentifier;
        }
        return std::nullopt;
    }

    // Lists until the condition holds, for a little longer than one recheck.
    static bool withinRecheck(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + LinuxWorkspace::recheckInterval +
                              std::chrono::seconds(2);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

    FakeProc proc;
    fs::path apps;
    fs::path bin;
};

TEST_F(WorkspaceScan, NewAndEndedProcessesShowAtOnce) {
    start(10, "editor", 100);
    auto desktop = workspace();
    EXPECT_EQ(idOf(*desktop, 10), "org.example.editor");
    start(11, "mail", 200);
    const auto events = desktop->takeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(),
                        WorkspaceEvent{WorkspaceEventKind::launched, "org.example.mail", 11}),
              events.end());
    EXPECT_EQ(idOf(*desktop, 11), "org.example.mail");
    proc.end(10);
    EXPECT_EQ(idOf(*desktop, 10), std::nullopt);
}

TEST_F(WorkspaceScan, ListsProcOnlyAfterAPidWasHandedOut) {
    proc.lastPid(10);
    start(10, "editor", 100);
    start(12, "mail", 150);
    auto desktop = workspace();
    ASSERT_EQ(idOf(*desktop, 10), "org.example.editor");
    // No pid handed out since: the known processes are looked at, the folder is not
    // listed (a process cannot start without a pid, so 11 is a stand-in's artefact).
    start(11, "editor", 200);
    proc.end(10);
    EXPECT_EQ(idOf(*desktop, 10), std::nullopt);
    EXPECT_EQ(idOf(*desktop, 11), std::nullopt);
    EXPECT_EQ(idOf(*desktop, 12), "org.example.mail");
    EXPECT_TRUE(desktop->takeEvents().empty());
    // Once its pid was handed out, it shows at the next scan, as a launch.
    proc.lastPid(11);
    const auto events = desktop->takeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(),
                        WorkspaceEvent{WorkspaceEventKind::launched, "org.example.editor", 11}),
              events.end());
    // An exec hands out no pid; the recheck of known processes still sees it.
    proc.exec(12, (bin / "editor").string(), "editor", 150);
    EXPECT_TRUE(withinRecheck([&] { return idOf(*desktop, 12) == "org.example.editor"; }));
}

TEST_F(WorkspaceScan, ExecIntoAnApplicationIsNoticed) {
    proc.process(12, "/usr/bin/bash");
    proc.running(12, "bash", 300);
    auto desktop = workspace();
    proc.exec(12, (bin / "mail").string(), "mail", 300);
    std::vector<WorkspaceEvent> events;
    EXPECT_TRUE(withinRecheck([&] {
        auto more = desktop->takeEvents();
        events.insert(events.end(), more.begin(), more.end());
        return idOf(*desktop, 12) == "org.example.mail";
    }));
    EXPECT_NE(std::find(events.begin(), events.end(),
                        WorkspaceEvent{WorkspaceEventKind::launched, "org.example.mail", 12}),
              events.end());
}

// A script run by exec keeps its interpreter as the executable: only its name, and what it
// was handed, tell it from the interpreter the process ran before.
TEST_F(WorkspaceScan, ExecOfAScriptUnderTheSameInterpreterIsNoticed) {
    const auto script = (bin / "tool").string();
    std::ofstream(script) << "#!/usr/bin/env python3\nprint()\n";
    std::ofstream(apps / "org.example.tool.desktop")
        << "[Desktop Entry]\nType=Application\nName=tool\nExec=" << script << "\n";
    std::error_code error;
    const auto python = fs::canonical("/usr/bin/python3", error).string();
    ASSERT_FALSE(error);
    proc.lastPid(12);
    proc.process(12, python, "0::/\n", {}, {"/usr/bin/python3"});
    proc.running(12, "python3", 300);
    auto desktop = workspace();
    ASSERT_EQ(idOf(*desktop, 12), std::nullopt);
    const auto dir = proc.root() / "12";
    std::ofstream(dir / "environ", std::ios::binary)
        << "GIO_LAUNCHED_DESKTOP_FILE=" << (apps / "org.example.tool.desktop").string() << '\0';
    std::ofstream(dir / "cmdline", std::ios::binary)
        << "/usr/bin/python3" << '\0' << script << '\0';
    proc.exec(12, python, "tool", 300);
    EXPECT_TRUE(withinRecheck([&] { return idOf(*desktop, 12) == "org.example.tool"; }));
}

// `mv ~/blk1 ~/x1; exec ~/x1` run by ~/x1: another file at the same path, under the same
// name, is a new program, read whole at the recheck.
TEST_F(WorkspaceScan, AnotherFileExecdAtTheSamePathIsNoticed) {
    std::ofstream(bin / "editor") << "the editor's own bytes";
    const auto x1 = bin / "x1";
    std::ofstream(x1) << "a shell";
    start(12, "x1", 300);
    auto desktop = workspace();
    desktop->setRuledApplications({"org.example.editor"});
    desktop->settleFingerprints();
    ASSERT_EQ(idOf(*desktop, 12), std::nullopt);
    std::ofstream(bin / "blk1") << "the editor's own bytes";
    fs::rename(bin / "blk1", x1);
    proc.exec(12, x1.string(), "x1", 300);
    EXPECT_TRUE(withinRecheck([&] {
        desktop->runningApplications();
        desktop->settleFingerprints();
        return idOf(*desktop, 12) == "org.example.editor";
    }));
}

// The executable's file is known without asking its file system, which may be a mount that
// stopped answering: the recheck of every process reads it.
TEST(ProcFs, TheExecutablesFileIsKnownWithoutWaitingOnItsMount) {
    test::TemporaryFolder folder;
    test::StalledMount stalled(folder.path() / "stalled");
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    fs::create_directories(folder.path() / "proc" / "12");
    fs::create_directory_symlink(stalled.path(), folder.path() / "proc" / "12" / "exe");
    auto read = std::async(std::launch::async, [&] { return ProcFs(folder.path() / "proc").executableFile(12); });
    const bool answered = read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!answered)
        stalled.cut();  // lets the held read end, and the test with it
    const auto file = read.get();
    ASSERT_TRUE(answered) << "the read waited on the mount";
    struct stat beside {};
    ASSERT_EQ(::stat(folder.path().c_str(), &beside), 0);
    ASSERT_TRUE(file);
    EXPECT_NE(file->device, beside.st_dev);
    EXPECT_EQ(file->inode, ino_t(FUSE_ROOT_ID)) << "not the mount's own root";
}

// Pids are handed out in turn: one handed out since the last scan may be a known pid
// reused, and is read anew at once, also after the numbers wrapped around.
TEST_F(WorkspaceScan, AKnownPidHandedOutAgainIsReadAtTheNextScan) {
    struct Case {
        ProcessId before;
        ProcessId after;
    };
    for (const Case c : {Case{12, 14}, Case{30, 13}}) {
        SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after));
        proc.lastPid(c.before);
        start(13, "editor", 100);
        auto desktop = workspace();
        ASSERT_EQ(idOf(*desktop, 13), "org.example.editor");
        proc.end(13);
        start(13, "mail", 200);
        proc.lastPid(c.after);
        const auto events = desktop->takeEvents();
        EXPECT_NE(std::find(events.begin(), events.end(),
                            WorkspaceEvent{WorkspaceEventKind::launched, "org.example.mail", 13}),
                  events.end());
        EXPECT_EQ(idOf(*desktop, 13), "org.example.mail");
        proc.end(13);
    }
}

TEST_F(WorkspaceScan, PidReusedWhileNobodyLookedIsANewProcess) {
    // A kernel thread is never read again between scans a second apart: it cannot exec.
    proc.process(13, "/nonexistent");
    proc.running(13, "kworker/0:1", 400, 2);
    auto desktop = workspace();
    ASSERT_EQ(idOf(*desktop, 13), std::nullopt);
    // Between two scans far apart it ended and the mail program got its pid.
    proc.end(13);
    start(13, "mail", 500);
    std::this_thread::sleep_for(LinuxWorkspace::recheckInterval);
    EXPECT_EQ(idOf(*desktop, 13), "org.example.mail");
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// The windows a desktop shows, as the test sets them.
class FakeWindows final : public DesktopWindows {
public:
    explicit FakeWindows(std::map<ProcessId, std::set<std::string>>& classes) : classes_(classes) {}
    int eventDescriptor() const override { return -1; }
    bool takeFocusChange() override { return false; }
    std::optional<Focus> focus() override { return std::nullopt; }
    std::set<ProcessId> windowOwners() override {
        std::set<ProcessId> owners;
        for (const auto& [pid, classes] : classes_)
            owners.insert(pid);
        return owners;
    }
    std::map<ProcessId, std::set<std::string>> windowClasses() override { return classes_; }
    bool requestClose(ProcessId) override { return false; }
    std::set<ProcessId> desktopProcesses() override { return {}; }

private:
    std::map<ProcessId, std::set<std::string>>& classes_;
};

// A shell that execs a changed copy of a ruled program: its window's class is the
// application's, whenever the window shows, and each program is told by its own name.
// 20 shows its window after the exec, before the workspace read it; 21 had shown one
// before its exec.
TEST_F(WorkspaceScan, AProcessIsLookedAtByItsWindowsAfterEveryExec) {
    std::ofstream(bin / "editor") << "the editor's own bytes";
    std::ofstream(bin / "changed") << "the editor's own byteZ";
    std::ofstream(bin / "other") << "the editor's own byteY";
    std::ofstream(bin / "sh") << "a shell";
    for (ProcessId pid : {20, 21}) {
        proc.process(pid, (bin / "sh").string());
        proc.running(pid, "sh", 100 + std::uint64_t(pid));
    }
    std::map<ProcessId, std::set<std::string>> windows;
    LinuxWorkspace desktop(AppIdentifier(readDesktopEntries({apps}), {apps}), std::make_unique<FakeWindows>(windows),
                           nullptr, ProcFs(proc.root()));
    desktop.setRuledApplications({"org.example.editor"});
    desktop.settleFingerprints();
    using Told = std::pair<ProcessId, std::string>;
    std::vector<Told> told;
    const auto take = [&] {
        desktop.settleFingerprints();
        for (const auto& recognition : desktop.takeRecognitions())
            told.emplace_back(recognition.processIdentifier, recognition.executable);
    };
    EXPECT_EQ(idOf(desktop, 20), std::nullopt);
    windows[21] = {"Editor"};
    EXPECT_EQ(idOf(desktop, 21), "org.example.editor");

    proc.exec(20, (bin / "changed").string(), "changed", 120);
    windows[20] = {"Editor"};
    EXPECT_EQ(idOf(desktop, 20), "org.example.editor");

    proc.exec(21, (bin / "other").string(), "other", 121);
    EXPECT_TRUE(withinRecheck([&] {
        desktop.runningApplications();
        take();
        return std::ranges::count(told, Told{21, "other"}) > 0;
    }));
    EXPECT_EQ(idOf(desktop, 21), "org.example.editor");
    EXPECT_EQ(told, (std::vector<Told>{{21, "sh"}, {20, "changed"}, {21, "other"}}));
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// A ruled application's executable copied under another name is known by its content;
// a file of the same size with other bytes, or of another size, is not. Each copy is
// told once, however many processes run it.
TEST_F(WorkspaceScan, ACopyOfARuledExecutableIsKnownByItsContent) {
    std::ofstream(bin / "editor") << "the editor's own bytes";
    std::ofstream(bin / "notes") << "the editor's own bytes";
    std::ofstream(bin / "other") << "the editor's own byteZ";
    std::ofstream(bin / "mail") << "mail";
    start(10, "notes", 100);
    start(11, "other", 110);
    start(12, "mail", 120);
    start(13, "notes", 130);
    auto desktop = workspace();
    EXPECT_EQ(idOf(*desktop, 10), std::nullopt) << "nothing is ruled yet";
    desktop->setRuledApplications({"org.example.editor"});
    desktop->settleFingerprints();
    EXPECT_EQ(idOf(*desktop, 10), "org.example.editor");
    EXPECT_EQ(idOf(*desktop, 13), "org.example.editor");
    EXPECT_EQ(idOf(*desktop, 11), std::nullopt);
    EXPECT_EQ(idOf(*desktop, 12), "org.example.mail");
    const auto told = desktop->takeRecognitions();
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].bundleIdentifier, "org.example.editor");
    EXPECT_EQ(told[0].executable, (bin / "notes").string());
    // One started later is known once a scan met it and its files were read.
    start(14, "notes", 140);
    desktop->runningApplications();
    desktop->settleFingerprints();
    EXPECT_EQ(idOf(*desktop, 14), "org.example.editor");
    EXPECT_TRUE(desktop->takeRecognitions().empty());
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// A copy named like another application's program is judged by its content first, and
// a program run through the dynamic loader is the program the loader runs; the other
// application's own program stays its own.
TEST_F(WorkspaceScan, ContentBeatsTheNameAndTheLoaderRunsItsProgram) {
    std::ofstream(bin / "editor") << "the editor's own bytes";
    const auto home = proc.base() / "home";
    fs::create_directories(home);
    std::ofstream(home / "mail") << "the editor's own bytes";
    const auto loader = home / "ld-linux-x86-64.so.2";
    std::ofstream(loader) << "a loader";
    proc.process(20, (home / "mail").string());
    proc.running(20, "mail", 200);
    proc.process(21, loader.string(), "0::/\n", {},
                 {loader.string(), "--argv0", "mail", (bin / "editor").string(), "--new-window"});
    proc.running(21, "ld-linux-x86-64", 210);
    // The loader maps the program it runs: that, not its arguments, tells the program.
    struct stat editor {};
    ASSERT_EQ(::stat((bin / "editor").c_str(), &editor), 0);
    std::ofstream(proc.root() / "21" / "maps")
        << "55d0c0000000-55d0c0001000 r-xp 00000000 " << std::hex << major(editor.st_dev) << ':'
        << minor(editor.st_dev) << std::dec << ' ' << editor.st_ino << "    " << (bin / "editor").string() << '\n';
    start(22, "mail", 220);
    auto desktop = workspace();
    desktop->setRuledApplications({"org.example.editor"});
    desktop->settleFingerprints();
    EXPECT_EQ(idOf(*desktop, 20), "org.example.editor") << "the copy named like mail's program";
    EXPECT_EQ(idOf(*desktop, 21), "org.example.editor") << "the program run through the loader";
    EXPECT_EQ(idOf(*desktop, 22), "org.example.mail");
    std::set<std::string> told;
    for (const auto& recognition : desktop->takeRecognitions())
        told.insert(recognition.executable);
    EXPECT_EQ(told, (std::set<std::string>{(home / "mail").string(), (bin / "editor").string()}));
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// A ruled application whose entry names a program on a mount that stopped answering (a
// network share gone, a FUSE daemon stopped) leaves the pass going: the rules are taken
// at once, and a copy of another ruled program is still known by its content meanwhile.
TEST_F(WorkspaceScan, AProgramOnAMountThatNeverAnswersHoldsNoPass) {
    const auto share = proc.base() / "share";
    fs::create_directories(share);
    std::ofstream(share / "viewer") << "the viewer's own bytes";
    std::ofstream(apps / "org.example.viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=viewer\nExec=" << (share / "viewer").string() << "\n";
    std::ofstream(bin / "editor") << "the editor's own bytes";
    std::ofstream(bin / "notes") << "the editor's own bytes";
    auto desktop = workspace();
    // The program was there when the entries were read; its share stops answering after.
    test::StalledMount stalled(share);
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    start(10, "notes", 100);
    auto ruled = std::async(std::launch::async,
                            [&] { desktop->setRuledApplications({"org.example.editor", "org.example.viewer"}); });
    const bool taken = ruled.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!taken)
        stalled.cut();  // lets the held look-up end, and the test with it
    ruled.wait();
    ASSERT_TRUE(taken) << "the rules waited on a program on a mount that never answers";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (idOf(*desktop, 10) != "org.example.editor" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(idOf(*desktop, 10), "org.example.editor") << "the copy was not known while the share held";
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// Lists until `condition` holds, for at most a minute.
bool withinAMinute(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A process whose identity only a file on a mount that stopped answering tells (a script
// among its arguments, the .flatpak-info under its root, its sandbox's installation) leaves
// the pass answering: it is known as nothing while the mount holds, a copy of a ruled program
// is still known by its content meanwhile, and the process is judged (and its launch told)
// once the mount lets go.
TEST_F(WorkspaceScan, AnIdentityOnAMountThatNeverAnswersHoldsNoPass) {
    std::ofstream(bin / "editor") << "the editor's own bytes";
    std::ofstream(bin / "notes") << "the editor's own bytes";
    const auto script = bin / "window";
    std::ofstream(script) << "#!/bin/sh\necho\n";
    const auto window = apps / "org.example.window.desktop";
    std::ofstream(window) << "[Desktop Entry]\nType=Application\nName=window\nExec=" << script.string() << "\n";
    std::error_code error;
    const auto shell = fs::canonical("/bin/sh", error).string();
    struct Case {
        const char* name;
        std::function<void(ProcessId, const fs::path&)> start;
        std::optional<std::string> once;  // its identity once the mount let go
    };
    const std::vector<Case> cases{
        {"a script on the mount among its arguments",
         [&](ProcessId pid, const fs::path& share) {
             proc.process(pid, shell, "0::/\n",
                          {"GIO_LAUNCHED_DESKTOP_FILE=" + window.string(),
                           "GIO_LAUNCHED_DESKTOP_FILE_PID=" + std::to_string(pid)},
                          {"/bin/sh", (share / "window").string()});
             proc.running(pid, "sh", 100 + std::uint64_t(pid));
         },
         std::nullopt},
        {"its root on the mount",
         [&](ProcessId pid, const fs::path& share) {
             start(pid, "mail", 100 + std::uint64_t(pid));
             proc.rootAt(pid, share);
         },
         "org.example.mail"},
        {"its sandbox's installation on the mount",
         [&](ProcessId pid, const fs::path&) {
             proc.process(pid, (bin / "mail").string(), "0::/app.slice/app-flatpak-org.example.mail-1.scope\n");
             proc.running(pid, "mail", 100 + std::uint64_t(pid));
         },
         "org.example.mail"},
    };
    ProcessId pid = 18;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's are gone: what runs at the start is not launched later.
        proc.end(pid);
        proc.end(pid + 1);
        pid += 2;
        const auto share = proc.base() / ("share" + std::to_string(pid));
        fs::create_directories(share);
        LinuxWorkspace desktop(AppIdentifier(readDesktopEntries({apps}), {apps},
                                             SandboxInstalls({share / "flatpak"}, share / "snap")),
                               nullptr, nullptr, ProcFs(proc.root()));
        desktop.setRuledApplications({"org.example.editor"});
        desktop.settleFingerprints();
        desktop.takeEvents();
        test::StalledMount stalled(share);
        if (!stalled.mounted())
            GTEST_SKIP() << "needs the right to mount a FUSE file system";
        c.start(pid, share);
        start(pid + 1, "notes", 100 + std::uint64_t(pid) + 1);
        auto listed = std::async(std::launch::async, [&] { return desktop.runningApplications(); });
        const bool answered = listed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!answered)
            stalled.cut();  // lets the held look-up end, and the test with it
        listed.wait();
        EXPECT_TRUE(answered) << "the pass waited on a file on a mount that never answers";
        if (!answered)
            continue;
        EXPECT_TRUE(withinAMinute([&] { return idOf(desktop, pid + 1) == "org.example.editor"; }))
            << "the copy was not known while the mount held";
        EXPECT_EQ(idOf(desktop, pid), std::nullopt) << "known before its identity was told";

        stalled.cut();
        std::vector<WorkspaceEvent> events;
        const auto launched = [&] {
            return std::ranges::find(events, WorkspaceEvent{WorkspaceEventKind::launched, *c.once, pid}) !=
                   events.end();
        };
        EXPECT_TRUE(withinAMinute([&] {
            auto more = desktop.takeEvents();
            events.insert(events.end(), more.begin(), more.end());
            return idOf(desktop, pid) == c.once && (!c.once || launched());
        })) << "not judged, or its launch not told, once the mount let go";
    }
}

// An entry naming a program on a mount that stopped answering holds up neither the start
// nor the other entries: its program is known by its name alone, and a copy of a ruled
// program by its content.
TEST_F(WorkspaceScan, AnEntryOnAMountThatNeverAnswersHoldsNoStart) {
    const auto share = proc.base() / "share";
    test::StalledMount stalled(share);
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    std::ofstream(apps / "org.example.viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=viewer\nExec=" << (share / "viewer").string() << "\n";
    std::ofstream(bin / "editor") << "the editor's own bytes";
    std::ofstream(bin / "notes") << "the editor's own bytes";
    std::ofstream(bin / "viewer") << "a viewer elsewhere";
    start(10, "notes", 100);
    start(11, "viewer", 110);
    auto made = std::async(std::launch::async, [&] { return workspace(); });
    const bool started = made.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!started)
        stalled.cut();  // lets the held look-up end, and the test with it
    auto desktop = made.get();
    ASSERT_TRUE(started) << "the start waited on a program on a mount that never answers";
    EXPECT_EQ(idOf(*desktop, 11), "org.example.viewer");
    desktop->setRuledApplications({"org.example.editor"});
    EXPECT_TRUE(withinAMinute([&] { return idOf(*desktop, 10) == "org.example.editor"; }))
        << "the copy was not known while the share held";
}

// A process whose /proc files the kernel holds (it waits on a mount that never answers)
// holds up no scan: a known one stays what it was known as, a new one is left unlisted
// while the others beside it are listed, and each is noted once.
TEST_F(WorkspaceScan, AProcessWhoseEntryNeverAnswersHoldsUpOnlyItself) {
    start(10, "editor", 100);
    auto desktop = workspace();
    ASSERT_EQ(idOf(*desktop, 10), "org.example.editor");
    test::StalledMount stalled(proc.base() / "held");
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    const auto hold = [&](ProcessId pid) {
        for (const char* name : {"stat", "comm", "status"}) {
            const auto file = proc.root() / std::to_string(pid) / name;
            fs::remove(file);
            fs::create_symlink(stalled.path() / name, file);
        }
    };
    hold(10);
    start(11, "mail", 110);
    hold(11);
    start(12, "mail", 120);

    std::vector<std::string> notes;
    const auto look = [&] {
        auto listed = std::async(std::launch::async, [&] { return desktop->runningApplications(); });
        const bool answered = listed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!answered)
            stalled.cut();  // lets the held read end, and the test with it
        listed.wait();
        auto more = desktop->takeNotes();
        notes.insert(notes.end(), more.begin(), more.end());
        return answered;
    };
    const auto noted = [&](ProcessId pid) {
        const std::string line = "process " + std::to_string(pid) + " ";
        return std::ranges::count_if(notes, [&](const std::string& note) { return note.starts_with(line); });
    };
    ASSERT_TRUE(look()) << "the scan waited on a process whose entry never answers";
    EXPECT_EQ(idOf(*desktop, 12), "org.example.mail") << "a new process waited behind a held one";
    // Past a recheck of every known process, and past the moment the held are noted.
    const auto past = std::chrono::steady_clock::now() + LinuxWorkspace::recheckInterval + LinuxWorkspace::kHeldAfter;
    ASSERT_TRUE(withinAMinute([&] {
        return look() && std::chrono::steady_clock::now() > past && noted(10) >= 1 && noted(11) >= 1;
    })) << testing::PrintToString(notes);
    EXPECT_EQ(idOf(*desktop, 10), "org.example.editor") << "a known process held was forgotten";
    EXPECT_EQ(idOf(*desktop, 11), std::nullopt) << "nothing is known of one never read";
    EXPECT_EQ(idOf(*desktop, 12), "org.example.mail");
    ASSERT_TRUE(look());
    EXPECT_EQ(noted(10), 1);
    EXPECT_EQ(noted(11), 1);
    EXPECT_EQ(noted(12), 0);
    const std::string said = "process 10 (editor) has not answered for 3 s: it is judged by what is known of it";
    EXPECT_EQ(std::ranges::count(notes, said), 1);

    // Once the mount lets go, the new one is read.
    stalled.cut();
    for (ProcessId pid : {10, 11}) {
        for (const char* name : {"stat", "comm", "status"})
            fs::remove(proc.root() / std::to_string(pid) / name);
    }
    proc.running(10, "editor", 100);
    proc.running(11, "mail", 110);
    EXPECT_TRUE(withinAMinute([&] { return look() && idOf(*desktop, 11) == "org.example.mail"; }));
    EXPECT_EQ(idOf(*desktop, 10), "org.example.editor");
}

}  // namespace
}  // namespace kestrova

// Quitting a blocked application on a real desktop: a test application with its
// desktop entry in a test XDG_DATA_HOME, blocked by a rule, asked with a close
// request and the card, then terminated and killed after its grace (run through
// tests/desktop/session.sh).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>

#include "../../platform/ElfProgram.h"
#include "../../platform/TestSupport.h"
#include "../DesktopSupport.h"
#include "app/catalogue/AppInfo.h"
#include "app/enforcer/AppQuitter.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/XdgAppCatalogue.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova::app {
namespace {
namespace quittingtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Child;

// One id and one program name per run: the workspace sees every process of the user
// and knows an application by its program's name, so two runs at once, or other tests'
// windows, must not be taken for the application blocked here.
const std::string kId = "org.kestrova.Blocked" + std::to_string(::getpid());
const std::string kProgram = "blocked-window-" + std::to_string(::getpid());

// A program the build made, or the copy of it a run as root staged where the ordinary user
// it runs a test as may read it (`variable` names that copy).
std::string builtProgram(const char* variable, const char* built) {
    const char* staged = std::getenv(variable);
    return staged && *staged ? staged : built;
}
const char* const kStagedWindow = "KESTROVA_TEST_STAGED_WINDOW";
const char* const kStagedUndumpable = "KESTROVA_TEST_STAGED_UNDUMPABLE";

class RecordingShield final : public Shield {
public:
    void show(const ShieldCardContent& card) override { cards.push_back(card); }
    void hide() override {}
    std::vector<ShieldCardContent> cards;
};

class Quitting : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.usable())
            GTEST_SKIP() << "no X server: run through tests/desktop/session.sh";
        environment.set("XDG_DATA_HOME", folder.path().string());
        applications = folder.path() / "applications";
        fs::create_directories(applications);
        program = folder.path() / kProgram;
        ASSERT_TRUE(test::ownCopy(builtProgram(kStagedWindow, KESTROVA_TEST_WINDOW), program));
        std::ofstream(applications / (kId + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Blocked\nIcon=blocked-icon\nExec="
            << program.string() << "\n";
        target.id = Uuid::random();
        target.kind = TargetKind::macApp(kId);
        target.nickname = "Blocked App";
        config.targets.push_back(target);
        decision.blockedApps.insert(kId);
        decision.statuses.emplace(target.id, TargetStatus::exhausted(std::nullopt));
    }

    std::unique_ptr<Child> launch(std::vector<std::string> arguments) {
        return launch(program, std::move(arguments),
                      {{"GIO_LAUNCHED_DESKTOP_FILE", (applications / (kId + ".desktop")).string()},
                       {"GIO_LAUNCHED_DESKTOP_FILE_PID", "{pid}"}});
    }

    std::unique_ptr<Child> launch(const fs::path& executable, std::vector<std::string> arguments,
                                  std::vector<std::pair<std::string, std::string>> variables) {
        arguments.insert(arguments.begin(), executable.string());
        auto child = std::make_unique<Child>(arguments, std::move(variables));
        auto window = child->ready();
        EXPECT_TRUE(window) << "the test application never showed its window";
        if (window) {
            EXPECT_TRUE(test::eventually([&] { return display.managed(*window); }));
        }
        return child;
    }

    // Started by a shell that execs it only after `pass` has read the shell, as
    // `sh -c 'sleep 1; exec PROGRAM'` does a second later; a FIFO holds the shell
    // instead of a second. With `movedOver`, the shell is a copy run from the program's
    // own path, and moves `movedOver` there just before the exec, as
    // `~/x1 -c 'sleep 1; mv ~/blk1 ~/x1; exec ~/x1'` does.
    std::unique_ptr<Child> execdLater(const fs::path& executable, std::vector<std::string> arguments,
                                      const std::function<void()>& pass, const fs::path& movedOver = {}) {
        const auto fifo = folder.path() / "gate";
        fs::remove(fifo);
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto shell = fs::canonical("/bin/sh");
        if (movedOver.empty()) {
            arguments.insert(arguments.begin(), {"/bin/sh", "-c", "read go < \"$0\"; exec \"$@\"", fifo.string(),
                                                 executable.string()});
        } else {
            fs::copy_file(shell, executable, fs::copy_options::overwrite_existing);
            shell = executable;
            arguments.insert(arguments.begin(),
                             {shell.string(), "-c", "read go < \"$0\"; mv -f \"$1\" \"$2\"; shift; exec \"$@\"",
                              fifo.string(), movedOver.string(), executable.string()});
        }
        auto child = std::make_unique<Child>(arguments);
        EXPECT_TRUE(test::eventually([&] {
            std::error_code error;
            return fs::read_symlink("/proc/" + std::to_string(child->pid()) + "/exe", error) == shell;
        }));
        pass();
        int fd = -1;
        EXPECT_TRUE(test::eventually([&] {
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // once the shell waits
            return fd >= 0;
        }));
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "go\n", 3), 3);
            ::close(fd);
        }
        auto window = child->ready();
        EXPECT_TRUE(window) << "the program never showed its window";
        if (window) {
            EXPECT_TRUE(test::eventually([&] { return display.managed(*window); }));
        }
        return child;
    }

    std::vector<std::string> logged() const {
        std::vector<std::string> lines;
        for (const auto& line : systemLog.lines())
            lines.push_back(line.message);
        return lines;
    }

    test::TestDisplay display;
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    fs::path applications;
    fs::path program;  // the test window under this run's own name
    LinuxSystemClock clock;
    MemoryDefaultsStore defaults;
    MemorySystemLog systemLog;
    SharedStore store{defaults, clock, systemLog, SharedStore::applicationIdentifier()};
    RecordingShield shield;
    ShieldGate gate;
    Target target;
    Config config;
    Decision decision;
};

TEST_F(Quitting, BlockedApplicationIsAskedThenForcedAfterItsGrace) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int endsWith;  // exit code, or minus the signal
        bool forced;
    };
    const std::vector<Case> cases{
        {"closes its window on request", {}, 0, false},
        {"ignores the request", {"--ignore-close"}, -SIGTERM, true},
        {"ignores the request and SIGTERM", {"--ignore-close", "--ignore-term"}, -SIGKILL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        systemLog.clear();
        shield.cards.clear();
        auto child = launch(c.arguments);
        LinuxWorkspace workspace(AppIdentifier(readDesktopEntries({applications}), {applications}));
        XdgAppCatalogue catalogue({applications}, "en_US");
        AppInfo info(catalogue);
        // Read before the first pass, as the program's start reads it.
        info.refresh();
        info.settle();
        ShieldGate freshGate;
        AppQuitter quitter(workspace, store, clock, shield, freshGate, info);

        // Passes as the enforcer runs them, a little faster, until the application is gone.
        const auto asked = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::duration> endedAfter;
        while (!endedAfter && std::chrono::steady_clock::now() < asked + 120s) {
            quitter.enforceApps(decision, config, RuntimeState{}, clock.now());
            if (child->ended(100ms))
                endedAfter = std::chrono::steady_clock::now() - asked;
        }
        ASSERT_TRUE(endedAfter) << "still running";
        auto status = child->ended();
        EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -WTERMSIG(*status), c.endsWith);

        // Launched a moment ago: the short grace, shown on the one card.
        ASSERT_EQ(shield.cards.size(), 1U);
        EXPECT_EQ(shield.cards[0].name, "Blocked App");
        EXPECT_EQ(shield.cards[0].icon, "blocked-icon");
        EXPECT_NEAR(*shield.cards[0].grace, 2, 0.01);
        std::vector<std::string> expected{"asked Blocked App to quit: Used up for today"};
        if (c.forced) {
            expected.push_back("force quit Blocked App");
            EXPECT_GE(*endedAfter, 1900ms) << "forced before its grace ran out";
        }
        EXPECT_EQ(logged(), expected);
    }
}

// What a user tries in one command to keep a blocked application open: another name,
// a link named like a program the desktop needs, a launch variable naming another
// entry. Each is asked to quit and forced like the application itself, and its
// processes (the window and two helpers) are asked, logged and forced as one.
TEST_F(Quitting, DisguisesAreClosedAndAnApplicationIsAskedAndForcedOnce) {
    const std::string tag = std::to_string(::getpid());
    const fs::path renamed = folder.path() / ("notes-" + tag);
    fs::copy_file(program, renamed);
    const fs::path login = folder.path() / "login";
    fs::create_symlink(program, login);
    const std::string spared = "org.kestrova.Spared" + tag;
    std::ofstream(applications / (spared + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Spared\nExec=/usr/bin/true\n";
    struct Case {
        const char* name;
        fs::path executable;
        std::vector<std::pair<std::string, std::string>> variables;
        std::optional<std::string> recognised;  // the line recognising it by content
    };
    const std::vector<Case> cases{
        {"a renamed copy", renamed, {}, "recognised Blocked App by its content: " + renamed.string()},
        {"a link named login", login, {}, std::nullopt},
        {"a launch variable naming an unblocked entry", program,
         {{"GIO_LAUNCHED_DESKTOP_FILE", (applications / (spared + ".desktop")).string()},
          {"GIO_LAUNCHED_DESKTOP_FILE_PID", "{pid}"}},
         std::nullopt},
        {"a launch variable naming a file of the home", program,
         {{"GIO_LAUNCHED_DESKTOP_FILE", (folder.path() / "anything.desktop").string()},
          {"GIO_LAUNCHED_DESKTOP_FILE_PID", "{pid}"}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        systemLog.clear();
        auto child = launch(c.executable, {"--ignore-close", "--spawn", "--spawn"}, c.variables);
        LinuxWorkspace workspace(AppIdentifier(readDesktopEntries({applications}), {applications}));
        XdgAppCatalogue catalogue({applications}, "en_US");
        AppInfo info(catalogue);
        // Read before the first pass, as the program's start reads it.
        info.refresh();
        info.settle();
        ShieldGate freshGate;
        MemoryDefaultsStore suite;
        SharedStore passStore{suite, clock, systemLog, SharedStore::applicationIdentifier()};
        AppQuitter quitter(workspace, passStore, clock, shield, freshGate, info);
        // Its processes as the workspace lists them; an orphaned helper that was killed
        // may stay a zombie until someone reaps it, and counts as gone.
        std::set<ProcessId> seen;
        const auto gone = [](ProcessId pid) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            return !std::getline(stat, line) || line.find(") Z ") != std::string::npos;
        };
        const auto giveUp = std::chrono::steady_clock::now() + 120s;
        while (!child->ended(100ms) && std::chrono::steady_clock::now() < giveUp) {
            quitter.enforceApps(decision, config, RuntimeState{}, clock.now());
            for (const auto& app : workspace.runningApplications()) {
                if (app.bundleIdentifier == kId)
                    seen.insert(app.processIdentifier);
            }
        }
        ASSERT_TRUE(child->ended()) << "still running";
        EXPECT_EQ(seen.size(), 3U) << "the window and its two helpers, as one application";
        // The helpers ignore SIGTERM: killed in a later pass, with no line of their own.
        EXPECT_TRUE(test::eventually([&] {
            quitter.enforceApps(decision, config, RuntimeState{}, clock.now());
            return std::ranges::all_of(seen, gone);
        }));
        std::vector<std::string> expected;
        if (c.recognised)
            expected.push_back(*c.recognised);
        expected.push_back("asked Blocked App to quit: Used up for today");
        expected.push_back("force quit Blocked App");
        EXPECT_EQ(logged(), expected);
    }
}

// The X server's view, written as any client may: a property on any window, a window of
// the test's own typed as a panel.
class Properties {
public:
    explicit Properties(test::TestDisplay& display) : display_(display) {}

    void set(std::uint32_t window, const char* property, std::uint32_t type, std::uint32_t value) {
        xcb_change_property(display_.connection(), XCB_PROP_MODE_REPLACE, window, display_.atom(property),
                            type, 32, 1, &value);
        xcb_flush(display_.connection());
    }
    void setPid(std::uint32_t window, pid_t pid) {
        set(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, static_cast<std::uint32_t>(pid));
    }
    void setDock(std::uint32_t window) {
        set(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, display_.atom("_NET_WM_WINDOW_TYPE_DOCK"));
    }
    std::optional<std::uint32_t> pid(std::uint32_t window) {
        auto* connection = display_.connection();
        auto* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, display_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        std::optional<std::uint32_t> value;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            value = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    }
    void restorePid(std::uint32_t window, std::optional<std::uint32_t> value) {
        if (value)
            set(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, *value);
        else
            xcb_delete_property(display_.connection(), window, display_.atom("_NET_WM_PID"));
        xcb_flush(display_.connection());
    }
    std::uint32_t checkWindow() {
        const auto check = display_.windows(display_.root(), "_NET_SUPPORTING_WM_CHECK");
        return check.empty() ? 0 : check.front();
    }
    // A mapped panel window of this process's own, until the end of the case.
    std::uint32_t dock() {
        auto* connection = display_.connection();
        const std::uint32_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, display_.root(), 0, 0, 200, 24, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        setDock(window);
        xcb_map_window(connection, window);
        xcb_flush(connection);
        docks_.push_back(window);
        return window;
    }
    ~Properties() {
        for (auto window : docks_)
            xcb_destroy_window(display_.connection(), window);
        xcb_flush(display_.connection());
    }

private:
    test::TestDisplay& display_;
    std::vector<std::uint32_t> docks_;
};

// What a user does in one command to keep the blocked application open after Kestrova
// starts again: write the user's own desktop entries over the installed one, make the
// application look like part of the desktop through window properties, or run it in a
// sandbox of their own naming an allowed application. The workspace is made as Kestrova
// makes it at a start, from the session's folders. Each is asked, then forced at the
// first pass after its grace.
TEST_F(Quitting, WhatItsUserWritesNeitherHidesNorSparesAnApplication) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the installed entry is a file root owns: only root can make one";
    const std::string tag = std::to_string(::getpid());
    // The application as installed: its entry in a system folder, none of the user's. The
    // user's data folder holds everything below it, so the system's lies elsewhere.
    test::TemporaryFolder installed;
    const fs::path system = installed.path() / "system";
    fs::create_directories(system / "applications");
    fs::rename(applications / (kId + ".desktop"), system / "applications" / (kId + ".desktop"));
    environment.set("XDG_DATA_DIRS", system.string());
    const fs::path renamed = folder.path() / ("notes-" + tag);
    fs::copy_file(program, renamed);
    // An allowed application installed as Flatpak installs it, for the user.
    const std::string allowed = "org.kestrova.Allowed" + tag;
    const fs::path allowedFiles = folder.path() / "flatpak/app" / allowed / "current/active/files";
    fs::create_directories(allowedFiles / "bin");
    fs::copy_file("/usr/bin/true", allowedFiles / "bin/allowed");
    // A root of the user's own: the machine's programs and /tmp (the program, the X
    // socket) bound in, and a .flatpak-info naming the allowed application.
    const fs::path chroot = folder.path() / "root";
    for (const char* dir : {"usr", "tmp", "etc", "proc"})
        fs::create_directories(chroot / dir);
    std::string binds;
    for (const char* dir : {"bin", "lib", "lib64", "sbin"}) {
        const fs::path host = fs::path("/") / dir;
        if (fs::is_symlink(host)) {
            fs::create_symlink(fs::read_symlink(host), chroot / dir);
        } else if (fs::is_directory(host)) {
            fs::create_directories(chroot / dir);
            binds += std::string(" ") + dir;
        }
    }
    std::ofstream(chroot / ".flatpak-info") << "[Application]\nname=" << allowed << "\n";
    // A root of one's own needs user namespaces, which some containers refuse.
    const bool namespaces = test::exitedCleanly(test::runTogether({{"/usr/bin/unshare", "-Urm", "/bin/true"}})[0]);
    const std::vector<std::string> sandbox{
        "/usr/bin/unshare", "-Urm", "/bin/sh", "-c",
        "for dir in usr tmp etc" + binds + "; do mount --rbind /$dir " + chroot.string() +
            "/$dir || exit 9; done; exec /usr/sbin/chroot " + chroot.string() + " \"$0\" \"$@\""};

    const fs::path user = applications;
    const auto write = [&](const std::string& id, const std::string& body) {
        std::ofstream(user / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=" << id << "\n" << body;
    };
    Properties properties(display);
    const std::uint32_t check = properties.checkWindow();
    ASSERT_NE(check, 0U);
    const auto managerPid = properties.pid(check);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        fs::path executable;
        std::function<void(pid_t, std::uint32_t)> spoof;
        std::vector<std::pair<std::string, std::string>> variables = {};
        std::vector<std::string> wrapper = {};
        std::optional<std::string> recognised = std::nullopt;
    };
    const auto none = [] {};
    const auto untouched = [](pid_t, std::uint32_t) {};
    const std::vector<Case> cases{
        {"the user's entry hides it", [&] { write(kId, "Hidden=true\n"); }, program, untouched},
        {"the user's entry of its id runs another program", [&] { write(kId, "Exec=/usr/bin/true\n"); },
         program, untouched},
        {"the user's entry of its own runs its program", [&] { write(kProgram, "Exec=" + program.string() + "\n"); },
         program, untouched},
        {"launched from the user's entry of its own", [&] { write(kProgram, "Exec=" + program.string() + "\n"); },
         program, untouched,
         {{"GIO_LAUNCHED_DESKTOP_FILE", (user / (kProgram + ".desktop")).string()},
          {"GIO_LAUNCHED_DESKTOP_FILE_PID", "{pid}"}}},
        {"a renamed copy while the user's entry hides it", [&] { write(kId, "Hidden=true\n"); }, renamed,
         untouched, {}, {}, "recognised Blocked App by its content: " + renamed.string()},
        {"its pid on the window manager's check window", none, program,
         [&](pid_t pid, std::uint32_t) { properties.setPid(check, pid); }},
        {"its pid on a panel window", none, program,
         [&](pid_t pid, std::uint32_t) { properties.setPid(properties.dock(), pid); }},
        {"its own window typed as a panel", none, program,
         [&](pid_t, std::uint32_t window) { properties.setDock(window); }},
        {"the root's check pointing at its window", none, program,
         [&](pid_t, std::uint32_t window) {
             properties.set(display.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, window);
         }},
        {"a .flatpak-info naming an allowed application", none, program, untouched, {}, sandbox},
    };
    const auto restore = [&] {
        properties.restorePid(check, managerPid);
        properties.set(display.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, check);
        for (const auto& entry : fs::directory_iterator(user))
            fs::remove(entry.path());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.wrapper.empty() && !namespaces) {
            std::cerr << "skipped \"" << c.name << "\": this machine refuses user namespaces\n";
            continue;
        }
        systemLog.clear();
        shield.cards.clear();
        c.prepare();
        std::vector<std::string> arguments = c.wrapper;
        arguments.push_back(c.executable.string());
        arguments.push_back("--ignore-close");
        auto child = std::make_unique<Child>(arguments, c.variables);
        const auto window = child->ready();
        ASSERT_TRUE(window) << "the application never showed its window";
        ASSERT_TRUE(test::eventually([&] { return display.managed(*window); }));
        c.spoof(child->pid(), *window);
        // Kestrova starting again: what it knows of applications is read afresh.
        LinuxWorkspace workspace(AppIdentifier::fromSystem());
        XdgAppCatalogue catalogue(applicationFolders(), "en_US");
        AppInfo info(catalogue);
        // Read before the first pass, as the program's start reads it.
        info.refresh();
        info.settle();
        ShieldGate freshGate;
        MemoryDefaultsStore suite;
        SharedStore passStore{suite, clock, systemLog, SharedStore::applicationIdentifier()};
        AppQuitter quitter(workspace, passStore, clock, shield, freshGate, info);

        std::optional<Date> graceEnds;
        bool passedItsGrace = false;
        // Passes until it ends, or one after its grace: a busy machine may need more of them.
        const auto giveUp = std::chrono::steady_clock::now() + 120s;
        while (!child->ended(100ms) && std::chrono::steady_clock::now() < giveUp) {
            const Date now = clock.now();
            quitter.enforceApps(decision, config, RuntimeState{}, now);
            if (!graceEnds && !shield.cards.empty())
                graceEnds = now.adding(*shield.cards.front().grace);
            passedItsGrace = graceEnds && now >= *graceEnds;
            // The pass after its grace forced it: it ends, however long a busy machine takes
            // to deliver the kill, and no other pass may be needed.
            if (passedItsGrace) {
                ASSERT_TRUE(child->ended(60s)) << "still running a pass after its grace";
                break;
            }
        }
        EXPECT_TRUE(child->ended()) << "still running";
        ASSERT_TRUE(graceEnds) << "never asked to quit";
        std::vector<std::string> expected;
        if (c.recognised)
            expected.push_back(*c.recognised);
        expected.push_back("asked Blocked App to quit: Used up for today");
        expected.push_back("force quit Blocked App");
        EXPECT_EQ(logged(), expected);
        restore();
    }
}

// Runs one test of this program again as the ordinary user nobody, a member of
// `group` as well: what a process may read of another is decided by their user, and
// root reads everything. What that user needs (this program, the test window, the
// undumpable library, the X authority) is copied into `folder`, as the build tree may lie
// in a folder only root may enter.
bool passesAsOrdinaryUser(const std::string& test, const fs::path& folder, gid_t group,
                          test::ScopedEnvironment& environment) {
    constexpr uid_t nobody = 65534;
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (const char* authority = std::getenv("XAUTHORITY")) {
        const auto copy = folder / "Xauthority";
        fs::copy_file(authority, copy, fs::copy_options::overwrite_existing);
        if (::chown(copy.c_str(), nobody, nobody) != 0)
            return false;
        environment.set("XAUTHORITY", copy.string());
    }
    const auto staged = [&folder](const fs::path& built) {
        const auto copy = folder / ("staged-" + built.filename().string());
        fs::copy_file(built, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        return copy.string();
    };
    environment.set(kStagedWindow, staged(KESTROVA_TEST_WINDOW));
    environment.set(kStagedUndumpable, staged(KESTROVA_TEST_UNDUMPABLE));
    const auto self = staged(fs::read_symlink("/proc/self/exe"));
    // It starts in `folder`: the working folder it would inherit may be one it cannot enter.
    const auto statuses = test::runTogether({{"/usr/bin/env", "-C", folder.string(), "/usr/bin/setpriv",
                                              "--reuid=" + std::to_string(nobody),
                                              "--regid=" + std::to_string(nobody),
                                              "--groups=" + std::to_string(group), "--", self,
                                              "--gtest_filter=" + test}});
    return test::exitedCleanly(statuses[0]);
}

// A group of the user's other than its own, which it may give a setgid program.
std::optional<gid_t> otherGroup() {
    std::vector<gid_t> groups(std::size_t(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(std::size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
    for (gid_t group : groups) {
        if (group != ::getegid())
            return group;
    }
    return std::nullopt;
}

// Changes one byte of the test window's mark, which the loader maps read-only.
bool changeOneByte(const fs::path& file) {
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(io), {}};
    const auto at = bytes.find("KESTROVA-TEST-WINDOW-MARK:");
    if (at == std::string::npos)
        return false;
    io.clear();
    io.seekp(std::streamoff(at));
    io.put('J');
    return io.good();
}

// An application as the system installs it, for the run as an ordinary user: its program
// in /usr/local/bin, named bare by its entry in /usr/local/share/applications. Both go
// again at the end.
class InstalledApplication {
public:
    static constexpr const char* idVariable = "KESTROVA_TEST_INSTALLED_ID";
    static constexpr const char* programVariable = "KESTROVA_TEST_INSTALLED_PROGRAM";

    InstalledApplication()
        : id_("org.kestrova.Installed" + std::to_string(::getpid())),
          program_("/usr/local/bin/kestrova-installed-" + std::to_string(::getpid())),
          entry_("/usr/local/share/applications/" + id_ + ".desktop"),
          lock_(test::SystemFoldersLock::take()) {
        std::error_code error;
        madeFolder_ = !fs::exists(entry_.parent_path(), error);
        fs::create_directories(entry_.parent_path(), error);
        made_ = test::ownCopy(KESTROVA_TEST_WINDOW, program_) &&
                (std::ofstream(entry_) << "[Desktop Entry]\nType=Application\nName=Installed\nExec="
                                       << program_.filename().string() << "\n")
                    .good();
    }
    ~InstalledApplication() {
        std::error_code ignored;
        fs::remove(entry_, ignored);
        fs::remove(program_, ignored);
        // A folder of applications left there would hold the desktop's caches from then on.
        if (madeFolder_)
            fs::remove_all(entry_.parent_path(), ignored);
    }
    InstalledApplication(const InstalledApplication&) = delete;
    InstalledApplication& operator=(const InstalledApplication&) = delete;

    // Tells the run as an ordinary user where it is.
    void announce(test::ScopedEnvironment& environment) const {
        if (made_) {
            environment.set(idVariable, id_);
            environment.set(programVariable, program_.string());
        }
    }

private:
    std::string id_;
    fs::path program_;
    fs::path entry_;
    bool made_ = false;
    bool madeFolder_ = false;
    // Held until the folder is as it was: another run of this suite, or its package test,
    // would otherwise find or take away this one's folder.
    test::SystemFoldersLock lock_;
};

// Maps one file 65,000 times under a path of about 4,000 bytes (a maps file of about
// 270 MB), says "ready", then sleeps, or forks itself over and over (a new pid each time,
// each with the same mappings).
const char* const kManyMappings =
    "import ctypes, os, sys, time\n"
    "libc = ctypes.CDLL(None, use_errno=True)\n"
    "libc.mmap.restype = ctypes.c_void_p\n"
    "libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]\n"
    "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
    "for _ in range(65000):\n"
    "    if libc.mmap(None, 4096, 1, 2, fd, 0) in (None, ctypes.c_void_p(-1).value):\n"
    "        sys.exit('mmap: ' + os.strerror(ctypes.get_errno()))\n"
    "print('ready', flush=True)\n"
    "while sys.argv[2] == 'fork':\n"
    "    pid = os.fork()\n"
    "    if pid == 0:\n"
    "        time.sleep(0.2)\n"
    "        os._exit(0)\n"
    "    os.waitpid(pid, 0)\n"
    "time.sleep(900)\n";

// What an ordinary user does in one command to a copy of a blocked program to keep it
// open, and what hides a process's program from its own user: each copy is known, asked
// to quit, and forced after its grace. Run as an ordinary user, as Kestrova runs. Kestrova
// started with an environment that names no data folder or program folder of the system's
// still finds an installed application, its program and a renamed copy of it.
TEST_F(Quitting, ChangedAndHiddenCopiesAreClosedAfterTheirGrace) {
    if (::geteuid() == 0) {
        const InstalledApplication installed;
        installed.announce(environment);
        const struct group* utmp = ::getgrnam("utmp");
        EXPECT_TRUE(passesAsOrdinaryUser("Quitting.ChangedAndHiddenCopiesAreClosedAfterTheirGrace", folder.path(),
                                         utmp ? utmp->gr_gid : 5, environment));
        return;
    }
    const std::string tag = std::to_string(::getpid());
    const auto copyOf = [&](const std::string& name) {
        const auto path = folder.path() / (name + "-" + tag);
        fs::copy_file(program, path);
        return path;
    };
    const auto appended = copyOf("appended");
    std::ofstream(appended, std::ios::app | std::ios::binary) << 'x';
    const auto noBuildId = copyOf("plain");
    ASSERT_EQ(std::system(("objcopy --remove-section .note.gnu.build-id '" + noBuildId.string() + "'").c_str()), 0);
    const auto hidden = copyOf("hidden");
    fs::permissions(hidden, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    // Another installed application's program, and a copy under its name.
    const fs::path otherProgram = folder.path() / ("other-" + tag);
    std::ofstream(otherProgram) << "#!/bin/sh\nexit 0\n";
    fs::permissions(otherProgram, fs::perms::owner_all);
    std::ofstream(applications / ("org.kestrova.Other" + tag + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Other\nExec=" << otherProgram.string() << "\n";
    fs::create_directories(folder.path() / "bin");
    const auto namedLikeOther = folder.path() / "bin" / otherProgram.filename();
    fs::copy_file(program, namedLikeOther);
    const auto loaded = copyOf("loaded");
    const auto quiet = copyOf("quiet");
    const auto setgid = copyOf("setgid");
    const auto group = otherGroup();
    if (group) {
        ASSERT_EQ(::chown(setgid.c_str(), uid_t(-1), *group), 0);
        ASSERT_EQ(::chmod(setgid.c_str(), 02755), 0);
    }
    const fs::path loader = "/lib64/ld-linux-x86-64.so.2";
    // One byte of its read-only data changed, as `sed s/Usage/Usagf/` does: its code no
    // longer matches, its window's class still does.
    const auto changed = copyOf("byte");
    ASSERT_TRUE(changeOneByte(changed));
    const bool hasLoader = fs::exists(loader);
    // The loader, the program it runs, and the user's copies made unreadable.
    const auto renamedLoader = folder.path() / ("run-" + tag);
    // Another copy, deleted once the process started from it.
    const auto deletedLoader = folder.path() / ("run-deleted-" + tag);
    if (hasLoader) {
        fs::copy_file(loader, renamedLoader);
        fs::copy_file(loader, deletedLoader);
    }
    const auto deleted = copyOf("deleted");
    const auto executeOnly = [&](const std::string& name) {
        const auto path = copyOf(name);
        fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
        return path;
    };
    const auto bare = executeOnly("bare");
    const auto relative = executeOnly("relative");
    const auto here = fs::current_path();
    const auto classed = executeOnly("classed");
    const auto renamed = copyOf("renamed");
    // A terabyte of nothing, named as its program by a process that hides its own.
    const auto big = folder.path() / ("big-" + tag);
    std::ofstream{big};
    fs::resize_file(big, 1ULL << 40);
    const auto namingBig = [&] {
        return std::make_unique<Child>(std::vector<std::string>{"/bin/bash", "-c", "exec -a \"$0\" /bin/sleep 900",
                                                                big.string()},
                                       std::vector<std::pair<std::string, std::string>>{
                                           {"LD_PRELOAD", builtProgram(kStagedUndumpable, KESTROVA_TEST_UNDUMPABLE)}});
    };
    const auto readable = [](const fs::path& path) {
        return "made " + path.string() + " readable to its owner again, to know its program";
    };
    // The installed application, where a run as root put one.
    const char* installedId = std::getenv(InstalledApplication::idVariable);
    const fs::path installedProgram = builtProgram(InstalledApplication::programVariable, "");
    const fs::path renamedInstalled = folder.path() / ("installed-renamed-" + tag);
    if (installedId)
        fs::copy_file(installedProgram, renamedInstalled);

    // What other programs put in the way of the pass: a process of 65,000 mappings under a
    // long path, alone or forking; an ELF whose segments sum past 2^64, and one of 2 GiB of
    // nothing, each named by a process that hides its own program.
    auto deep = folder.path();
    while (deep.string().size() < 3800)
        deep /= std::string(200, 'm');
    fs::create_directories(deep);
    const auto mappedOften = deep / "mapped";
    std::ofstream(mappedOften) << std::string(4096, 'x');
    const bool hasPython = fs::exists("/usr/bin/python3");
    const auto manyMappings = [&](const char* how) {
        return [&, how] {
            auto staller = std::make_unique<Child>(
                std::vector<std::string>{"/usr/bin/python3", "-c", kManyMappings, mappedOften.string(), how});
            EXPECT_EQ(staller->line(120s), "ready") << "the mappings were never made";
            return staller;
        };
    };
    const auto namedByHidden = [&](const fs::path& named) {
        return [&, named] {
            return std::make_unique<Child>(
                std::vector<std::string>{"/bin/bash", "-c", "exec -a \"$0\" /bin/sleep 900", named.string()},
                std::vector<std::pair<std::string, std::string>>{
                    {"LD_PRELOAD", builtProgram(kStagedUndumpable, KESTROVA_TEST_UNDUMPABLE)}});
        };
    };
    const fs::path overflowing = "/dev/shm/kestrova-overflow-" + tag;
    const bool overflows = test::sparseProgram(overflowing, 4, std::uint64_t(1) << 62, (std::uint64_t(1) << 62) + 4096);
    const std::shared_ptr<void> removeOverflowing(nullptr, [&](void*) {
        std::error_code ignored;
        fs::remove(overflowing, ignored);
    });
    const auto twoGigabytes = folder.path() / ("sparse-" + tag);
    ASSERT_TRUE(test::sparseProgram(twoGigabytes, (std::uint64_t(2) << 30) - 4096));
    const auto renamedBeside = copyOf("beside");
    // A shell's copy that execs a copy of the blocked program moved to its own path: the
    // executable's link reads the same before and after.
    const auto sameShellPath = folder.path() / ("x1-" + tag);
    const auto movedOver = copyOf("blk1");

    struct Case {
        const char* name;
        fs::path executable;
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> variables;
        std::string recognised;  // the line telling how it was known; "" for none
        bool possible = true;
        std::function<void()> started = [] {};  // once its window shows
        std::function<std::unique_ptr<Child>()> beside = [] { return nullptr; };  // running before it starts
        std::vector<std::string> notes = {};  // logged once each, whenever the worker gets to them
        std::string orRecognised = "";  // another way it may be known first
        // Exec'd by a shell Kestrova has already read (`sh -c 'sleep 1; exec ~/t'`).
        bool execdLater = false;
        // The environment Kestrova started with, for the installed application: its
        // entries and programs are looked for under it.
        std::vector<std::pair<std::string, std::optional<std::string>>> environment = {};
        // With execdLater: moved over the shell's own program just before the exec.
        fs::path movedOver = {};
    };
    using Started = std::vector<std::pair<std::string, std::optional<std::string>>>;
    const Started noDataFolders{{"XDG_DATA_DIRS", "/nonexistent"}};
    const Started noProgramFolders{{"PATH", "/nowhere"}};
    const std::string by = "recognised Blocked App by its ";
    const std::vector<Case> cases{
        {"one byte appended", appended, {}, {}, by + "content: " + appended.string()},
        {"its build id removed", noBuildId, {}, {}, by + "content: " + noBuildId.string()},
        {"mode 0111, unreadable", hidden, {"--class", kProgram}, {}, by + "content: " + hidden.string(), true,
         [] {}, [] { return nullptr; }, {readable(hidden)}, by + "window: " + hidden.filename().string()},
        {"named like another application's program", namedLikeOther, {}, {},
         by + "content: " + namedLikeOther.string()},
        {"run through the dynamic loader", loader, {loaded.string()}, {}, by + "content: " + loaded.string(),
         fs::exists(loader)},
        {"made undumpable by a preloaded library", quiet, {}, {{"LD_PRELOAD", builtProgram(kStagedUndumpable, KESTROVA_TEST_UNDUMPABLE)}},
         by + "content: " + quiet.string()},
        {"a setgid copy", setgid, {}, {}, by + "content: " + setgid.string(), group.has_value()},
        {"the loader under another name", renamedLoader, {loaded.string()}, {}, by + "content: " + loaded.string(),
         hasLoader},
        {"the loader under another name, its window classed Foo", renamedLoader, {loaded.string(), "--class", "Foo"},
         {}, by + "content: " + loaded.string(), hasLoader},
        // Undumpable, its maps and program unreadable: its first argument names the loader,
        // whose own argument names the program; deleted, the name the process bears is its.
        {"the loader under another name, made undumpable, its window classed Foo", renamedLoader,
         {loaded.string(), "--class", "Foo"},
         {{"LD_PRELOAD", builtProgram(kStagedUndumpable, KESTROVA_TEST_UNDUMPABLE)}},
         by + "content: " + loaded.string(), hasLoader},
        {"a deleted copy of the loader, made undumpable, its window classed Foo", deletedLoader,
         {loaded.string(), "--class", "Foo"},
         {{"LD_PRELOAD", builtProgram(kStagedUndumpable, KESTROVA_TEST_UNDUMPABLE)}},
         by + "content: " + loaded.string(), hasLoader, [&] { fs::remove(deletedLoader); }},
        {"the loader handed its program as a descriptor", "/bin/sh",
         {"-c", "exec \"$0\" /dev/fd/9 \"$@\" 9<'" + loaded.string() + "'", renamedLoader.string()}, {},
         by + "content: " + loaded.string(), hasLoader},
        {"the loader's program deleted after it started", renamedLoader, {deleted.string()}, {},
         by + "content: " + deleted.string(), hasLoader, [&] { fs::remove(deleted); }},
        {"run by valgrind", "/usr/bin/valgrind", {"--tool=none", "-q", loaded.string()}, {},
         by + "content: " + loaded.string(), fs::exists("/usr/bin/valgrind")},
        {"an execute-only copy", bare, {}, {}, by + "content: " + bare.string(), true, [] {},
         [] { return nullptr; }, {readable(bare)}},
        {"an execute-only copy, its window classed Foo", classed, {"--class", "Foo"}, {},
         by + "content: " + classed.string(), true, [] {}, [] { return nullptr; }, {readable(classed)}},
        {"an execute-only copy started by its relative path", fs::path(".") / relative.filename(), {}, {},
         by + "content: " + relative.string(), true, [] {},
         [&] {
             // Its parent, a shell here, stays in the folder while it runs.
             fs::current_path(folder.path());
             return nullptr;
         },
         {readable(relative)}},
        {"a renamed copy while a hidden process names a terabyte file", renamed, {}, {},
         by + "content: " + renamed.string(), true, [] {}, namingBig,
         {"will not read " + big.string() + " as a program: it is larger than any script"}},
        {"a renamed copy beside a process of 65,000 mappings under a long path", renamedBeside, {}, {},
         by + "content: " + renamedBeside.string(), hasPython, [] {}, manyMappings("sleep")},
        {"a renamed copy beside a loop forking a process of 65,000 mappings", renamedBeside, {}, {},
         by + "content: " + renamedBeside.string(), hasPython, [] {}, manyMappings("fork")},
        {"a renamed copy while a hidden process names an ELF whose segments sum past 2^64", renamedBeside, {}, {},
         by + "content: " + renamedBeside.string(), overflows, [] {}, namedByHidden(overflowing),
         {"will not read " + overflowing.string() + " as a program: its loadable segments are larger than any program's"}},
        {"a renamed copy while a hidden process names a sparse ELF of 2 GiB", renamedBeside, {}, {},
         by + "content: " + renamedBeside.string(), true, [] {}, namedByHidden(twoGigabytes)},
        {"one byte changed, exec'd by a shell a second later", changed, {"--class", kProgram}, {},
         by + "window: " + changed.filename().string(), true, [] {}, [] { return nullptr; }, {}, "", true},
        {.name = "a known shell execing a copy moved to its own path, its window classed Foo",
         .executable = sameShellPath,
         .arguments = {"--class", "Foo"},
         .variables = {},
         .recognised = by + "content: " + sameShellPath.string(),
         .execdLater = true,
         .movedOver = movedOver},
        {"the installed program, Kestrova started with XDG_DATA_DIRS=/nonexistent", installedProgram, {}, {},
         "", installedId != nullptr, [] {}, [] { return nullptr; }, {}, "", false, noDataFolders},
        {"a renamed copy of it, Kestrova started with XDG_DATA_DIRS=/nonexistent", renamedInstalled, {}, {},
         by + "content: " + renamedInstalled.string(), installedId != nullptr, [] {}, [] { return nullptr; }, {}, "",
         false, noDataFolders},
        {"the installed program, Kestrova started with PATH=/nowhere", installedProgram, {}, {}, "",
         installedId != nullptr, [] {}, [] { return nullptr; }, {}, "", false, noProgramFolders},
        {"a renamed copy of it, Kestrova started with PATH=/nowhere", renamedInstalled, {}, {},
         by + "content: " + renamedInstalled.string(), installedId != nullptr, [] {}, [] { return nullptr; }, {}, "",
         false, noProgramFolders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.possible) {
            std::cout << "not tried here: " << c.name << '\n';
            continue;
        }
        systemLog.clear();
        shield.cards.clear();
        const auto companion = c.beside();
        auto arguments = c.arguments;
        arguments.push_back("--ignore-close");
        // Kestrova runs before the copy starts: as it reads them at its start, the test's own
        // folder, or the system's under the environment it started with.
        test::ScopedEnvironment startedWith;
        for (const auto& [name, value] : c.environment)
            startedWith.set(name, value);
        const bool system = !c.environment.empty();
        LinuxWorkspace workspace(system ? AppIdentifier::fromSystem()
                                        : AppIdentifier(readDesktopEntries({applications}), {applications}));
        XdgAppCatalogue catalogue(system ? XdgAppCatalogue::systemFolders() : std::vector<fs::path>{applications},
                                  "en_US");
        AppInfo info(catalogue);
        // Read before the first pass, as the program's start reads it.
        info.refresh();
        info.settle();
        Config ruled = config;
        Decision blocking = decision;
        if (system) {
            ruled.targets[0].kind = TargetKind::macApp(installedId);
            blocking.blockedApps = {installedId};
        }
        ShieldGate freshGate;
        MemoryDefaultsStore suite;
        SharedStore passStore{suite, clock, systemLog, SharedStore::applicationIdentifier()};
        AppQuitter quitter(workspace, passStore, clock, shield, freshGate, info);
        const auto onePass = [&] { quitter.enforceApps(blocking, ruled, RuntimeState{}, clock.now()); };
        auto child = c.execdLater ? execdLater(c.executable, arguments, onePass, c.movedOver)
                                  : launch(c.executable, arguments, c.variables);
        c.started();
        const auto asked = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::duration> endedAfter;
        std::optional<Date> graceEnds;
        bool passedItsGrace = false;
        // Passes until it ends: a busy machine may need many before a copy's content is known.
        // Each pass answers, whatever runs beside: one held longer than the watchdog's six
        // seconds would have Kestrova killed.
        const auto giveUp = asked + 120s;
        std::chrono::steady_clock::duration longestPass{};
        while (!endedAfter && std::chrono::steady_clock::now() < giveUp) {
            const Date now = clock.now();
            const auto passStarted = std::chrono::steady_clock::now();
            quitter.enforceApps(blocking, ruled, RuntimeState{}, now);
            longestPass = std::max(longestPass, std::chrono::steady_clock::now() - passStarted);
            if (!graceEnds && !shield.cards.empty())
                graceEnds = now.adding(*shield.cards.front().grace);
            passedItsGrace = graceEnds && now >= *graceEnds;
            // The pass after its grace forced it: no other pass may be needed.
            if (child->ended(passedItsGrace ? 60s : 100ms))
                endedAfter = std::chrono::steady_clock::now() - asked;
            else
                ASSERT_FALSE(passedItsGrace) << "still running a pass after its grace";
        }
        std::cout << c.name << ": the longest pass took "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(longestPass).count() << " ms\n";
        EXPECT_LT(longestPass, 5s) << "a pass waited on what runs beside";
        ASSERT_TRUE(endedAfter) << "still running";
        const auto status = child->ended();
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "ended otherwise: " << *status;
        EXPECT_GE(*endedAfter, 1900ms) << "forced before its grace ran out";
        ASSERT_EQ(shield.cards.size(), 1U);
        EXPECT_EQ(shield.cards[0].name, "Blocked App");
        std::vector<std::string> ours;
        for (const auto& line : logged()) {
            if (std::ranges::find(c.notes, line) != c.notes.end())
                continue;
            // Another run of this suite beside this one has files of its own read.
            if ((line.starts_with("made ") || line.starts_with("will not read ")) &&
                line.find(folder.path().string()) == std::string::npos)
                continue;
            if (!c.orRecognised.empty() && line == c.orRecognised) {
                ours.push_back(c.recognised);
                continue;
            }
            if (!line.starts_with("cannot tell") || line.find(std::to_string(child->pid())) != std::string::npos)
                ours.push_back(line);
        }
        fs::current_path(here);
        // Never said twice. A run beside this one, reading the same user's processes, may have
        // made the copy readable first, and the worker may come to a refused file only after
        // the copy was closed.
        for (const auto& note : c.notes)
            EXPECT_LE(std::ranges::count(logged(), note), 1) << note;
        std::vector<std::string> expected{"asked Blocked App to quit: Used up for today", "force quit Blocked App"};
        if (!c.recognised.empty())
            expected.insert(expected.begin(), c.recognised);
        EXPECT_EQ(ours, expected);
    }
}

// A program nothing can be read of, under a name and a window class of its own, is not
// taken for the blocked one; the activity log names it, once.
TEST_F(Quitting, AProcessNothingTiesToAnApplicationIsNamedOnce) {
    // A file its user owns is read as its owner may: only another's execute-only
    // program stays unread.
    if (::geteuid() == 0) {
        const auto unread = folder.path() / ("unread-" + std::to_string(::getpid()));
        fs::copy_file(program, unread);
        fs::permissions(unread, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
        environment.set("KESTROVA_TEST_UNREADABLE", unread.string());
        EXPECT_TRUE(passesAsOrdinaryUser("Quitting.AProcessNothingTiesToAnApplicationIsNamedOnce", folder.path(),
                                         5, environment));
        return;
    }
    const char* unreadable = std::getenv("KESTROVA_TEST_UNREADABLE");
    if (!unreadable)
        GTEST_SKIP() << "needs a program of another user's that this one may run but not read: run as root";
    const fs::path hidden = unreadable;
    auto child = launch(hidden, {"--class", "Unrelated"}, {});
    LinuxWorkspace workspace(AppIdentifier(readDesktopEntries({applications}), {applications}));
    XdgAppCatalogue catalogue({applications}, "en_US");
    AppInfo info(catalogue);
    // Read before the first pass, as the program's start reads it.
    info.refresh();
    info.settle();
    AppQuitter quitter(workspace, store, clock, shield, gate, info);
    const std::string line = "cannot tell which application process " + std::to_string(child->pid()) + " (" +
                             hidden.filename().string() + ") is: its program cannot be read";
    ASSERT_TRUE(test::eventually([&] {
        quitter.enforceApps(decision, config, RuntimeState{}, clock.now());
        return std::ranges::count(logged(), line) > 0;
    }));
    for (int pass = 0; pass < 3; ++pass)
        quitter.enforceApps(decision, config, RuntimeState{}, clock.now());
    EXPECT_EQ(std::ranges::count(logged(), line), 1);
    EXPECT_TRUE(child->running());
    EXPECT_TRUE(shield.cards.empty());
}

}  // namespace quittingtest
}  // namespace
}  // namespace kestrova::app

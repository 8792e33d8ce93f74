// The workspace against a real X server, window manager and processes (run
// through tests/desktop/session.sh).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "../platform/TestSupport.h"
#include "DesktopSupport.h"
#include "platform/linux/LinuxWorkspace.h"

namespace kestrova {
namespace {
namespace workspacetest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Child;
using test::eventually;

const std::string kWindow = KESTROVA_TEST_WINDOW;

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.usable())
            GTEST_SKIP() << "no X server: run through tests/desktop/session.sh";
        applications = folder.path() / "applications";
        fs::create_directories(applications);
        // A copy of the helper under its own name, found by its executable alone.
        beta = folder.path() / "kestrova-beta";
        fs::copy_file(kWindow, beta);
        entry("org.kestrova.Alpha", "Name=Alpha\nExec=" + kWindow + " --class Alpha\n");
        entry("org.kestrova.Beta", "Name=Beta\nExec=" + beta.string() + " --class Beta %U\n");
        entry("org.kestrova.Quiet", "Name=Quiet\nNoDisplay=true\nExec=" + kWindow + " --no-window\n");
        entry("jwm", "Name=JWM\nExec=jwm\n");
    }

    void entry(const std::string& id, const std::string& body) {
        std::ofstream(applications / (id + ".desktop")) << "[Desktop Entry]\nType=Application\n" << body;
    }

    // Started as a desktop launcher starts it, with the entry in its environment.
    std::unique_ptr<Child> launch(const std::string& id, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), kWindow);
        return std::make_unique<Child>(
            arguments, std::vector<std::pair<std::string, std::string>>{
                           {"GIO_LAUNCHED_DESKTOP_FILE", (applications / (id + ".desktop")).string()},
                           {"GIO_LAUNCHED_DESKTOP_FILE_PID", "{pid}"}});
    }

    // Waits until the helper's window is mapped and managed.
    std::uint32_t shown(Child& child) {
        auto window = child.ready();
        EXPECT_TRUE(window) << "the helper never showed its window";
        if (!window)
            return 0;
        EXPECT_TRUE(eventually([&] { return *window == 0 || display.managed(*window); }));
        return *window;
    }

    std::unique_ptr<LinuxWorkspace> workspace() {
        return std::make_unique<LinuxWorkspace>(
            AppIdentifier(readDesktopEntries({applications}), {applications}));
    }

    // Events until one like `wanted` arrives, waiting on the descriptor.
    static bool awaitEvent(Workspace& workspace, const WorkspaceEvent& wanted) {
        return eventually([&] {
            test::readable(workspace.eventDescriptor(), 200ms);
            auto events = workspace.takeEvents();
            return std::find(events.begin(), events.end(), wanted) != events.end();
        });
    }

    static const RunningApplication* find(const std::vector<RunningApplication>& apps, pid_t pid) {
        auto it = std::find_if(apps.begin(), apps.end(),
                               [&](const auto& app) { return app.processIdentifier == pid; });
        return it == apps.end() ? nullptr : &*it;
    }

    test::TestDisplay display;
    test::TemporaryFolder folder;
    fs::path applications;
    fs::path beta;
};

std::optional<double> uptime() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST_F(Desktop, ListsProcessesByApplication) {
    auto alpha = launch("org.kestrova.Alpha", {"--class", "Alpha"});
    auto alphaAgain = launch("org.kestrova.Alpha", {"--class", "Alpha"});
    Child betaChild({beta.string(), "--class", "Beta"});
    auto quiet = launch("org.kestrova.Quiet", {"--no-window"});
    for (Child* child : {alpha.get(), alphaAgain.get(), &betaChild, quiet.get()})
        shown(*child);

    const double before = *uptime();
    auto apps = workspace()->runningApplications();
    struct Expected {
        pid_t pid;
        std::string id;
        std::string name;
        bool regular;
    };
    const std::vector<Expected> expected{
        {alpha->pid(), "org.kestrova.Alpha", "Alpha", true},
        {alphaAgain->pid(), "org.kestrova.Alpha", "Alpha", true},
        {betaChild.pid(), "org.kestrova.Beta", "Beta", true},   // by its executable
        {quiet->pid(), "org.kestrova.Quiet", "Quiet", false},  // hidden entry, no window
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        const auto* app = find(apps, e.pid);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->bundleIdentifier, e.id);
        EXPECT_EQ(app->localizedName, e.name);
        EXPECT_EQ(app->regular, e.regular);
        ASSERT_TRUE(app->launchUptime);
        EXPECT_GT(*app->launchUptime, 0);
        EXPECT_LE(*app->launchUptime, before);
    }
    // Processes of one application sit together.
    const auto first = std::find_if(apps.begin(), apps.end(), [](const auto& app) {
        return app.bundleIdentifier == "org.kestrova.Alpha";
    });
    ASSERT_NE(first, apps.end());
    ASSERT_NE(first + 1, apps.end());
    EXPECT_EQ((first + 1)->bundleIdentifier, "org.kestrova.Alpha");
    // A process of no known application is not listed.
    EXPECT_FALSE(find(apps, getpid()));
}

// A launcher script named after its program (as /usr/bin/chromium is) is no application
// until it execs the program; the exec keeps the pid, start time and comm, and the
// program is known within a recheck.
TEST_F(Desktop, AProgramExecedByItsLauncherScriptIsKnown) {
    const fs::path launcher = folder.path() / "launcher" / beta.filename();
    fs::create_directories(launcher.parent_path());
    const fs::path go = folder.path() / "go";
    std::ofstream(launcher) << "#!/bin/sh\nwhile [ ! -e " << go.string() << " ]; do sleep 0.02; done\n"
                            << "exec " << beta.string() << " --class Beta\n";
    fs::permissions(launcher, fs::perms::owner_all);
    Child script({launcher.string()});
    auto desktop = workspace();
    const auto comm = [&] {
        std::string name;
        std::getline(std::ifstream("/proc/" + std::to_string(script.pid()) + "/comm"), name);
        return name;
    };
    ASSERT_TRUE(eventually([&] { return comm() == beta.filename().string(); }));
    EXPECT_FALSE(find(desktop->runningApplications(), script.pid())) << "a shell, not yet Beta";

    std::ofstream(go).put('\n');
    shown(script);
    EXPECT_TRUE(eventually(
        [&] {
            const auto apps = desktop->runningApplications();
            const auto* app = find(apps, script.pid());
            return app && app->bundleIdentifier == "org.kestrova.Beta";
        },
        LinuxWorkspace::recheckInterval + 2s));
}

// Window owners are kept between listings; a new window is seen at the next one.
TEST_F(Desktop, NewWindowsAreSeenByTheSameWorkspace) {
    auto desktop = workspace();
    desktop->runningApplications();
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        auto alpha = launch("org.kestrova.Alpha", {"--class", "Alpha"});
        shown(*alpha);
        const auto apps = desktop->runningApplications();
        const auto* app = find(apps, alpha->pid());
        ASSERT_TRUE(app);
        EXPECT_TRUE(app->regular);
    }
}

TEST_F(Desktop, FrontFollowsActivation) {
    auto alpha = launch("org.kestrova.Alpha", {"--class", "Alpha"});
    Child betaChild({beta.string(), "--class", "Beta"});
    const auto alphaWindow = shown(*alpha);
    const auto betaWindow = shown(betaChild);
    // Start from a known front: the window manager may have given either the focus.
    display.activate(betaWindow);
    ASSERT_TRUE(eventually([&] { return display.windows(display.root(), "_NET_ACTIVE_WINDOW") ==
                                        std::vector<std::uint32_t>{betaWindow}; }));
    auto desktop = workspace();

    struct Step {
        std::uint32_t window;
        std::string id;
        pid_t pid;
    };
    for (const Step& step : {Step{alphaWindow, "org.kestrova.Alpha", alpha->pid()},
                             Step{betaWindow, "org.kestrova.Beta", betaChild.pid()},
                             Step{alphaWindow, "org.kestrova.Alpha", alpha->pid()}}) {
        SCOPED_TRACE(step.id);
        display.activate(step.window);
        EXPECT_TRUE(awaitEvent(*desktop, {WorkspaceEventKind::activated, step.id, step.pid}));
        auto front = desktop->frontApplication();
        ASSERT_TRUE(front);
        EXPECT_EQ(front->bundleIdentifier, step.id);
        EXPECT_EQ(front->processIdentifier, step.pid);
        EXPECT_TRUE(front->regular);
    }
}

// X11 sees only X11 windows under Wayland, so its answer would be a stale guess.
TEST_F(Desktop, FrontIsUnknownUnderWayland) {
    auto alpha = launch("org.kestrova.Alpha", {"--class", "Alpha"});
    const auto window = shown(*alpha);
    display.activate(window);
    ASSERT_TRUE(eventually([&] {
        return display.windows(display.root(), "_NET_ACTIVE_WINDOW") == std::vector<std::uint32_t>{window};
    }));
    EXPECT_TRUE(workspace()->frontApplication());
    test::ScopedEnvironment environment;
    environment.set("XDG_SESSION_TYPE", "wayland");
    EXPECT_EQ(workspace()->frontApplication(), std::nullopt);
}

TEST_F(Desktop, LaunchIsAnEvent) {
    auto desktop = workspace();
    // Only this launch is awaited: a suite beside this one may start its own meanwhile.
    desktop->takeEvents();
    auto quiet = launch("org.kestrova.Quiet", {"--no-window"});
    shown(*quiet);
    EXPECT_TRUE(awaitEvent(*desktop, {WorkspaceEventKind::launched, "org.kestrova.Quiet", quiet->pid()}));
}

// Asking is a close request only; terminating is SIGTERM; forcing is SIGKILL.
TEST_F(Desktop, AskingTerminatingAndForcing) {
    enum class Step { ask, terminate, force };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        QuitResult asked;
        Step endsAfter;
        int endsWith;  // exit code, or minus the signal
    };
    const std::vector<Case> cases{
        // It ignores SIGTERM, so only the close request can have ended it.
        {"closes its window", {"--class", "Alpha", "--ignore-term"}, QuitResult::sent, Step::ask, 0},
        {"window-less, honours SIGTERM", {"--no-window"}, QuitResult::noWindow, Step::terminate, -SIGTERM},
        {"ignores the close request", {"--class", "Alpha", "--ignore-close"}, QuitResult::sent,
         Step::terminate, -SIGTERM},
        {"ignores both", {"--class", "Alpha", "--ignore-term", "--ignore-close"}, QuitResult::sent,
         Step::force, -SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto child = launch("org.kestrova.Alpha", c.arguments);
        shown(*child);
        auto desktop = workspace();
        ASSERT_TRUE(find(desktop->runningApplications(), child->pid()));

        EXPECT_EQ(desktop->requestQuit(child->pid()), c.asked);
        if (c.endsAfter != Step::ask) {
            EXPECT_FALSE(child->ended(500ms)) << "ended on a close request alone";
            EXPECT_EQ(desktop->terminate(child->pid()), QuitResult::sent);
        }
        if (c.endsAfter == Step::force) {
            EXPECT_FALSE(child->ended(500ms)) << "ended without being forced";
            EXPECT_EQ(desktop->forceQuit(child->pid()), QuitResult::sent);
        }
        auto status = child->ended();
        ASSERT_TRUE(status);
        EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -WTERMSIG(*status), c.endsWith);
        // Gone now: nothing more is sent.
        EXPECT_EQ(desktop->forceQuit(child->pid()), QuitResult::gone);
        EXPECT_EQ(desktop->terminate(child->pid()), QuitResult::gone);
    }
}

// Any client writes _NET_WM_PID: a window naming another process of the same
// application as its own is still its creator's, as the X server says. The process it
// names owns no window, is asked nothing and is never the front.
TEST_F(Desktop, AWindowIsItsCreatorsWhateverPidItNames) {
    auto named = launch("org.kestrova.Alpha", {"--no-window"});
    ASSERT_EQ(named->ready(), 0U);
    auto creator = launch("org.kestrova.Alpha",
                          {"--class", "Alpha", "--ignore-term", "--pid", std::to_string(named->pid())});
    const auto window = shown(*creator);
    ASSERT_NE(window, 0U);
    auto desktop = workspace();
    const auto apps = desktop->runningApplications();
    ASSERT_TRUE(find(apps, named->pid()) && find(apps, creator->pid()));
    EXPECT_FALSE(find(apps, named->pid())->regular) << "the named process owns no window";
    EXPECT_TRUE(find(apps, creator->pid())->regular);
    ASSERT_TRUE(display.focus(window));
    EXPECT_TRUE(eventually([&] {
        const auto front = desktop->frontApplication();
        return front && front->processIdentifier == creator->pid();
    }));
    EXPECT_EQ(desktop->requestQuit(named->pid()), QuitResult::noWindow);
    EXPECT_TRUE(creator->running()) << "closed through the process it named";
    // It ignores SIGTERM: only its own close request ends it.
    EXPECT_EQ(desktop->requestQuit(creator->pid()), QuitResult::sent);
    const auto status = creator->ended();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// A child of `parent`, or 0.
pid_t childOf(pid_t parent) {
    ProcFs proc;
    for (ProcessId pid : proc.pids()) {
        if (auto stat = proc.stat(pid); stat && stat->parent == parent)
            return pid;
    }
    return 0;
}

// Running and not a zombie waiting for its parent.
bool alive(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A multi-process application starts its helpers again when one dies alone.
TEST_F(Desktop, ForcingEndsTheHelpersTheApplicationStarted) {
    auto parent = launch("org.kestrova.Alpha", {"--class", "Alpha", "--ignore-term", "--spawn"});
    shown(*parent);
    pid_t helper = 0;
    ASSERT_TRUE(eventually([&] { return (helper = childOf(parent->pid())) > 0; }));
    auto unrelated = launch("org.kestrova.Alpha", {"--no-window"});
    shown(*unrelated);
    auto desktop = workspace();
    const auto apps = desktop->runningApplications();
    ASSERT_TRUE(find(apps, helper));
    EXPECT_EQ(find(apps, helper)->bundleIdentifier, "org.kestrova.Alpha");

    EXPECT_EQ(desktop->forceQuit(parent->pid()), QuitResult::sent);
    ASSERT_TRUE(parent->ended());
    EXPECT_TRUE(eventually([&] { return !alive(helper); }));
    // Another copy of the same application that it did not start stays.
    EXPECT_TRUE(unrelated->running());
}

TEST_F(Desktop, ProtectedProcessesAreNeverSignalled) {
    const char* wm = std::getenv("KESTROVA_TEST_WM_PID");
    ASSERT_TRUE(wm) << "the session wrapper names its window manager";
    const pid_t jwm = std::atoi(wm);
    auto desktop = workspace();
    const auto apps = desktop->runningApplications();
    ASSERT_TRUE(find(apps, jwm)) << "listed like any application";

    std::vector<std::pair<const char*, pid_t>> protectedPids{
        {"window manager", jwm}, {"init", 1}, {"ourselves", getpid()}};
    // Our parent is not among them: a blocked terminal that started Kestrova is closed too.
    // A process of another user, when we may start one.
    std::unique_ptr<Child> stranger;
    if (geteuid() == 0) {
        stranger = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/setpriv", "--reuid=65534",
                                                                    "--regid=65534", "--clear-groups",
                                                                    kWindow, "--no-window"});
        ASSERT_TRUE(stranger->ready());
        protectedPids.emplace_back("another user", stranger->pid());
    }
    for (const auto& [name, pid] : protectedPids) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(desktop->isProtected(pid));
        EXPECT_EQ(desktop->requestQuit(pid), QuitResult::protectedProcess);
        EXPECT_EQ(desktop->terminate(pid), QuitResult::protectedProcess);
        EXPECT_EQ(desktop->forceQuit(pid), QuitResult::protectedProcess);
    }
    EXPECT_EQ(::kill(jwm, 0), 0);
    EXPECT_FALSE(display.windows(display.root(), "_NET_SUPPORTING_WM_CHECK").empty());
    if (stranger) {
        EXPECT_TRUE(stranger->running());
    }
}

// Makes the next process the kernel creates get `pid`; false when this system
// does not let us choose (no root, or another process took it first).
bool nextPidWillBe(pid_t pid) {
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    last << pid - 1;
    last.close();
    return last.good();
}

TEST_F(Desktop, ReusedPidIsNeverHit) {
    auto first = launch("org.kestrova.Quiet", {"--no-window"});
    shown(*first);
    const pid_t pid = first->pid();
    auto desktop = workspace();
    ASSERT_TRUE(find(desktop->runningApplications(), pid));

    // The listed process ends behind our back and another takes its pid.
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(first->ended());
    std::unique_ptr<Child> second;
    for (int attempt = 0; attempt < 50 && !(second && second->pid() == pid); ++attempt) {
        second.reset();
        if (!nextPidWillBe(pid))
            GTEST_SKIP() << "cannot choose the next pid here (needs root and ns_last_pid)";
        second = launch("org.kestrova.Quiet", {"--no-window"});
    }
    if (second->pid() != pid)
        GTEST_SKIP() << "another process kept taking pid " << pid;
    shown(*second);

    EXPECT_EQ(desktop->requestQuit(pid), QuitResult::gone);
    EXPECT_EQ(desktop->forceQuit(pid), QuitResult::gone);
    EXPECT_FALSE(second->ended(300ms));
    // Once listed, the new process is fair game.
    ASSERT_TRUE(find(desktop->runningApplications(), pid));
    EXPECT_EQ(desktop->forceQuit(pid), QuitResult::sent);
    EXPECT_TRUE(second->ended());
}

}  // namespace workspacetest
}  // namespace
}  // namespace kestrova

// The workspace and idle time inside a real headless Wayland desktop: GNOME Shell
// with our extension, or KWin with our script (run through
// tests/desktop/wayland-session.sh gnome|kde; elsewhere these skip).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "DesktopSupport.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/DesktopSession.h"
#include "platform/linux/GnomeShellExtension.h"
#include "platform/linux/KWinWindows.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/SessionIdleMonitor.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova {
namespace {
namespace waylandtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Child;
using test::eventually;

const std::string kPython = "/usr/bin/python3";
const std::string kWindow = KESTROVA_TEST_WAYLAND_WINDOW;

class WaylandDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("WAYLAND_DISPLAY") || !std::getenv("KESTROVA_TEST_COMPOSITOR_PID"))
            GTEST_SKIP() << "no Wayland desktop: run through tests/desktop/wayland-session.sh";
        session = DesktopSession::current();
        // The session wrote the entries of org.kestrova.Alpha and org.kestrova.Beta.
        applications = fs::path(std::getenv("XDG_DATA_HOME")) / "applications";
    }

    // Started as a launcher starts it, with its entry in its environment.
    std::unique_ptr<Child> open(const std::string& id, bool ignoreClose = false) {
        std::vector<std::string> arguments{kPython, kWindow, id};
        if (ignoreClose)
            arguments.push_back("--ignore-close");
        auto child = std::make_unique<Child>(
            arguments, std::vector<std::pair<std::string, std::string>>{
                           {"GIO_LAUNCHED_DESKTOP_FILE", (applications / (id + ".desktop")).string()},
                           {"GIO_LAUNCHED_DESKTOP_FILE_PID", "{pid}"}});
        EXPECT_TRUE(child->ready(10000ms)) << id << " never showed its window";
        return child;
    }

    std::unique_ptr<LinuxWorkspace> workspace() {
        auto result = std::make_unique<LinuxWorkspace>(
            AppIdentifier(readDesktopEntries({applications}), {applications}));
        // The extension or script answers once it has been found (or loaded).
        EXPECT_TRUE(eventually([&] {
            result->takeEvents();
            return !result->frontUnknownReason();
        }, 10000ms)) << result->frontUnknownReason().value_or("");
        return result;
    }

    // Lists the applications (quit requests go only to listed processes); whether `pid` is one.
    static bool listed(Workspace& workspace, pid_t pid) {
        const auto apps = workspace.runningApplications();
        return std::any_of(apps.begin(), apps.end(),
                           [&](const auto& app) { return app.processIdentifier == pid; });
    }

    static bool awaitEvent(Workspace& workspace, const WorkspaceEvent& wanted) {
        return eventually([&] {
            test::readable(workspace.eventDescriptor(), 200ms);
            auto events = workspace.takeEvents();
            return std::find(events.begin(), events.end(), wanted) != events.end();
        }, 10000ms);
    }

    DesktopSession session;
    fs::path applications;
};

TEST_F(WaylandDesktop, SessionPicksItsShell) {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    ASSERT_TRUE(desktop);
    EXPECT_EQ(session.backend, std::string(desktop) == "GNOME" ? DesktopBackend::gnomeWayland
                                                               : DesktopBackend::kdeWayland);
}

// Before the first login after installing, GNOME Shell does not know the extension.
TEST_F(WaylandDesktop, FirstInstallWaitsForTheNextLogin) {
    if (session.backend != DesktopBackend::gnomeWayland || std::getenv("KESTROVA_TEST_EXTENSION_PLACED"))
        GTEST_SKIP() << "a GNOME Shell without the extension only";
    auto notice = GnomeShellExtension::prepare(session);
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("loads it at the next login"), std::string::npos) << *notice;
    auto folder = GnomeShellExtension::userFolder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(fs::exists(*folder / "metadata.json"));
    // Until then the front is unknown, and the diagnostics say why.
    LinuxWorkspace desktop(AppIdentifier(readDesktopEntries({applications}), {applications}));
    EXPECT_TRUE(eventually([&] {
        desktop.takeEvents();
        return desktop.frontUnknownReason().value_or("").find("next login") != std::string::npos;
    }, 10000ms));
}

TEST_F(WaylandDesktop, ExtensionIsInstalledAndEnabled) {
    if (session.backend != DesktopBackend::gnomeWayland || !std::getenv("KESTROVA_TEST_EXTENSION_PLACED"))
        GTEST_SKIP() << "GNOME Shell with the extension only";
    auto folder = GnomeShellExtension::userFolder();
    ASSERT_TRUE(folder);
    // The session placed the extension from resources/: this build carries the same files.
    EXPECT_EQ(GnomeShellExtension::install(*folder), GnomeShellExtension::Installed::unchanged);
    EXPECT_EQ(GnomeShellExtension::enable(), GnomeShellExtension::Enabled::enabled);
    EXPECT_EQ(GnomeShellExtension::prepare(session), std::nullopt);
}

// Until the shell runs the extension the front is unknown, and the diagnostics say why.
TEST_F(WaylandDesktop, FrontIsKnownOnceTheExtensionRuns) {
    if (session.backend != DesktopBackend::gnomeWayland)
        GTEST_SKIP() << "GNOME Shell only";
    auto extensions = [](const char* method) {
        Child call({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.gnome.Shell",
                    "/org/gnome/Shell", std::string("org.gnome.Shell.Extensions.") + method,
                    "string:windows@kestrova.org"});
        return call.ended().has_value();
    };
    ASSERT_TRUE(extensions("DisableExtension"));
    MemorySystemLog log;
    LinuxWorkspace desktop(AppIdentifier(readDesktopEntries({applications}), {applications}), &log);
    EXPECT_TRUE(eventually([&] {
        desktop.takeEvents();
        return desktop.frontUnknownReason().value_or("").find("windows@kestrova.org") != std::string::npos;
    }, 10000ms));
    EXPECT_EQ(desktop.frontApplication(), std::nullopt);
    desktop.takeEvents();
    ASSERT_EQ(log.lines().size(), 1U) << "said once";
    EXPECT_EQ(log.lines().front().message, desktop.frontUnknownReason());

    EXPECT_EQ(GnomeShellExtension::enable(), GnomeShellExtension::Enabled::enabled);
    EXPECT_TRUE(eventually([&] {
        desktop.takeEvents();
        return !desktop.frontUnknownReason();
    }, 10000ms));
}

TEST_F(WaylandDesktop, FrontActivationsAndClosing) {
    auto desktop = workspace();
    auto windows = DesktopWindows::forSession(session);
    ASSERT_TRUE(windows);

    auto alpha = open("org.kestrova.Alpha");
    EXPECT_TRUE(awaitEvent(*desktop, {WorkspaceEventKind::activated, "org.kestrova.Alpha", alpha->pid()}));
    auto beta = open("org.kestrova.Beta");
    EXPECT_TRUE(awaitEvent(*desktop, {WorkspaceEventKind::activated, "org.kestrova.Beta", beta->pid()}));

    auto front = desktop->frontApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundleIdentifier, "org.kestrova.Beta");
    EXPECT_EQ(front->processIdentifier, beta->pid());
    // The shell itself names the application (the window's Wayland app id), not only /proc.
    EXPECT_TRUE(eventually([&] {
        windows->takeFocusChange();
        auto focus = windows->focus();
        return focus && focus->applicationId == "org.kestrova.Beta" && focus->pid == beta->pid();
    }, 10000ms));
    EXPECT_TRUE(eventually([&] {
        auto owners = windows->windowOwners();
        return owners.contains(alpha->pid()) && owners.contains(beta->pid());
    }, 10000ms));

    // Asking closes the window (a SIGTERM would end it by the signal instead), and
    // the focus goes back to the other.
    ASSERT_TRUE(listed(*desktop, beta->pid()));
    EXPECT_EQ(desktop->requestQuit(beta->pid()), QuitResult::sent);
    auto status = beta->ended(10000ms);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "ended by a signal";
    EXPECT_TRUE(awaitEvent(*desktop, {WorkspaceEventKind::activated, "org.kestrova.Alpha", alpha->pid()}));
}

// Only KWin itself may tell us about windows.
TEST_F(WaylandDesktop, WindowReportsFromOthersAreRefused) {
    if (session.backend != DesktopBackend::kdeWayland)
        GTEST_SKIP() << "KWin only";
    auto windows = KWinWindows::connect();
    ASSERT_TRUE(windows);
    auto alpha = open("org.kestrova.Alpha");
    ASSERT_TRUE(eventually([&] {
        windows->takeFocusChange();
        auto focus = windows->focus();
        return focus && focus->pid == alpha->pid();
    }, 10000ms));
    Child forged({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=" + windows->busName(),
                  KWinWindows::kObjectPath, std::string(KWinWindows::kInterface) + ".Focus",
                  "string:org.kestrova.Forged", "string:1234"});
    // The refusal goes out while we read the bus.
    bool believed = false;
    auto forgedFocus = [&] {
        windows->takeFocusChange();
        auto focus = windows->focus();
        return focus && (focus->pid == 1234 || focus->applicationId == "org.kestrova.Forged");
    };
    EXPECT_TRUE(eventually([&] {
        believed = forgedFocus() || believed;
        return !forged.running();
    }));
    auto status = forged.ended(0ms);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << "the call was answered";
    EXPECT_FALSE(believed || forgedFocus());
}

TEST_F(WaylandDesktop, StubbornWindowIsForced) {
    auto desktop = workspace();
    auto stubborn = open("org.kestrova.Alpha", true);
    EXPECT_TRUE(awaitEvent(*desktop, {WorkspaceEventKind::activated, "org.kestrova.Alpha", stubborn->pid()}));
    ASSERT_TRUE(listed(*desktop, stubborn->pid()));
    // The shell reports its windows apart from the focus, and on a busy machine a little
    // later: until then there is no window to ask, and nothing is sent.
    EXPECT_TRUE(eventually(
        [&] { return desktop->requestQuit(stubborn->pid()) == QuitResult::sent; }, 10000ms));
    EXPECT_FALSE(stubborn->ended(500ms)) << "ended without being forced";
    EXPECT_EQ(desktop->forceQuit(stubborn->pid()), QuitResult::sent);
    auto status = stubborn->ended(5000ms);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}

TEST_F(WaylandDesktop, ShellIsProtected) {
    const pid_t shell = std::atoi(std::getenv("KESTROVA_TEST_COMPOSITOR_PID"));
    auto desktop = workspace();
    desktop->runningApplications();
    EXPECT_EQ(desktop->requestQuit(shell), QuitResult::protectedProcess);
    EXPECT_EQ(desktop->forceQuit(shell), QuitResult::protectedProcess);
    EXPECT_EQ(::kill(shell, 0), 0);
}

TEST_F(WaylandDesktop, IdleGrowsAndResetsOnInput) {
    SessionIdleMonitor monitor;
    std::optional<double> start;
    ASSERT_TRUE(eventually([&] { return (start = monitor.idleSeconds()).has_value(); }, 5000ms))
        << "the desktop never told the idle time";
    EXPECT_TRUE(eventually([&] { return monitor.idleSeconds() >= *start + 1.0; }, 3000ms));
    // The pointer moves: through Mutter's remote desktop service, or KWin's fake input.
    std::vector<std::string> nudging{kPython, KESTROVA_TEST_NUDGE_POINTER};
    if (session.backend == DesktopBackend::kdeWayland) {
#ifdef KESTROVA_TEST_KWIN_POINTER
        nudging = {KESTROVA_TEST_KWIN_POINTER};
        // KWin offers fake input only to programs whose desktop entry asks for it.
        std::ofstream(applications / "org.kestrova.TestPointer.desktop")
            << "[Desktop Entry]\nType=Application\nName=Pointer\nNoDisplay=true\nExec=" << nudging.front()
            << "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
#else
        GTEST_SKIP() << "no KWin fake-input definition to build the pointer tool (plasma-wayland-protocols)";
#endif
    }
    // KWin notices a new desktop entry after a moment: until then it refuses.
    EXPECT_TRUE(eventually([&] {
        Child nudge(nudging);
        auto status = nudge.ended(5000ms);
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }, 10000ms)) << "the pointer never moved";
    EXPECT_TRUE(eventually([&] {
        auto idle = monitor.idleSeconds();
        return idle && *idle < 1.0;
    }));
}

}  // namespace waylandtest
}  // namespace
}  // namespace kestrova

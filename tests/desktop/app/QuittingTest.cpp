// Quitting a blocked application on a real desktop: a test application with its
// desktop entry in a test XDG_DATA_HOME, blocked by a rule, asked with a close
// request and the card, then terminated and killed after its grace (run through
// tests/desktop/session.sh).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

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
        fs::copy_file(KESTROVA_TEST_WINDOW, program);
        // Kestrova knows a program by its content: every other copy of the test window, in
        // this run or another at once, would be taken for this blocked one.
        std::ofstream(program, std::ios::app | std::ios::binary) << "\n" << program.string() << '\n';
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
        ShieldGate freshGate;
        AppQuitter quitter(workspace, store, clock, shield, freshGate, info);

        // Passes as the enforcer runs them, a little faster, until the application is gone.
        const auto asked = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::duration> endedAfter;
        for (int pass = 0; pass < 60 && !endedAfter; ++pass) {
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
        for (int pass = 0; pass < 80 && !child->ended(100ms); ++pass) {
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

}  // namespace quittingtest
}  // namespace
}  // namespace kestrova::app

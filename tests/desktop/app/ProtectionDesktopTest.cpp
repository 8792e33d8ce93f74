// The kestrova program against what its user can do in one command: close the terminal
// that started it, kill it again and again, stop it. It blocks a test application
// (a copy of the test window with its own desktop entry) by a rule that closes the day.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QStandardPaths>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "../../platform/FreezingMount.h"
#include "../../platform/StalledMount.h"
#include "../DesktopSupport.h"
#include "core/BuildSettings.h"
#include "core/store/DiagnosticLog.h"
#include "core/store/SharedStore.h"
#include "platform/linux/PassBeat.h"
#include "platform/linux/SqliteDefaultsStore.h"

namespace kestrova {
namespace {
namespace protectiondesktoptest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Child;

const std::string kProgram = KESTROVA_APP_PROGRAM;
const std::string kSuppressions = KESTROVA_TRAY_SUPPRESSIONS;

class Protection : public testing::Test {
protected:
    void SetUp() override {
        if (!display.usable())
            GTEST_SKIP() << "no X server: run through tests/desktop/session.sh";
        char pattern[] = "/tmp/kestrova-protection-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        instance = home.filename().string();
        blockedId = "org.kestrova.Blocked" + std::to_string(::getpid());
        blocked = home / ("blocked-" + std::to_string(::getpid()));
        ASSERT_TRUE(test::ownCopy(KESTROVA_TEST_WINDOW, blocked));
        const fs::path applications = home / ".local/share/applications";
        fs::create_directories(applications);
        std::ofstream(applications / (blockedId + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Blocked\nExec=" << blocked.string() << "\n";
        // Its day is closed: no budget.
        const std::string state = R"({"config": {"targets": [{
            "id": "00000000-0000-4000-8000-000000000001",
            "kind": {"macApp": {"bundleID": ")" + blockedId + R"("}},
            "nickname": "Blocked", "rule": {"windows": [], "dailyBudgetMinutes": 0},
            "addedAt": "2026-01-01T00:00:00Z"}], "loosenDelayHours": 24},
            "pending": [], "runtime": {}})";
        SqliteDefaultsStore store(home / (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
        ASSERT_TRUE(store.set(SharedStore::stateKey, Bytes(state.begin(), state.end())));
    }
    void TearDown() override {
        for (pid_t pid : kestrovas())
            ::kill(pid, SIGKILL);
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    std::vector<std::pair<std::string, std::string>> environment() const {
        return {{"KESTROVA_HOME", home.string()},
                {"HOME", home.string()},
                {"XDG_CONFIG_HOME", (home / ".config").string()},
                {"XDG_DATA_HOME", (home / ".local/share").string()},
                {"KESTROVA_INSTANCE", instance},
                {"LSAN_OPTIONS", "suppressions=" + kSuppressions},
                {"QT_QPA_PLATFORM", "xcb"}};
    }

    // The running Kestrova processes of this test, whoever started them.
    std::vector<pid_t> kestrovas() const {
        std::vector<pid_t> found;
        if (instance.empty())
            return found;
        const std::string mark = "KESTROVA_INSTANCE=" + instance;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code error;
            if (fs::read_symlink(entry.path() / "exe", error) != fs::path(kProgram))
                continue;
            std::ifstream file(entry.path() / "environ");
            std::stringstream text;
            text << file.rdbuf();
            std::string variables = text.str();
            std::replace(variables.begin(), variables.end(), '\0', '\n');
            std::ifstream stat(entry.path() / "stat");
            std::string statLine;
            std::getline(stat, statLine);
            const bool zombie = statLine.find(") Z ") != std::string::npos;
            if (!zombie && ("\n" + variables).find("\n" + mark + "\n") != std::string::npos)
                found.push_back(std::stoi(name));
        }
        return found;
    }

    bool running() const { return !kestrovas().empty(); }

    // The environment with a runtime folder of the test's own, which a mount over it holds up
    // for no other test's Kestrova.
    std::vector<std::pair<std::string, std::string>> withRuntimeOfItsOwn() const {
        const fs::path runtime = home / "run";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        auto variables = environment();
        variables.emplace_back("XDG_RUNTIME_DIR", runtime.string());
        return variables;
    }

    // The socket the running copy's lock file names, once it is there; "" if it never came.
    std::string socketOnceListening() const {
        std::string socket;
        const bool there = test::eventually(
            [&] {
                std::ifstream named(home / ("instance-" + instance + ".lock"));
                std::getline(named, socket);
                return !socket.empty() && fs::exists(socket);
            },
            60s);
        return there ? socket : std::string();
    }

    test::TestDisplay display;
    fs::path home;
    std::string instance;
    std::string blockedId;
    fs::path blocked;
};

// Closing a terminal hangs up everything in its session: Kestrova left that session
// when it started, and no ancestor of Kestrova is spared its block.
TEST_F(Protection, ABlockedTerminalThatStartedKestrovaIsClosedAndKestrovaSurvivesIt) {
    std::vector<std::string> arguments{blocked.string(), "--ignore-close", "--terminal", kProgram,
                                       "--background"};
    Child terminal(arguments, environment());
    ASSERT_TRUE(terminal.ready()) << "the terminal never showed its window";
    const auto status = terminal.ended(60s);
    ASSERT_TRUE(status) << "the blocked terminal was never closed";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    // The hang-up reaches the terminal's session at once; Kestrova must outlive it.
    for (int look = 0; look < 30; ++look) {
        ASSERT_TRUE(running()) << "Kestrova ended with its terminal";
        std::this_thread::sleep_for(100ms);
    }
}

// The enforcer tells the service manager that it runs once a second; a stopped
// Kestrova goes quiet, so the unit's watchdog kills it and starts it again.
TEST_F(Protection, TheEnforcerPingsTheWatchdogAndGoesQuietWhenStopped) {
    const std::string name = "@kestrova-notify-" + instance;
    const int manager = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data() + 1, name.size() - 1);
    ASSERT_EQ(::bind(manager, reinterpret_cast<sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())),
              0);
    const auto pings = [&] {
        int count = 0;
        char buffer[64];
        for (ssize_t length; (length = ::recv(manager, buffer, sizeof buffer, 0)) >= 0;)
            count += std::string(buffer, static_cast<std::size_t>(length)) == "WATCHDOG=1";
        return count;
    };
    auto variables = environment();
    variables.emplace_back("NOTIFY_SOCKET", name);
    variables.emplace_back("WATCHDOG_USEC", "6000000");
    Child started({kProgram, "--background"}, variables);
    int heard = 0;
    ASSERT_TRUE(test::eventually([&] { return (heard += pings()) >= 3; }, 30s)) << heard;

    ::kill(started.pid(), SIGSTOP);
    std::this_thread::sleep_for(200ms);
    pings();
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(pings(), 0) << "a stopped Kestrova still pinged";
    ::kill(started.pid(), SIGCONT);
    heard = 0;
    EXPECT_TRUE(test::eventually([&] { return (heard += pings()) >= 2; }, 10s));
    ::close(manager);
}

// Killing Kestrova every 20 s, and starting it again 2 s later as its unit does: the
// application that ignores its close request is forced by the first deadline, which
// each new Kestrova reads back from the store, not granted a new grace at each start.
TEST_F(Protection, KillingKestrovaEveryTwentySecondsBuysNoGrace) {
    Child application({blocked.string(), "--ignore-close"}, environment());
    ASSERT_TRUE(application.ready());
    // Launched over a minute before it is first asked: the long grace, 45 s.
    std::this_thread::sleep_for(61s);
    ASSERT_TRUE(application.running());

    const auto first = std::chrono::steady_clock::now();
    std::unique_ptr<Child> current;
    int starts = 0;
    while (application.running()) {
        current = std::make_unique<Child>(std::vector<std::string>{kProgram, "--background"},
                                           environment());
        ++starts;
        const auto started = std::chrono::steady_clock::now();
        while (application.running() && std::chrono::steady_clock::now() - started < 20s)
            std::this_thread::sleep_for(100ms);
        if (!application.running())
            break;
        ::kill(current->pid(), SIGKILL);
        current->ended(5s);
        std::this_thread::sleep_for(2s);  // the unit's RestartSec
        ASSERT_LT(std::chrono::steady_clock::now() - first, 120s) << "never forced";
    }
    const auto forcedAfter = std::chrono::steady_clock::now() - first;
    // 45 s of grace from the first request, one kill and restart in the way (the sanitized
    // copy's start and first read of every process take up to about 25 s on a busy two-core
    // machine), and the first Kestrova's own start before it asked. A grace granted anew at
    // each start would never end: each copy lives 20 s.
    EXPECT_LT(forcedAfter, 45s + 25s + 15s)
        << "forced " << std::chrono::duration_cast<std::chrono::seconds>(forcedAfter).count()
        << " s after the first start, after " << starts << " starts";
    EXPECT_GE(starts, 3) << "a kill came between the request and the force";
    const auto status = application.ended(1s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status));
}

// The lines of the store's activity log holding `part`.
std::size_t loggedLines(const fs::path& home, const std::string& part) {
    SqliteDefaultsStore defaults(home / (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
    const auto lines = defaults.stringList(DiagnosticLog::key).value_or(std::vector<std::string>{});
    return static_cast<std::size_t>(
        std::ranges::count_if(lines, [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// Long enough for a busy machine; an answer held by a read never comes.
constexpr std::chrono::seconds kStatusWithin{10};

// `kestrova status` as a terminal runs it, with `variables`: its exit status (-1 when it
// gave no answer within `limit`) and what it printed.
std::pair<int, std::string> status(const std::vector<std::pair<std::string, std::string>>& variables,
                                   std::chrono::seconds limit) {
    std::string command;
    for (const auto& [name, value] : variables)
        command += name + "='" + value + "' ";
    std::string output;
    FILE* pipe = ::popen((command + "timeout " + std::to_string(limit.count()) + " " + kProgram + " status 2>&1").c_str(),
                         "r");
    if (!pipe)
        return {-1, ""};
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int exit = ::pclose(pipe);
    if (!WIFEXITED(exit) || WEXITSTATUS(exit) == 124)
        return {-1, output};
    return {WEXITSTATUS(exit), output};
}

// A folder of desktop entries on a mount that never answers (a FUSE file system its user
// mounted and stopped) costs only itself: the user's own applications folder, or a folder
// in it. Kestrova starts, names the folder once in its log, and closes the blocked
// application, whose entry lies beside the mount, after its grace; `kestrova status`
// answers meanwhile.
struct StalledRow {
    const char* name;
    const char* mounted;  // under the home
    bool entryElsewhere;  // the blocked application's entry lies in a data folder of the session
};

class StalledEntries : public Protection, public testing::WithParamInterface<StalledRow> {};

TEST_P(StalledEntries, HoldUpNeitherTheStartNorTheBlock) {
    const StalledRow& row = GetParam();
    SCOPED_TRACE(row.name);
    const fs::path own = home / ".local/share/applications";
    const fs::path mounted = home / row.mounted;
    auto variables = environment();
    if (row.entryElsewhere) {
        const fs::path data = home / "data";
        fs::create_directories(data / "applications");
        fs::rename(own / (blockedId + ".desktop"), data / "applications" / (blockedId + ".desktop"));
        variables.emplace_back("XDG_DATA_DIRS", data.string() + ":/usr/local/share:/usr/share");
    }
    // Declared first so that they end after the mount is cut: a kestrova held on it lets go.
    std::unique_ptr<Child> application;
    std::unique_ptr<Child> started;
    test::StalledMount stalled(mounted);
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";

    if (row.entryElsewhere) {
        application = std::make_unique<Child>(std::vector<std::string>{blocked.string(), "--ignore-close"}, variables);
        ASSERT_TRUE(application->ready()) << "the application never showed its window";
    }
    started = std::make_unique<Child>(std::vector<std::string>{kProgram, "--background"}, variables);
    ASSERT_TRUE(test::eventually([&] { return status(variables, 60s).first == 0; }, 120s))
        << "Kestrova never answered";
    if (!row.entryElsewhere) {
        // Started meanwhile: its short grace and a pass close it.
        application = std::make_unique<Child>(std::vector<std::string>{blocked.string(), "--ignore-close"}, variables);
        ASSERT_TRUE(application->ready()) << "the application never showed its window";
    }
    // Asked over and over until the application is closed; how fast it answers on a quiet
    // machine is the stallers' bench's to say.
    const auto asked = std::chrono::steady_clock::now();
    std::optional<int> ended;
    while (!(ended = application->ended(100ms))) {
        const auto [exit, output] = status(variables, kStatusWithin);
        ASSERT_EQ(exit, 0) << "kestrova status: " << output;
        ASSERT_LT(std::chrono::steady_clock::now() - asked, 90s)
            << "the blocked application was never closed: the start waited on the mount";
    }
    EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGTERM);
    EXPECT_TRUE(running());
    EXPECT_EQ(loggedLines(home, "desktop entries not read: " + mounted.string() + " does not answer"), 1U);
}

INSTANTIATE_TEST_SUITE_P(Protection, StalledEntries,
                         testing::Values(StalledRow{"the user's applications folder", ".local/share/applications", true},
                                         StalledRow{"a folder in it", ".local/share/applications/zz", false}),
                         [](const testing::TestParamInfo<StalledRow>& row) {
                             return std::string(row.param.entryElsewhere ? "TheUsersApplicationsFolder" : "AFolderInIt");
                         });

// Quitting while the catalogue of applications is read, by `kestrova quit` and by SIGTERM,
// round after round: the read, left to end on its own, uses nothing the exit takes away, so
// the sanitized program ends cleanly every time. Many entries, each running a script found
// far down a long PATH, make the read long; the scripts' opens tell when it is under way.
TEST_F(Protection, QuittingDuringTheCataloguesReadEndsCleanly) {
    {
        // Nothing blocked, so that a quit is not refused.
        SqliteDefaultsStore store(home / (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
        const std::string state =
            R"({"config": {"targets": [], "loosenDelayHours": 24}, "pending": [], "runtime": {}})";
        ASSERT_TRUE(store.set(SharedStore::stateKey, Bytes(state.begin(), state.end())));
    }
    constexpr int kEntries = 2000;
    const fs::path applications = home / ".local/share/applications";
    const fs::path scripts = home / "scripts";
    fs::create_directories(scripts);
    for (int i = 0; i < kEntries; ++i) {
        const auto name = "many-" + std::to_string(i);
        std::ofstream(applications / (name + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Many " << i << "\nExec=" << name << "\n";
        std::ofstream(scripts / name) << "#!/bin/sh\n";
        fs::permissions(scripts / name, fs::perms::owner_all);
    }
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    for (int i = 0; i < 200; ++i)
        path += ":" + (home / ("empty-" + std::to_string(i))).string();
    path += ":" + scripts.string();
    auto variables = environment();
    variables.emplace_back("PATH", path);
    const char* asan = std::getenv("ASAN_OPTIONS");
    const fs::path reports = home / "sanitizer";
    variables.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                               "log_path=" + reports.string());
    variables.emplace_back("UBSAN_OPTIONS", "print_stacktrace=1:log_path=" + reports.string());

    const int opens = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(opens, 0);
    ASSERT_GE(::inotify_add_watch(opens, scripts.c_str(), IN_OPEN), 0);
    long opened = 0;
    const auto countOpens = [&] {
        alignas(inotify_event) char buffer[65536];
        for (ssize_t length; (length = ::read(opens, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                opened += (event->mask & IN_OPEN) != 0;
            }
        }
        return opened;
    };
    for (int round = 0; round < 4; ++round) {
        const bool bySignal = round % 2 == 1;
        SCOPED_TRACE("round " + std::to_string(round) + (bySignal ? ", SIGTERM" : ", kestrova quit"));
        opened = 0;
        countOpens();
        opened = 0;
        Child started({kProgram, "--background"}, variables);
        // The identifier reads every script at the start; the catalogue's read then reads
        // them again, one by one as it describes each entry.
        ASSERT_TRUE(test::eventually([&] { return countOpens() > kEntries + kEntries / 10; }, 120s))
            << "the catalogue's read never came to the scripts: " << opened << " opens";
        if (bySignal) {
            ::kill(started.pid(), SIGTERM);
        } else {
            Child quit({kProgram, "quit"}, variables);
            const auto asked = quit.ended(60s);
            ASSERT_TRUE(asked && WIFEXITED(*asked) && WEXITSTATUS(*asked) == 0) << "kestrova quit was refused";
        }
        const auto status = started.ended(60s);
        ASSERT_TRUE(status) << "Kestrova never ended";
        // The leak check's count of what it was told to pass over is no report.
        std::string said;
        for (const auto& report : fs::directory_iterator(home)) {
            if (report.path().filename().string().starts_with("sanitizer")) {
                std::ifstream file(report.path());
                const std::string text{std::istreambuf_iterator<char>(file), {}};
                if (text.find("ERROR") != std::string::npos || text.find("runtime error") != std::string::npos)
                    said += text;
                fs::remove(report.path());
            }
        }
        EXPECT_EQ(said, "");
        // A quit leaves the status the watchdog lets be; the session's end, none.
        const int expected = bySignal ? 0 : 42;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == expected) << "ended with " << *status;
        ASSERT_TRUE(test::eventually([&] { return !running(); }));
        if (HasFailure())
            break;
    }
    ::close(opens);
}

// `kestrova status` as its user runs it, with `variables`: what it said, and how long it took.
std::pair<std::string, std::chrono::milliseconds> askStatus(
    const std::vector<std::pair<std::string, std::string>>& variables) {
    std::string command;
    for (const auto& [name, value] : variables)
        command += name + "='" + value + "' ";
    const auto asked = std::chrono::steady_clock::now();
    std::string output;
    FILE* pipe = ::popen((command + "timeout 60 " + kProgram + " status 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    ::pclose(pipe);
    return {output, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked)};
}

// Where the running Kestrova of `instance` says its pass last completed.
std::string passBeatOf(const std::string& instance) {
    // The runtime folder as Kestrova finds it.
    std::string folder = "/run/user/" + std::to_string(::getuid());
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        folder = runtime;
    else if (!fs::is_directory(folder))
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
    return folder + "/kestrova/instance-" + instance + ".pass";
}

constexpr std::string_view kBehind = "Kestrova is behind: ";

// Copies of `sleep` run from a mount that stops answering (a FUSE file system its user
// serves and stops), as many as a busy desktop runs: whatever Kestrova's readers of those
// processes wait on, a blocked application started meanwhile is closed after its grace, and
// `kestrova status` answers at once all along, saying the pass is not behind.
TEST_F(Protection, ProgramsRunFromAMountThatStopsAnsweringHoldUpNeitherTheBlockNorStatus) {
    const auto variables = environment();
    // Declared first so that they end after the mount is cut: a read held on it lets go.
    std::unique_ptr<Child> application;
    std::unique_ptr<Child> started;
    std::vector<std::unique_ptr<Child>> sleepers;
    test::FreezingMount mount(home / "served", "/bin/sleep", "sleep");
    if (!mount.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    for (int copy = 0; copy < 70; ++copy)
        sleepers.push_back(std::make_unique<Child>(std::vector<std::string>{mount.program().string(), "1000"}));
    // Each has read what it runs from the mount once it sleeps.
    const auto asleep = [](pid_t pid) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
        int call = -1;
        file >> call;
        return call == 230 || call == 35;  // clock_nanosleep, nanosleep
    };
    for (const auto& sleeper : sleepers)
        ASSERT_TRUE(test::eventually([&] { return asleep(sleeper->pid()); }, 30s)) << "a copy never slept";
    mount.freeze();

    started = std::make_unique<Child>(std::vector<std::string>{kProgram, "--background"}, variables);
    ASSERT_TRUE(test::eventually(
        [&] {
            const auto since = PassBeat::read(passBeatOf(instance));
            return since && *since < PassBeat::kBehindAfter;
        },
        60s))
        << "Kestrova never started its passes";

    std::atomic<bool> watching = true;
    auto answers = std::async(std::launch::async, [&] {
        std::vector<std::pair<std::string, std::chrono::milliseconds>> heard;
        while (watching)
            heard.push_back(askStatus(variables));
        return heard;
    });
    application = std::make_unique<Child>(std::vector<std::string>{blocked.string(), "--ignore-close"}, variables);
    ASSERT_TRUE(application->ready()) << "the application never showed its window";
    // Its short grace of 2 s and a pass, with room for a busy machine; a pass held on the
    // mount would hold it for as long as the mount.
    const auto status = application->ended(20s);
    const auto last = askStatus(variables);
    watching = false;
    const auto heard = answers.get();
    EXPECT_TRUE(status) << "the blocked application was not closed while the mount held";
    EXPECT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    ASSERT_FALSE(heard.empty());
    for (const auto& [said, took] : heard) {
        EXPECT_LT(took, 2s) << said;
        EXPECT_FALSE(said.empty());
    }
    EXPECT_FALSE(last.first.starts_with(kBehind)) << last.first;
    EXPECT_TRUE(running());
}

// A Kestrova whose pass does not complete (stopped here, as its user can in one command)
// is behind: `kestrova status` says so in place of what the store says, until it runs again.
TEST_F(Protection, StatusSaysWhenThePassIsBehind) {
    const auto variables = environment();
    Child started({kProgram, "--background"}, variables);
    std::string said;
    ASSERT_TRUE(test::eventually(
        [&] {
            said = askStatus(variables).first;
            const auto since = PassBeat::read(passBeatOf(instance));
            return since && *since < PassBeat::kBehindAfter && !said.empty();
        },
        60s));
    EXPECT_FALSE(said.starts_with(kBehind)) << said;

    ::kill(started.pid(), SIGSTOP);
    EXPECT_TRUE(test::eventually(
        [&] {
            said = askStatus(variables).first;
            return said.starts_with(kBehind);
        },
        30s))
        << said;
    EXPECT_TRUE(said.starts_with("Kestrova is behind: nothing has been checked for ") && said.ends_with(" seconds.\n"))
        << said;

    ::kill(started.pid(), SIGCONT);
    EXPECT_TRUE(test::eventually(
        [&] {
            said = askStatus(variables).first;
            return !said.empty() && !said.starts_with(kBehind);
        },
        30s))
        << said;
}

// A requester of the running copy: sends one forwarded start once `go` exists and writes
// the answer's bytes to `answer`. It says "ready" once its modules are read, so that its
// own folder can be put under a mount before it asks.
constexpr const char* kRequester = R"(import os, socket, struct, sys, time
instance, go, answer = sys.argv[1:4]
print("ready", flush=True)
while not os.path.exists(go):
    time.sleep(0.05)
word = "--background".encode("utf-16-be")
body = struct.pack(">II", 1, len(word)) + word
peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
peer.connect(instance)
peer.sendall(struct.pack(">I", len(body)) + body)
received = b""
while True:
    chunk = peer.recv(4096)
    if not chunk:
        break
    received += chunk
with open(answer + ".part", "wb") as out:
    out.write(received)
os.rename(answer + ".part", answer)
)";

// A same-user program points the single instance at a mount that never answers (a FUSE
// file system its user mounted and stopped): a lock file of its own in the place of
// Kestrova's, naming a socket there, or a request from a program that lies there. Neither
// holds up the loop: a blocked application started meanwhile is closed, `status` answers,
// and a second start is answered.
TEST_F(Protection, AMountThatNeverAnswersHoldsUpNeitherTheInstanceNorTheBlock) {
    struct Row {
        const char* name;
        bool lockFile;  // else a requester
    };
    const Row rows[] = {
        {"a lock file naming a socket on the mount", true},
        {"a requester whose program lies on the mount", false},
    };
    const fs::path lock = home / ("instance-" + instance + ".lock");
    const auto statusAnswers = [&] {
        std::string command;
        for (const auto& [name, value] : environment())
            command += name + "='" + value + "' ";
        FILE* pipe = ::popen((command + "timeout 30 " + kProgram + " status 2>&1").c_str(), "r");
        if (pipe == nullptr)
            return false;
        std::string output;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        const int exit = ::pclose(pipe);
        return WIFEXITED(exit) && WEXITSTATUS(exit) == 0 && !output.empty();
    };
    const auto secondStartAnswered = [&] {
        Child second({kProgram, "--background"}, environment());
        const auto status = second.ended(60s);
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path at = home / ("stalled-" + std::to_string(index++));
        // Declared first so that they end after the mount is cut: a process held on it lets go.
        std::unique_ptr<Child> application;
        std::unique_ptr<Child> requester;
        auto first = std::make_unique<Child>(std::vector<std::string>{kProgram, "--background"}, environment());
        const std::string socket = socketOnceListening();
        ASSERT_FALSE(socket.empty());
        int held = -1;
        if (!row.lockFile) {
            fs::create_directories(at);
            std::error_code error;
            const fs::path python = fs::canonical("/usr/bin/python3", error);
            ASSERT_FALSE(error);
            fs::copy_file(python, at / "python3", error);
            ASSERT_FALSE(error) << error.message();
            requester = std::make_unique<Child>(
                std::vector<std::string>{(at / "python3").string(), "-c", kRequester, socket,
                                         (home / "go").string(), (home / "answer").string()});
            ASSERT_EQ(requester->line(60s), std::optional<std::string>("ready"));
        }
        test::StalledMount stalled(at);
        if (!stalled.mounted())
            GTEST_SKIP() << "needs the right to mount a FUSE file system";
        if (row.lockFile) {
            // Kestrova's lock moved aside, and one of the program's own in its place.
            fs::rename(lock, lock.string() + ".moved");
            held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(held, 0);
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
            const std::string named = (at / "sock").string() + "\n";
            ASSERT_EQ(::write(held, named.data(), named.size()), static_cast<ssize_t>(named.size()));
        } else {
            std::ofstream(home / "go") << "go\n";
        }

        application = std::make_unique<Child>(std::vector<std::string>{blocked.string(), "--ignore-close"}, environment());
        ASSERT_TRUE(application->ready()) << "the application never showed its window";
        EXPECT_TRUE(statusAnswers());
        const auto status = application->ended(90s);
        ASSERT_TRUE(status) << "the blocked application was never closed: the loop waited on the mount";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
        EXPECT_TRUE(statusAnswers());
        if (row.lockFile) {
            // Its own lock taken back, without a look at what the other one names.
            EXPECT_TRUE(test::eventually(
                [&] { return loggedLines(home, "the instance lock was taken away; taken again") >= 1; }, 30s));
        } else {
            // Its request was answered, though its program's folder never answers.
            EXPECT_TRUE(test::eventually([&] { return fs::exists(home / "answer"); }, 30s));
        }
        EXPECT_TRUE(secondStartAnswered());
        EXPECT_EQ(kestrovas().size(), 1U);
        if (held >= 0)
            ::close(held);
        stalled.cut();
        for (pid_t pid : kestrovas())
            ::kill(pid, SIGKILL);
        ASSERT_TRUE(test::eventually([&] { return !running(); }, 30s));
        first.reset();
        std::error_code ignored;
        fs::remove(lock, ignored);
        fs::remove(lock.string() + ".moved", ignored);
    }
}

// The instance socket's folder becomes a mount that never answers while Kestrova runs (its
// user mounted a FUSE file system there and stopped it). Kestrova's look at whether its lock
// and socket are still its own waits on the mount, and the block goes on: a blocked
// application started once the look is held there is closed.
TEST_F(Protection, ASocketFolderThatStopsAnsweringHoldsUpNotTheBlock) {
    const auto variables = withRuntimeOfItsOwn();
    auto first = std::make_unique<Child>(std::vector<std::string>{kProgram, "--background"}, variables);
    const std::string socket = socketOnceListening();
    ASSERT_FALSE(socket.empty());
    ASSERT_EQ(fs::path(socket).parent_path().parent_path(), home / "run") << socket;
    // Declared first so that it ends after the mount is cut: a process held on it lets go.
    std::unique_ptr<Child> application;
    test::StalledMount stalled(fs::path(socket).parent_path());
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    ASSERT_TRUE(test::eventually([&] { return stalled.lookedUp(); }, 60s))
        << "nothing looked at the socket's folder";

    application = std::make_unique<Child>(std::vector<std::string>{blocked.string(), "--ignore-close"}, variables);
    ASSERT_TRUE(application->ready()) << "the application never showed its window";
    const auto status = application->ended(90s);
    EXPECT_TRUE(status) << "the blocked application was never closed: the loop waited on the mount";
    EXPECT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    stalled.cut();
    for (pid_t pid : kestrovas())
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(test::eventually([&] { return !running(); }, 30s));
    first.reset();
}

// The instance socket's folder becomes a mount that answers at once that no name is there
// and holds whatever makes or changes a file in it: the socket looks removed, and making it
// again waits for as long as the mount does. It is made on a worker, so the block goes on.
TEST_F(Protection, ASocketFolderThatFindsNothingHoldsUpNotTheBlock) {
    const auto variables = withRuntimeOfItsOwn();
    auto first = std::make_unique<Child>(std::vector<std::string>{kProgram, "--background"}, variables);
    const std::string socket = socketOnceListening();
    ASSERT_FALSE(socket.empty());
    std::unique_ptr<Child> application;
    test::StalledMount stalled(fs::path(socket).parent_path());
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    stalled.findNothing();
    ASSERT_TRUE(test::eventually([&] { return stalled.heldOther(); }, 60s))
        << "nothing tried to make the socket again";

    application = std::make_unique<Child>(std::vector<std::string>{blocked.string(), "--ignore-close"}, variables);
    ASSERT_TRUE(application->ready()) << "the application never showed its window";
    const auto status = application->ended(90s);
    EXPECT_TRUE(status) << "the blocked application was never closed: the loop waited on the mount";
    stalled.cut();
    for (pid_t pid : kestrovas())
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(test::eventually([&] { return !running(); }, 30s));
    first.reset();
}

}  // namespace protectiondesktoptest
}  // namespace
}  // namespace kestrova

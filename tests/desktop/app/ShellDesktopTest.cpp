// The kestrova program as the session starts it: one instance per user, a second
// start hands its request over and exits, and a window opens on request.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <deque>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include "../../platform/RawStoreFile.h"
#include "../../ui/TestSupport.h"
#include "../DesktopSupport.h"
#include "app/model/AppModel.h"
#include "app/shell/MenuBarController.h"
#include "app/shell/TrayLines.h"
#include "app/views/preview/PreviewModel.h"
#include "core/BuildSettings.h"
#include "core/intents/AnchorFocusFilter.h"
#include "core/policy/Clock.h"
#include "core/policy/Policy.h"
#include "core/store/DiagnosticLog.h"
#include "core/store/SharedStore.h"
#include "platform/linux/AutostartEntry.h"
#include "platform/linux/InstalledPaths.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "platform/memory/MemorySystemLog.h"
#include "ui/Ember.h"

namespace kestrova {
namespace {
namespace shelldesktoptest {

using namespace std::chrono_literals;
using test::Child;

const std::string kProgram = KESTROVA_APP_PROGRAM;
const std::string kScreens = KESTROVA_SCREENS_PROGRAM;
constexpr auto npos = std::string::npos;
const std::string kTrayMenu = KESTROVA_TRAY_MENU;
const std::string kTraySuppressions = KESTROVA_TRAY_SUPPRESSIONS;
const std::string kMenuSignals = KESTROVA_MENU_SIGNALS;
const std::string kResources = KESTROVA_RESOURCES;

// The whole text of the file at `path`; empty when there is none.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Chess, open all day within a two-hour budget.
const std::string chessAllDay = R"({"config": {"targets": [{
    "id": "00000000-0000-4000-8000-000000000001", "kind": {"macApp": {"bundleID": "chess"}},
    "nickname": "Chess", "rule": {"windows": [], "dailyBudgetMinutes": 120},
    "addedAt": "2026-01-01T00:00:00Z"}], "loosenDelayHours": 24}, "pending": [], "runtime": {}})";

// What the tray tool prints.
std::string tray(const std::string& arguments) {
    std::string output;
    if (FILE* pipe = ::popen(
            ("/usr/bin/python3 " + kTrayMenu + " " + arguments + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
    }
    return output;
}

class ShellDesktop : public testing::Test {
protected:
    void SetUp() override {
        if (!display.usable())
            GTEST_SKIP() << "no X server: run through tests/desktop/session.sh";
        char pattern[] = "/tmp/kestrova-shell-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        instance = home.filename().string();
        std::filesystem::create_directory(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
        before = display.windows(display.root(), "_NET_CLIENT_LIST");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    // `wrapper`: a program that runs kestrova, with its arguments.
    std::unique_ptr<Child> start(std::vector<std::string> arguments = {},
                                 std::vector<std::pair<std::string, std::string>> extra = {},
                                 std::vector<std::string> wrapper = {}) {
        arguments.insert(arguments.begin(), kProgram);
        arguments.insert(arguments.begin(), wrapper.begin(), wrapper.end());
        auto environment = environmentWith(std::move(extra));
        return std::make_unique<Child>(std::move(arguments), std::move(environment));
    }

    // The program's environment in this test's home, `extra` last (so it wins).
    std::vector<std::pair<std::string, std::string>> environmentWith(
        std::vector<std::pair<std::string, std::string>> extra = {}) const {
        std::vector<std::pair<std::string, std::string>> environment{
                                           {"KESTROVA_HOME", home.string()},
                                           {"HOME", home.string()},
                                           {"XDG_CONFIG_HOME", (home / ".config").string()},
                                           {"KESTROVA_INSTANCE", instance},
                                           {"XDG_RUNTIME_DIR", runtime().string()},
                                           {"LSAN_OPTIONS", "suppressions=" + kTraySuppressions},
                                           {"QT_QPA_PLATFORM", "xcb"}};
        environment.insert(environment.end(), extra.begin(), extra.end());
        return environment;
    }

    // Runs kestrova with `arguments` in this test's environment and `extra`; its exit
    // status and what it printed on both outputs.
    std::pair<int, std::string> run(const std::string& arguments,
                                    std::vector<std::pair<std::string, std::string>> extra = {},
                                    const std::string& program = kProgram) const {
        std::string command;
        for (const auto& [name, value] : environmentWith(std::move(extra)))
            command += name + "='" + value + "' ";
        command += program + " " + arguments + " 2>&1";
        std::string output;
        int status = -1;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe))
                output += buffer;
            status = ::pclose(pipe);
        }
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }

    // Puts `document` in the store of `folder` (the test's home when empty).
    void store(const std::string& document, std::filesystem::path folder = {}) const {
        if (folder.empty())
            folder = home;
        std::filesystem::create_directories(folder);
        SqliteDefaultsStore defaults(folder /
                                     (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
        ASSERT_TRUE(defaults.set(SharedStore::stateKey, Bytes(document.begin(), document.end())));
    }

    std::filesystem::path runtime() const { return home / "run"; }

    // Whether an instance listens on its socket; `name`: the instance's, this test's when
    // empty.
    bool listening(const std::string& name = {}) const {
        const std::string path =
            (runtime() / "kestrova" / ("instance-" + (name.empty() ? instance : name) + ".sock"))
                .string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected =
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    // Whether a window came up since the test began (the session runs nothing else).
    bool hasWindow() { return newWindow() != 0; }
    // A window that was not there when the test began, or 0.
    std::uint32_t newWindow() {
        for (const std::uint32_t client : display.windows(display.root(), "_NET_CLIENT_LIST")) {
            if (std::find(before.begin(), before.end(), client) == before.end())
                return client;
        }
        return 0;
    }

    test::TestDisplay display;
    std::filesystem::path home;
    std::string instance;
    std::vector<std::uint32_t> before;
};

TEST_F(ShellDesktop, ASecondStartForwardsTheOpenRequestAndExits) {
    auto first = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    EXPECT_FALSE(hasWindow());

    auto second = start();
    const auto status = second->ended(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(test::eventually([&] { return hasWindow(); }, 10s));
}

TEST_F(ShellDesktop, LaunchLetsTheBrowsersThatHaveRunStartTheAddOnsHost) {
    std::filesystem::create_directories(home / ".config/chromium");
    std::filesystem::create_directories(home / ".mozilla");
    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    for (const auto& manifest :
         {home / ".config/chromium/NativeMessagingHosts/org.kestrova.browser.json",
          home / ".mozilla/native-messaging-hosts/org.kestrova.browser.json"}) {
        // Written during the launch, which goes on after the instance listens.
        ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(manifest); }, 10s))
            << manifest;
        std::ifstream file(manifest);
        ASSERT_TRUE(file) << manifest;
        std::stringstream text;
        text << file.rdbuf();
        const std::string contents = text.str();
        const auto at = contents.find("\"path\": \"");
        ASSERT_NE(at, std::string::npos) << contents;
        const auto start = at + 9;
        const std::string host = contents.substr(start, contents.find('"', start) - start);
        EXPECT_EQ(::access(host.c_str(), X_OK), 0) << host;
    }
    EXPECT_FALSE(std::filesystem::exists(home / ".config/google-chrome"));
}

// "Start Chromium once before Kestrova, or start Kestrova again": a browser first run
// while Kestrova runs gets the host's manifest from the next start, which hands over to
// the running copy.
TEST_F(ShellDesktop, ASecondStartWritesTheHostManifestForABrowserRunSinceTheFirst) {
    // The first start's writing is over once Firefox's manifest, written after every
    // Chromium's, is there.
    std::filesystem::create_directories(home / ".mozilla");
    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    ASSERT_TRUE(test::eventually(
        [&] { return std::filesystem::exists(home / ".mozilla/native-messaging-hosts/org.kestrova.browser.json"); },
        20s));
    const auto manifest = home / ".config/chromium/NativeMessagingHosts/org.kestrova.browser.json";
    std::filesystem::create_directories(home / ".config/chromium");
    ASSERT_FALSE(std::filesystem::exists(manifest));

    const auto [status, output] = run("--background");
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(test::eventually([&] { return std::filesystem::exists(manifest); }, 20s));
    EXPECT_NE(contentsOf(manifest).find("\"allowed_origins\""), npos) << contentsOf(manifest);
    EXPECT_TRUE(running->running());
}

TEST_F(ShellDesktop, TwoStartedAtOnceLeaveExactlyOneRunning) {
    auto one = start({"--background"});
    auto two = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return !one->running() || !two->running(); }, 30s));
    std::this_thread::sleep_for(1s);
    EXPECT_NE(one->running(), two->running());
    auto& ended = one->running() ? two : one;
    const auto status = ended->ended(1s);
    ASSERT_TRUE(status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(listening());
}

// Any local user could bind the abstract name instances once listened on; it now
// leads nowhere.
TEST_F(ShellDesktop, AnotherUserHoldingTheOldSocketNameDoesNotStopItStarting) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    const std::string old = "kestrova-" + std::to_string(::getuid());
    const std::vector<std::string> names = {old, old + "-" + instance};
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        char held = 'y';
        for (const std::string& name : names) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const auto length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            // The names are the machine's: a suite running beside this one may hold them
            // already, which is what this case asks for too.
            const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
            if ((bound && ::listen(fd, 4) != 0) || (!bound && errno != EADDRINUSE))
                held = 'n';
        }
        (void)!::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    auto running = start({"--background"});
    const bool listened = test::eventually([&] { return listening(); }, 20s);
    const bool stillRunning = running->running();
    ::kill(squatter, SIGKILL);
    ::waitpid(squatter, nullptr, 0);
    EXPECT_EQ(held, 'y');
    EXPECT_TRUE(listened);
    EXPECT_TRUE(stillRunning);
}

TEST_F(ShellDesktop, TheEndOfTheSessionEndsItAtOnce) {
    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    ::kill(running->pid(), SIGTERM);
    const auto status = running->ended(5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// The tray icon's 22-pixel pixmap as a panel reads it (ARGB, big-endian, in hex) when it
// shows `figure` on a dark tray, as Kestrova's own palette is.
std::string trayPixels(const HourglassState& figure) {
    const QImage image = app::MenuBarController::still(figure, true, 22)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    std::string hex;
    const auto digit = [](unsigned value) { return "0123456789abcdef"[value & 15]; };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            for (const unsigned byte : {unsigned(qAlpha(pixel)), unsigned(qRed(pixel)),
                                        unsigned(qGreen(pixel)), unsigned(qBlue(pixel))}) {
                hex += digit(byte >> 4);
                hex += digit(byte);
            }
        }
    }
    return hex + "\n";
}

// The signals a listener (menu_signals.py) heard since the last call, by name: a mark sent
// on the bus after them tells where they end.
class SignalsHeard {
public:
    explicit SignalsHeard(Child& listener) : listener_(listener) {}
    std::map<std::string, int> operator()() {
        const std::string mark = "mark " + std::to_string(++marks_);
        EXPECT_EQ(std::system(("dbus-send --session --type=signal / org.kestrova.Test.Mark int32:" +
                               std::to_string(marks_)).c_str()),
                  0);
        std::map<std::string, int> counts;
        for (auto line = listener_.line(30s); line && *line != mark; line = listener_.line(30s))
            ++counts[*line];
        return counts;
    }

private:
    Child& listener_;
    int marks_ = 0;
};

TEST_F(ShellDesktop, TheTrayMenuShowsEachTargetAndOpensTheWindow) {
    {
        SqliteDefaultsStore store(home /
                                  (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
        ASSERT_TRUE(
            store.set(SharedStore::stateKey, Bytes(chessAllDay.begin(), chessAllDay.end())));
    }
    Child iconSignals({"/usr/bin/python3", kMenuSignals, "org.kde.StatusNotifierItem"});
    ASSERT_EQ(iconSignals.line(30s), "ready");
    SignalsHeard heard(iconSignals);
    // Chess open all day: the figure runs the day's sand, a step each fortieth of the day.
    const SharedState state = SharedState::decode(chessAllDay);
    LinuxSystemClock clock;
    const Calendar calendar(clock.timeZoneIdentifier(), clock.localeIdentifier());
    const auto figureNow = [&] { return app::TrayLines::glance(state, clock, calendar).figure; };

    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually(
        [&] { return tray("labels").find("Open Kestrova") != std::string::npos; }, 20s));
    const auto labels = tray("labels");
    EXPECT_NE(labels.find("Chess: "), std::string::npos) << labels;
    EXPECT_EQ(labels.find("Nothing in Kestrova yet"), std::string::npos) << labels;
    EXPECT_TRUE(labels.ends_with("-\nOpen Kestrova\n")) << labels;

    // The menu is built from the state when it opens, the icon and its label on the tray's
    // own tick, from the figure of the moment.
    HourglassState shown;
    ASSERT_TRUE(test::eventually(
        [&] {
            shown = figureNow();
            return tray("tooltip") == "Kestrova, something is open\n" &&
                   tray("pixels 22") == trayPixels(shown);
        },
        20s))
        << tray("tooltip");
    heard();

    EXPECT_FALSE(hasWindow());
    tray("click 'Open Kestrova'");
    EXPECT_TRUE(test::eventually([&] { return hasWindow(); }, 10s));
    // The window takes ticks to open; while the figure stood still the icon was not drawn
    // again, and it shows the figure of the moment.
    const auto drawn = heard();
    if (figureNow() == shown) {
        EXPECT_EQ(drawn.count("NewIcon"), 0u);
    }
    EXPECT_TRUE(test::eventually([&] { return tray("pixels 22") == trayPixels(figureNow()); }, 20s));
}

// A dbusmenu label as a panel shows it: "__" is one '_', and any other '_' marks the
// character after it as the item's access key.
struct DbusMenuShown {
    std::string text;
    std::optional<std::size_t> key;  // where in `text`
};
DbusMenuShown dbusMenuShown(const std::string& label) {
    DbusMenuShown shown;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '_' && i + 1 < label.size()) {
            ++i;
            if (label[i] != '_' && !shown.key)
                shown.key = shown.text.size();
        }
        shown.text += label[i];
    }
    return shown;
}

// Each nickname is a row of the tray menu that shows the name as written, as a panel
// reads it over D-Bus. Qt's export makes the first '&' of a text the item's access key,
// which can be undone only with a '_' before it (the README says so): such a name shows
// as written with that '&' marked, and any other with no mark at all.
TEST_F(ShellDesktop, TheTrayMenuShowsANameAsWritten) {
    const std::vector<std::pair<std::string, bool>> names{
        // name, whether its first '&' is the access key
        {"Tom & Jerry", true},  {"A && B", true},       {"snake_case", false},
        {"&", true},            {"__x", false},         {"<b>Bold</b> & Co & Sons", true},
        {"my_app && co", false}, {"x&_y", true},        {"_&", false}};
    std::string targets;
    for (std::size_t i = 0; i < names.size(); ++i) {
        targets += (i == 0 ? "" : ", ") + std::string(R"({"id": "00000000-0000-4000-8000-00000000000)") +
                   std::to_string(i + 1) + R"(", "kind": {"macApp": {"bundleID": "app)" +
                   std::to_string(i + 1) + R"("}}, "nickname": ")" + names[i].first +
                   R"(", "rule": {"windows": [], "dailyBudgetMinutes": 120},
                   "addedAt": "2026-01-01T00:00:00Z"})";
    }
    store(R"({"config": {"targets": [)" + targets +
          R"(], "loosenDelayHours": 24}, "pending": [], "runtime": {}})");
    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually(
        [&] { return tray("labels").find("Open Kestrova") != std::string::npos; }, 20s));
    std::vector<DbusMenuShown> rows;
    std::istringstream wire(tray("labels"));
    for (std::string label; std::getline(wire, label);)
        rows.push_back(dbusMenuShown(label));
    for (const auto& [name, keyed] : names) {
        const auto row = std::ranges::find_if(
            rows, [&](const DbusMenuShown& shown) { return shown.text.starts_with(name + ": "); });
        ASSERT_NE(row, rows.end()) << name << " in\n" << wire.str();
        EXPECT_EQ(row->key, keyed ? std::optional(name.find('&')) : std::nullopt) << name;
    }
}

// Any program on the session bus may call the tray menu with arguments of any shape and
// size: each call of the wrong shape is refused with an error (Qt's export has no member of
// that signature), and the menu reads as before. Qt's export reads an item named many
// times in one call once for each naming, and names back no unknown item.
TEST_F(ShellDesktop, TheTrayMenuRefusesACallOfTheWrongShape) {
    const std::string menu = "com.canonical.dbusmenu ";
    const std::string properties = "org.freedesktop.DBus.Properties ";
    const std::string invalid = "org.freedesktop.DBus.Error.UnknownMethod";
    // The menu's three items among the first ids, each named three times.
    std::string thrice;
    for (int round = 0; round < 3; ++round)
        for (int id = 1; id <= 50; ++id)
            thrice += (thrice.empty() ? "[" : ", ") + std::to_string(id);
    thrice += "]";
    // A call, as the tray tool takes it, and its answer.
    const std::vector<std::pair<std::string, std::string>> calls{
        {menu + R"(EventGroup ai [[1]])", invalid},
        {menu + R"(EventGroup a(i) [[[1]]])", invalid},
        {menu + R"(EventGroup a(ssvu) [[["1", "clicked", "x", 0]]])", invalid},
        {menu + R"(EventGroup a(isv) [[[1, "hovered", "x"]]])", invalid},
        {menu + R"(GetGroupProperties a(ii)as [[[1, 2]], []])", invalid},
        {menu + R"(AboutToShowGroup as [["1"]])", invalid},
        {menu + R"(GetLayout sis ["x", 1, "y"])", invalid},
        {menu + R"(GetLayout - [])", invalid},
        {menu + R"(Event ssvu ["1", "clicked", "x", 0])", invalid},
        {menu + R"(GetProperty ss ["1", "label"])", invalid},
        {properties + R"(GetAll i [3])", invalid},
        {properties + R"(Get ss ["com.canonical.dbusmenu", "Nope"])",
         "org.freedesktop.DBus.Error.UnknownProperty"},
        {properties + R"(Set ssv ["com.canonical.dbusmenu", "Version", 9])",
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {properties + R"(GetAll s ["com.canonical.dbusmenu"])", "reply"},
        {menu + "GetGroupProperties aias [" + thrice + ", []]", "reply 9"},
        {menu + R"(EventGroup a(isvu) [[[99999, "hovered", "x", 0], [99999, "hovered", "x", 0]]])",
         "reply 0"},
        {menu + R"(GetLayout iias [2147483647, -1, []])", "reply"},
    };
    std::string input;
    std::string expected;
    for (const auto& [call, answer] : calls) {
        input += call + "\n";
        expected += answer + "\n";
    }
    std::ofstream(home / "calls") << input;
    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually(
        [&] { return tray("labels").find("Open Kestrova") != npos; }, 20s));
    EXPECT_EQ(tray("call < " + (home / "calls").string()), expected);
    EXPECT_TRUE(running->running());
    EXPECT_EQ(tray("labels"), "Nothing in Kestrova yet\n-\nOpen Kestrova\n");
}

TEST_F(ShellDesktop, AnEmptyStoreSaysSoInTheTray) {
    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually(
        [&] { return tray("labels").find("Open Kestrova") != std::string::npos; }, 20s));
    EXPECT_EQ(tray("labels"), "Nothing in Kestrova yet\n-\nOpen Kestrova\n");
}

// A tray host hears of the menu only when it changes: each dbusmenu signal wakes it and
// has it read the menu again. Laid out once at start-up, not told item by item; a panel
// opening the menu tick after tick while nothing changed hears nothing; a row that
// changes is told.
TEST_F(ShellDesktop, TheTrayMenuTellsTheTrayHostOnlyOfChanges) {
    // Chess's window opens at the next minute still some seconds away: time enough for the
    // ticks where nothing changes.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const int opens = local.tm_hour * 60 + local.tm_min + (local.tm_sec <= 50 ? 1 : 2);
    if (opens + 2 > 1440)
        GTEST_SKIP() << "the window would cross midnight";
    store(R"({"config": {"targets": [{
        "id": "00000000-0000-4000-8000-000000000001", "kind": {"macApp": {"bundleID": "chess"}},
        "nickname": "Chess", "rule": {"windows": [{"startMinute": )" +
          std::to_string(opens) + R"(, "endMinute": )" + std::to_string(opens + 2) + R"(, "days": 127}],
        "dailyBudgetMinutes": 1440},
        "addedAt": "2026-01-01T00:00:00Z"}], "loosenDelayHours": 24}, "pending": [], "runtime": {}})");

    Child menuSignals({"/usr/bin/python3", kMenuSignals});
    ASSERT_EQ(menuSignals.line(30s), "ready");
    SignalsHeard heard(menuSignals);

    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually(
        [&] { return tray("labels").find("Open Kestrova") != npos; }, 20s));
    ASSERT_NE(tray("labels").find("Chess: Opens"), npos) << tray("labels");
    const auto startUp = heard();
    EXPECT_LE(startUp.count("LayoutUpdated") ? startUp.at("LayoutUpdated") : 0, 1);
    EXPECT_EQ(startUp.count("ItemsPropertiesUpdated"), 0u);

    // Three ticks and more of a panel opening the menu, with nothing to change in it.
    const auto until = std::chrono::steady_clock::now() + 3500ms;
    int opened = 0;
    while (std::chrono::steady_clock::now() < until || opened < 3) {
        ASSERT_NE(tray("labels").find("Chess: Opens"), npos);
        ++opened;
    }
    EXPECT_EQ(heard(), (std::map<std::string, int>{}));

    // The window opens: its row changes, and the countdown comes in above it. The host
    // hears of it at the first opening after (Qt tells each item added, removed or
    // changed on its own).
    ASSERT_TRUE(test::eventually(
        [&] { return tray("labels").find("Chess: Open until") != npos; }, 150s));
    const auto changed = heard();
    EXPECT_GE(changed.count("LayoutUpdated") ? changed.at("LayoutUpdated") : 0, 1);
}

// The real program in a fresh home holding the previews' sample state, onboarding done:
// the window a plain start asks for shows the home, and its picture stays in the build
// tree (ui-renders/desktop/main-window.png).
TEST_F(ShellDesktop, TheMainWindowOpensOnTheHomeOverASampleState) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no Qt application on the session's X server";
    {
        SqliteDefaultsStore defaults(home /
                                     (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
        LinuxSystemClock clock;
        MemorySystemLog log;
        SharedStore store(defaults, clock, log, SharedStore::applicationIdentifier());
        store.save(app::PreviewModel::sample());
        ASSERT_TRUE(defaults.set(app::AppModel::onboardedKey, true));
    }
    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    EXPECT_FALSE(hasWindow()) << "onboarded and in the background: no window yet";
    auto asking = start();
    ASSERT_TRUE(asking->ended(20s));

    std::uint32_t window = 0;
    ASSERT_TRUE(test::eventually(
        [&] {
            for (const std::uint32_t client : display.windows(display.root(), "_NET_CLIENT_LIST")) {
                if (std::find(before.begin(), before.end(), client) == before.end())
                    window = client;
            }
            return window != 0;
        },
        10s));
    // Drawn once the window has more on it than its background.
    QImage picture;
    EXPECT_TRUE(test::eventually(
        [&] {
            picture = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
            return test::pixelsOtherThan(picture, Ember::ground().rgb()) > 20000;
        },
        10s));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 880);
    EXPECT_GE(picture.height(), 580);
    QDir(test::renderDirectory()).mkpath(QStringLiteral("desktop"));
    EXPECT_TRUE(picture.save(QDir(test::renderDirectory()).filePath(QStringLiteral("desktop/main-window.png"))));
    EXPECT_TRUE(running->running());
}

// The share of 8 × 8 blocks whose mean colours differ by at most `tolerance` in every
// channel: text that differs by a glyph or a glow a frame further on moves few blocks, a
// different palette, face or scroll bar moves many.
double alikeShare(const QImage& one, const QImage& other, int tolerance) {
    const QImage a = one.convertToFormat(QImage::Format_RGB32);
    const QImage b = other.convertToFormat(QImage::Format_RGB32);
    constexpr int block = 8;
    int alike = 0;
    int blocks = 0;
    for (int top = 0; top + block <= a.height(); top += block) {
        for (int left = 0; left + block <= a.width(); left += block) {
            int sums[2][3] = {};
            for (int y = top; y < top + block; ++y) {
                for (int x = left; x < left + block; ++x) {
                    const QRgb pa = a.pixel(x, y);
                    const QRgb pb = b.pixel(x, y);
                    sums[0][0] += qRed(pa), sums[0][1] += qGreen(pa), sums[0][2] += qBlue(pa);
                    sums[1][0] += qRed(pb), sums[1][1] += qGreen(pb), sums[1][2] += qBlue(pb);
                }
            }
            bool near = true;
            for (int channel = 0; channel < 3; ++channel)
                near = near && std::abs(sums[0][channel] - sums[1][channel]) <= tolerance * block * block;
            alike += near ? 1 : 0;
            ++blocks;
        }
    }
    return blocks == 0 ? 0 : double(alike) / blocks;
}

// The height of the in-window menu bar, dressed in the kit's look: the ground at its top,
// and down to its bottom border, the first row across the whole width in one colour
// other than the ground. -1 while the bar is not drawn so.
int menuBarHeight(const QImage& window) {
    const QImage picture = window.convertToFormat(QImage::Format_RGB32);
    if (picture.isNull() || picture.pixel(picture.width() / 2, 0) != Ember::ground().rgb())
        return -1;
    for (int y = 8; y < std::min(80, picture.height()); ++y) {
        const QRgb first = picture.pixel(picture.width() / 2, y);
        int same = 0;
        for (int x = 0; x < picture.width(); ++x)
            same += picture.pixel(x, y) == first ? 1 : 0;
        if (same >= picture.width() * 98 / 100 && first != Ember::ground().rgb())
            return y + 1;
    }
    return -1;
}

// The applications of the previews' catalogue, installed as the user's own entries, so the
// program names and draws them as a render does.
void installPreviewApplications(const std::filesystem::path& home) {
    const std::filesystem::path folder = home / ".local/share/applications";
    std::filesystem::create_directories(folder);
    const std::vector<std::array<const char*, 3>> applications{
        {"org.example.Videos", "Videos", "video-x-generic"},
        {"org.example.Chat", "Chat", "internet-chat"},
        {"org.example.Game", "Game", "applications-games"},
        {"org.example.Mail", "Mail", "mail-client"},
        {"org.example.Shop", "Shop", "applications-other"},
        {"org.example.Reader", "Reader", "accessories-text-editor"},
        {"org.example.Music", "Music", "audio-x-generic"},
        {"org.example.Photos", "Photos", "image-x-generic"},
        {"org.example.Terminal", "Terminal", "utilities-terminal"}};
    for (const auto& [id, name, icon] : applications) {
        std::ofstream(folder / (std::string(id) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nIcon=" << icon
            << "\nExec=/usr/bin/" << id << "\n";
    }
}

// The real program against kestrova-screens' picture of the same screen over the same
// state at the same moment and size: alike, so a render shows what a user sees. The
// program's clock reads the kernel, which no preloaded library moves, so the render is
// asked for the program's moment instead. The tolerance: 90 % of 8 × 8 blocks within 12
// of each other in every channel's mean. The hero's seconds and the drifting glow move a
// few blocks (95–99 % stay alike); another palette, face or layout leaves far fewer.
TEST_F(ShellDesktop, TheRealWindowLooksLikeItsRender) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no Qt application on the session's X server";
    {
        SqliteDefaultsStore defaults(home /
                                     (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
        LinuxSystemClock clock;
        MemorySystemLog log;
        SharedStore store(defaults, clock, log, SharedStore::applicationIdentifier());
        store.save(app::PreviewModel::sample());
        ASSERT_TRUE(defaults.set(app::AppModel::onboardedKey, true));
        // The previews' defaults: guides met, none finished.
        ASSERT_TRUE(defaults.set(app::AppModel::finishedGuidesKey, std::vector<std::string>{}));
    }
    installPreviewApplications(home);
    auto running = start({}, {{"TZ", app::PreviewModel::zone}});
    std::uint32_t window = 0;
    ASSERT_TRUE(test::eventually(
        [&] {
            for (const std::uint32_t client : display.windows(display.root(), "_NET_CLIENT_LIST")) {
                if (std::find(before.begin(), before.end(), client) == before.end())
                    window = client;
            }
            return window != 0;
        },
        20s));
    // Drawn whole: its home and its dressed menu bar, the same in two grabs running.
    QImage real;
    int bar = -1;
    QSize shown;
    ASSERT_TRUE(test::eventually(
        [&] {
            real = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
            const int seen = menuBarHeight(real);
            const bool steady = seen > 0 && seen == bar && real.size() == shown;
            bar = seen;
            shown = real.size();
            return steady && test::pixelsOtherThan(real, Ember::ground().rgb()) > 20000;
        },
        20s)) << "menu bar " << bar;
    const QSize size(real.width(), real.height() - bar);
    const QString folder = QDir(test::renderDirectory()).filePath(QStringLiteral("desktop"));
    QDir().mkpath(folder);
    const QString rendered = QDir(folder).filePath(QStringLiteral("main-window-render.png"));
    QFile::remove(rendered);
    // The glow drifts with the wall clock: the real window is grabbed all the while the
    // render is drawn, and the grab nearest the moment the render was written is compared.
    Child screens({kScreens, "main-window-rules", "--size",
                   std::to_string(size.width()) + "x" + std::to_string(size.height()), "--at",
                   std::to_string(std::time(nullptr)), "--grab", rendered.toStdString()},
                  {{"QT_QPA_PLATFORM", "offscreen"}, {"TZ", app::PreviewModel::zone}});
    std::deque<std::pair<qint64, QImage>> grabs;
    std::optional<int> status;
    const auto limit = std::chrono::steady_clock::now() + 90s;
    while (!(status = screens.ended(10ms)) && std::chrono::steady_clock::now() < limit) {
        grabs.emplace_back(QDateTime::currentMSecsSinceEpoch(),
                           QGuiApplication::primaryScreen()->grabWindow(window).toImage());
        if (grabs.size() > 60)
            grabs.pop_front();
    }
    ASSERT_TRUE(status);
    const QImage render(rendered);
    ASSERT_EQ(render.size(), size);
    ASSERT_FALSE(grabs.empty());
    // A busy machine grabs seldom and late: the nearest grab and those within a second and
    // a half of the moment the render was written each have their say, and the best counts.
    const qint64 drawn = QFileInfo(rendered).lastModified().toMSecsSinceEpoch();
    const auto nearest = std::min_element(grabs.begin(), grabs.end(), [drawn](const auto& a, const auto& b) {
        return std::abs(a.first - drawn) < std::abs(b.first - drawn);
    });
    double share = -1;
    for (auto grab = grabs.begin(); grab != grabs.end(); ++grab) {
        if (grab != nearest && std::abs(grab->first - drawn) > 1500)
            continue;
        const double seen =
            alikeShare(grab->second.copy(0, bar, size.width(), size.height()), render, 12);
        if (seen > share) {
            share = seen;
            real = grab->second;
        }
    }
    const bool alike = share >= 0.90;
    real.save(QDir(folder).filePath(QStringLiteral("main-window-real.png")));
    EXPECT_TRUE(alike) << "only " << share * 100 << " % of the blocks alike";
    EXPECT_TRUE(running->running());
}

TEST(ShellStatus, TheStatusVerbSpeaksTheStoredDocument) {
    char pattern[] = "/tmp/kestrova-status-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path home = pattern;
    const auto run = [&] {
        std::string output;
        const auto command = "KESTROVA_HOME=" + home.string() + " HOME=" + home.string() + " " +
                             kProgram + " status";
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe))
                output += buffer;
            ::pclose(pipe);
        }
        return output;
    };
    EXPECT_EQ(run(), "Nothing is in Kestrova yet.\n");
    {
        SqliteDefaultsStore store(home /
                                  (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
        ASSERT_TRUE(
            store.set(SharedStore::stateKey, Bytes(chessAllDay.begin(), chessAllDay.end())));
    }
    EXPECT_EQ(run(), "Chess is open all day.\n");
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

// A store of the earlier layout (no rowid) that cannot be moved to the current one now
// still gives the user's rules, and is moved once it can be.
TEST(ShellStatus, AStoreOfTheEarlierLayoutThatCannotBeMovedNowStillGivesTheRules) {
    char pattern[] = "/tmp/kestrova-status-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path home = pattern;
    const auto file = home / (std::string(BuildSettings::applicationGroup()) + ".sqlite");
    {
        SqliteDefaultsStore store(file);
        ASSERT_TRUE(
            store.set(SharedStore::stateKey, Bytes(chessAllDay.begin(), chessAllDay.end())));
        // Months of records: more than the room the copy is given below.
        ASSERT_TRUE(store.set("kestrova.mac.usage.v1", Bytes(512 * 1024, 0x7b)));
    }
    ASSERT_NO_FATAL_FAILURE(test::toEarlierLayout(file));
    test::RawFile raw(file);
    const auto earlier = [&] { return test::layout(file) == "earlier"; };
    const auto status = [&](const std::string& wrapper) {
        std::string output;
        const auto command = "KESTROVA_HOME=" + home.string() + " HOME=" + home.string() + " " +
                             wrapper + kProgram + " status";
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe))
                output += buffer;
            ::pclose(pipe);
        }
        return output;
    };

    ASSERT_TRUE(raw.run("BEGIN IMMEDIATE"));  // another program holds the write lock
    EXPECT_EQ(status(""), "Chess is open all day.\n") << "locked";
    ASSERT_TRUE(raw.run("COMMIT"));
    EXPECT_TRUE(earlier());
    // No room for the copy: a file-size limit, whose signal must not end it.
    EXPECT_EQ(status("prlimit --fsize=131072 "),
              "Chess is open all day.\n")
        << "no room";
    EXPECT_TRUE(earlier());
    EXPECT_EQ(status(""), "Chess is open all day.\n") << "moved";
    EXPECT_FALSE(earlier());
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

std::vector<std::string> recordSince(std::streamoff offset);
std::streamoff recordSize();
bool anyHas(const std::vector<std::string>& lines, std::initializer_list<std::string> parts);

// Started from the desktop entry's "What's Open", standard output is no terminal: the
// sentence is also posted as a notice, where the user is.
TEST(ShellStatus, WithNoTerminalTheSentenceIsAlsoANotice) {
    if (!std::getenv("KESTROVA_NOTIFICATIONS_RECORD"))
        GTEST_SKIP() << "no notification record: run through tests/desktop/session.sh";
    char pattern[] = "/tmp/kestrova-status-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    const auto offset = recordSize();
    const auto command = "KESTROVA_HOME=" + home + " HOME=" + home + " " + kProgram +
                         " status >/dev/null </dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(anyHas(recordSince(offset), {"\"Notify\"", "\"summary\": \"What's Open\"",
                                             "Nothing is in Kestrova yet."}));
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

// What each exit status means is in --help; a request kestrova does not know is 2.
TEST(ShellStatus, HelpSaysWhatEachExitStatusMeans) {
    std::string output;
    if (FILE* pipe = ::popen((kProgram + " --help").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        EXPECT_EQ(::pclose(pipe), 0);
    }
    for (const char* line : {"  0  done", "  1  refused: quit while something is blocked",
                             "  2  not a request kestrova knows", "  3  failed"})
        EXPECT_NE(output.find(line), npos) << line;
    const int status = std::system((kProgram + " frobnicate 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// The manual page promises only the options --help knows, and every exit status it names.
TEST(ShellStatus, TheManualPageAndHelpAgree) {
    std::string help;
    if (FILE* pipe = ::popen((kProgram + " --help").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            help += buffer;
        EXPECT_EQ(::pclose(pipe), 0);
    }
    std::ifstream file(kResources + "/../packaging/man/kestrova.1");
    ASSERT_TRUE(file) << "no manual page";
    std::string section;
    std::string previous;
    std::vector<std::string> options;
    std::vector<std::string> statuses;
    for (std::string line; std::getline(file, line); previous = line) {
        if (line.starts_with(".SH ")) {
            section = line.substr(4);
            continue;
        }
        if (previous != ".TP" || !(line.starts_with(".B ") || line.starts_with(".BR ")))
            continue;
        // ".BR \-\-help ", " \-h": its words, without the escapes and the joins.
        std::string words;
        for (std::size_t at = line.find(' ') + 1; at < line.size(); ++at) {
            if (line.compare(at, 2, "\\-") == 0) {
                words += '-';
                ++at;
            } else if (line[at] != '"' && line[at] != ',') {
                words += line[at];
            }
        }
        std::istringstream split(words);
        for (std::string word; split >> word;) {
            if (section == "OPTIONS" && word.starts_with('-'))
                options.push_back(word);
            if (section == "EXIT STATUS")
                statuses.push_back(word);
        }
    }
    EXPECT_FALSE(options.empty());
    for (const auto& option : options)
        EXPECT_NE(help.find(option), npos) << option << " is in the manual, not in --help";
    for (char status = '0'; status <= '9'; ++status) {
        const bool helpSays = help.find(std::string("\n  ") + status + "  ") != npos;
        const bool manualSays = std::ranges::find(statuses, std::string(1, status)) != statuses.end();
        EXPECT_EQ(manualSays, helpSays) << "exit status " << status;
    }
}

// Every verb and flag --help names has a line of its own that says what it does.
TEST(ShellStatus, HelpSaysWhatEveryVerbAndFlagDoes) {
    std::string output;
    if (FILE* pipe = ::popen((kProgram + " --help").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        EXPECT_EQ(::pclose(pipe), 0);
    }
    for (const std::string verb : {"(nothing)", "--background", "open", "status", "quit",
                                   "drop-anchor", "do-not-disturb", "do-not-disturb on|off",
                                   "-h, --help"}) {
        SCOPED_TRACE(verb);
        const auto at = output.find("\n  " + verb + "  ");
        ASSERT_NE(at, npos) << output;
        const auto end = output.find('\n', at + 1);
        const std::string says = output.substr(at + 3 + verb.size(), end - at - 3 - verb.size());
        EXPECT_GE(says.find_first_not_of(' '), 2U);
        EXPECT_GT(says.size() - says.find_first_not_of(' '), 8U) << says;
    }
}

TEST_F(ShellDesktop, DropAnchorAskedFromTheCommandLineTellsTheTerminalWhyNot) {
    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    std::string output;
    const auto command = "KESTROVA_HOME=" + home.string() + " HOME=" + home.string() +
                         " KESTROVA_INSTANCE=" + instance +
                         " XDG_RUNTIME_DIR=" + runtime().string() + " " + kProgram + " drop-anchor";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        const int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "a refused request exits non-zero";
    }
    EXPECT_EQ(output, "Choose what the anchor holds first.\n");
    EXPECT_TRUE(running->running());
}

// With none running, a drop, like a quit, starts nothing: it ends at once, as the manual
// page says of a Kestrova not running. A Kestrova started for it stayed on in the tray.
TEST_F(ShellDesktop, DropAnchorWithNoneRunningEndsAtOnceAsNotRunning) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"drop-anchor"}, {"drop-anchor", "--background"}}) {
        SCOPED_TRACE(arguments.size());
        auto drop = start(arguments);
        const auto status = drop->ended(20s);
        ASSERT_TRUE(status) << "still running";
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 4);
        EXPECT_FALSE(listening());
    }
}

// The store's activity log, as the running copy wrote it so far.
std::vector<std::string> activityLog(const std::filesystem::path& folder) {
    SqliteDefaultsStore defaults(folder / (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
    if (const auto stored = defaults.value(DiagnosticLog::key)) {
        if (const auto* lines = std::get_if<std::vector<std::string>>(&stored->value))
            return *lines;
    }
    return {};
}

bool logged(const std::filesystem::path& folder, const std::string& part) {
    const auto lines = activityLog(folder);
    return std::ranges::any_of(lines, [&](const std::string& line) { return line.find(part) != npos; });
}

// Whether some process holds the lock file at `path`.
bool lockHeld(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// A Kestrova serving another store (KESTROVA_HOME=~/decoy) answers at the socket its own
// lock file names; a copy of that file held in place of this store's made the running copy
// end and every later start and quit go to the decoy. It has no claim here: the running
// copy takes its lock back, a quit quits this store's copy, the decoy runs on, and nothing
// is left in the store folder.
TEST_F(ShellDesktop, AKestrovaOfAnotherStoreTakesNothingAndItsLockIsTakenBack) {
    auto real = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    const auto decoyHome = home / "decoy";
    const std::string decoyName = instance + "-decoy";
    auto decoy = start({"--background"}, {{"KESTROVA_HOME", decoyHome.string()}, {"KESTROVA_INSTANCE", decoyName}});
    ASSERT_TRUE(test::eventually([&] { return listening(decoyName); }, 20s));

    // The user's moves: the decoy's lock file copied, held, and put in place of this store's.
    const auto lock = home / ("instance-" + instance + ".lock");
    const auto copied = home / "decoy.lock";
    std::filesystem::copy_file(decoyHome / ("instance-" + decoyName + ".lock"), copied);
    // No fork: the holder is the sleep itself, ended with the test, not an orphan keeping
    // the test's output open.
    Child holder({"/usr/bin/flock", "--no-fork", copied.string(), "/bin/sleep", "600"});
    ASSERT_TRUE(test::eventually([&] { return lockHeld(copied); }, 20s));
    std::filesystem::rename(copied, lock);

    EXPECT_TRUE(test::eventually([&] { return logged(home, "the instance lock was taken away; taken again"); }, 30s));
    EXPECT_TRUE(real->running());
    EXPECT_TRUE(decoy->running());
    const auto [status, output] = run("quit");
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(real->ended(20s)) << "this store's Kestrova did not quit";
    EXPECT_TRUE(decoy->running()) << "the decoy was quit";
    for (const auto& entry : std::filesystem::directory_iterator(home))
        EXPECT_EQ(entry.path().filename().string().find(".held-"), npos) << entry.path();
}

// Two copies that each take the other for no Kestrova (a build tree's and a copy of it put
// elsewhere, as under an overlay of /usr) trade the lock once: the one it was taken back
// from keeps enforcing without it. They traded it every two seconds, for ever.
TEST_F(ShellDesktop, CopiesThatDoNotKnowEachOtherTradeTheLockOnce) {
    auto first = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    const auto elsewhere = home / "kestrova-elsewhere";
    std::filesystem::copy_file(kProgram, elsewhere);
    Child second({elsewhere.string(), "--background"}, environmentWith());
    const auto count = [&](const std::string& part) {
        return std::ranges::count_if(activityLog(home), [&](const std::string& line) { return line.find(part) != npos; });
    };
    const std::string takenAgain = "the instance lock was taken away; taken again";
    const std::string keeps = "took the instance lock back; this copy goes on enforcing without it";
    ASSERT_TRUE(test::eventually([&] { return count(keeps) > 0; }, 30s));
    // What does not happen shows only over time: several of both copies' lock watches
    // (2 s apart). A slow machine can only hide a trade here, never make one.
    std::this_thread::sleep_for(8s);
    EXPECT_EQ(count(takenAgain), 1);
    EXPECT_EQ(count(keeps), 1);
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(second.running());
    const auto [status, output] = run("quit");
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(first->ended(20s));
}

// Only a copy serving the user's own store points the user's autostart entry at itself: a
// build tree's copy started with another KESTROVA_HOME rewrote the user's only entry to
// start itself, without that KESTROVA_HOME.
TEST_F(ShellDesktop, OnlyACopyOfTheUsersOwnStorePointsTheAutostartEntryAtItself) {
    const auto autostart = home / ".config" / "autostart" /
                           (std::string(BuildSettings::bundleIdentifier()) + ".desktop");
    const std::string entry = contentsOf(kResources + "/kestrova-autostart.desktop");
    const auto read = [&] { return contentsOf(autostart); };
    struct Row {
        const char* name;
        std::string kestrovaHome;  // "" for none
        std::filesystem::path store;
        bool pointsAtItself;
    };
    const std::vector<Row> rows{
        {"another KESTROVA_HOME", (home / "second").string(), home / "second", false},
        {"the default store", "", home / ".local" / "share" / "kestrova", true},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(AutostartEntry(autostart, entry, "/opt/elsewhere/kestrova").enable());
        const std::string was = read();
        const std::string name = instance + "-" + std::to_string(index++);
        const std::vector<std::pair<std::string, std::string>> environment{
            {"KESTROVA_HOME", row.kestrovaHome}, {"KESTROVA_INSTANCE", name},
            {"XDG_DATA_HOME", (home / ".local" / "share").string()}};
        auto copy = start({"--background"}, environment);
        ASSERT_TRUE(test::eventually([&] { return listening(name); }, 20s));
        if (row.pointsAtItself) {
            EXPECT_TRUE(test::eventually(
                [&] { return read().find("Exec=" + kProgram + " --background") != npos; }, 20s))
                << read();
        } else {
            EXPECT_TRUE(test::eventually(
                [&] { return logged(row.store, "autostart not pointed at this copy: this copy serves another store"); },
                20s));
            EXPECT_EQ(read(), was);
        }
        const auto [status, output] = run("quit", environment);
        EXPECT_EQ(status, 0) << output;
        EXPECT_TRUE(copy->ended(20s));
    }
}

// The session's notification server writes what it receives to this file; the lines
// written since `offset`.
std::vector<std::string> recordSince(std::streamoff offset) {
    std::vector<std::string> lines;
    const char* path = std::getenv("KESTROVA_NOTIFICATIONS_RECORD");
    std::ifstream file(path ? path : "");
    file.seekg(offset);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

std::streamoff recordSize() {
    const char* path = std::getenv("KESTROVA_NOTIFICATIONS_RECORD");
    std::error_code error;
    const auto size = std::filesystem::file_size(path ? path : "", error);
    return error ? 0 : std::streamoff(size);
}

bool anyHas(const std::vector<std::string>& lines, std::initializer_list<std::string> parts) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return std::all_of(parts.begin(), parts.end(),
                           [&](const std::string& part) { return line.find(part) != npos; });
    });
}

void setInhibited(bool on) {
    const std::string command =
        "dbus-send --session --print-reply --dest=org.freedesktop.Notifications "
        "/org/freedesktop/Notifications org.kestrova.test.NotificationsControl.SetInhibited "
        "boolean:" + std::string(on ? "true" : "false") + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// With no phone on the link, the drop Do Not Disturb asks for is refused, and the user
// hears why from a notification; the command line shows the same refusal beforehand.
TEST_F(ShellDesktop, DoNotDisturbTurningOnPostsWhyTheAnchorWasNotDropped) {
    if (!std::getenv("KESTROVA_NOTIFICATIONS_RECORD"))
        GTEST_SKIP() << "no notification record: run through tests/desktop/session.sh";
    {
        SqliteDefaultsStore defaults(home /
                                     (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
        LinuxSystemClock clock;
        MemorySystemLog log;
        SharedStore store(defaults, clock, log, SharedStore::applicationIdentifier());
        SharedState state;
        state.config.anchor.kinds = {TargetKind::host("video.example")};
        store.save(state);
    }
    const auto verb = [&](const std::string& arguments) {
        std::string output;
        const auto command = "KESTROVA_HOME=" + home.string() + " HOME=" + home.string() + " " +
                             kProgram + " do-not-disturb" + arguments;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe))
                output += buffer;
            EXPECT_EQ(::pclose(pipe), 0);
        }
        return output;
    };
    EXPECT_EQ(verb(""), "Nothing\nDo Not Disturb will not touch the Anchor.\n");
    const std::string noPhone(Policy::DropRefusal(Policy::DropRefusal::noLinkedPhone).message());
    EXPECT_EQ(verb(" on"), "Anchors 1 item\n" + noPhone + "\n");

    const auto offset = recordSize();
    auto running = start({"--background"});
    // Turned on only once the program has read the switch off, so it sees the turn.
    ASSERT_TRUE(test::eventually(
        [&] { return anyHas(recordSince(offset), {"\"Get\"", "\"Inhibited\""}); }, 20s));
    std::this_thread::sleep_for(200ms);
    setInhibited(true);
    const bool posted = test::eventually(
        [&] {
            return anyHas(recordSince(offset), {"\"Notify\"", "\"summary\": \"Anchor not dropped\"",
                                                "No iPhone is on the link with this computer."});
        },
        10s);
    setInhibited(false);
    EXPECT_TRUE(posted);
    EXPECT_TRUE(running->running());
}

// A website blocked now: its one window is a minute twelve hours away.
std::string blockedWebsite() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const int start = (local.tm_hour * 60 + local.tm_min + 720) % 1439;
    return R"({"config": {"targets": [{
        "id": "00000000-0000-4000-8000-000000000002", "kind": {"host": {"_0": "example.com"}},
        "nickname": "", "rule": {"windows": [{"startMinute": )" + std::to_string(start) + R"(, "endMinute": )" +
           std::to_string(start + 1) + R"(, "days": 127}], "dailyBudgetMinutes": 1440},
        "addedAt": "2026-01-01T00:00:00Z"}], "loosenDelayHours": 24}, "pending": [], "runtime": {}})";
}

// Refused while something is blocked: the terminal hears why, the status is 1 (the
// quit guard's answer, not a success), and the running one keeps enforcing.
TEST_F(ShellDesktop, AQuitRefusedBecauseSomethingIsBlockedExitsNonZero) {
    {
        SqliteDefaultsStore store(home /
                                  (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
        const std::string document = blockedWebsite();
        ASSERT_TRUE(store.set(SharedStore::stateKey, Bytes(document.begin(), document.end())));
    }
    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    // The tray is up once the launch, and with it the launch's pass, is done.
    ASSERT_TRUE(test::eventually(
        [&] { return tray("labels").find("example.com") != npos; }, 20s))
        << tray("labels");
    std::string output;
    int status = -1;
    const auto command = "KESTROVA_HOME=" + home.string() + " HOME=" + home.string() +
                         " KESTROVA_INSTANCE=" + instance +
                         " XDG_RUNTIME_DIR=" + runtime().string() + " " + kProgram + " quit";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        status = ::pclose(pipe);
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(output.rfind("Kestrova is blocking 1 thing. It keeps running", 0), 0U) << output;
    EXPECT_TRUE(running->running());
}

TEST_F(ShellDesktop, AQuitAskedForWhileNothingIsBlockedEndsWithTheStatusTheWatchdogLeaves) {
    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    auto asking = start({"quit"});
    ASSERT_TRUE(asking->ended(20s));
    const auto status = running->ended(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 42);
}

// A quit put to a Kestrova someone stopped (SIGSTOP) names that cause: it is asked nothing,
// and is not called a stranger to the store.
TEST_F(ShellDesktop, AQuitToAStoppedKestrovaSaysItIsStopped) {
    auto running = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    ASSERT_EQ(::kill(running->pid(), SIGSTOP), 0);
    const auto [status, output] = run("quit");
    ::kill(running->pid(), SIGCONT);
    EXPECT_EQ(status, 3) << output;
    EXPECT_EQ(output, "kestrova: process " + std::to_string(running->pid()) +
                          ", which holds Kestrova's lock, is stopped; it was asked nothing\n");
    EXPECT_TRUE(running->running());
}

// `kestrova quit` says what happened by its exit status alone when it worked, and in its
// own words when it did not. A flag after the verb changes nothing of it.
TEST_F(ShellDesktop, TheQuitVerbsExitStatusSaysWhatHappened) {
    const struct {
        const char* name;
        const char* arguments;
        bool running;
        bool blocking;
        int status;
        std::string output;  // what it prints begins so; empty: prints nothing
        std::optional<int> runningEnds;  // the running one's exit status, when it ends
        bool askedByACopy = false;  // asked by a copy of the program from another folder
    } cases[] = {
        {"nothing blocked", "quit", true, false, 0, "", 42},
        {"something blocked", "quit", true, true, 1,
         "Kestrova is blocking 1 thing. It keeps running", std::nullopt},
        {"something blocked, a flag after the verb", "quit --background", true, true, 1,
         "Kestrova is blocking 1 thing. It keeps running", std::nullopt},
        {"no instance", "quit", false, false, 4, "Kestrova is not running.", std::nullopt},
        // It cannot tell that copy from a decoy: it asks nothing of it, and says so.
        {"asked by a copy from elsewhere, which does not know the running one", "quit", true,
         false, 3, "kestrova: process ", std::nullopt, true},
    };
    int row = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string name = instance + "-" + std::to_string(++row);
        const auto folder = home / name;
        const std::vector<std::pair<std::string, std::string>> where{
            {"KESTROVA_HOME", folder.string()}, {"KESTROVA_INSTANCE", name}};
        if (item.blocking)
            store(blockedWebsite(), folder);
        std::filesystem::create_directories(folder);
        std::unique_ptr<Child> running;
        if (item.running) {
            running = start({"--background"}, where);
            ASSERT_TRUE(test::eventually([&] { return listening(name); }, 20s));
            if (item.blocking) {
                ASSERT_TRUE(test::eventually(
                    [&] { return tray("labels").find("example.com") != npos; }, 20s));
            }
        }
        std::string program = kProgram;
        if (item.askedByACopy) {
            program = (folder / "kestrova-elsewhere").string();
            std::filesystem::copy_file(kProgram, program);
        }
        const auto [status, output] = run(item.arguments, where, program);
        EXPECT_EQ(status, item.status) << output;
        if (item.output.empty()) {
            EXPECT_EQ(output, "");
        } else {
            EXPECT_EQ(output.rfind(item.output, 0), 0U) << output;
        }
        if (running && item.runningEnds) {
            const auto ended = running->ended(10s);
            ASSERT_TRUE(ended);
            EXPECT_EQ(WEXITSTATUS(*ended), *item.runningEnds);
        } else if (running) {
            EXPECT_TRUE(running->running());
        }
    }
}

// What stands where the instance's files go (a file or a link in place of its runtime
// folder, a lock another program holds) or a start without XDG_RUNTIME_DIR still gives
// one working Kestrova: a second start reaches the first, which keeps running.
TEST_F(ShellDesktop, ASquattedRuntimeFolderStillGivesOneWorkingKestrova) {
    const auto folder = runtime() / "kestrova";
    const struct {
        const char* name;
        std::function<std::unique_ptr<Child>(const std::string& name)> squat;
        std::vector<std::pair<std::string, std::string>> second;
    } cases[] = {
        {"a file",
         [&](const std::string&) {
             std::ofstream(folder) << "not a folder";
             return std::unique_ptr<Child>();
         },
         {}},
        {"a symbolic link",
         [&](const std::string&) {
             std::filesystem::create_directories(home / "elsewhere");
             std::filesystem::create_directory_symlink(home / "elsewhere", folder);
             return std::unique_ptr<Child>();
         },
         {}},
        {"a held lock",
         [&](const std::string& name) {
             const auto lock = home / ("instance-" + name + ".lock");
             // One process that holds the lock itself: flock(1) would leave its sleep
             // behind, holding the lock and the test's output, when the case ends.
             auto holder = std::make_unique<Child>(std::vector<std::string>{
                 "/usr/bin/python3", "-c",
                 "import fcntl, sys, time\nf = open(sys.argv[1], 'w')\nfcntl.flock(f, fcntl.LOCK_EX)\n"
                 "time.sleep(600)",
                 lock.string()});
             EXPECT_TRUE(test::eventually([&] { return std::filesystem::exists(lock); }, 10s));
             return holder;
         },
         {}},
        {"no XDG_RUNTIME_DIR for the second start",
         [&](const std::string&) { return std::unique_ptr<Child>(); },
         {{"XDG_RUNTIME_DIR", ""}}},
    };
    int row = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        const std::string name = instance + "-" + std::to_string(++row);
        auto squatter = item.squat(name);
        auto first = start({"--background"}, {{"KESTROVA_INSTANCE", name}});
        ASSERT_TRUE(test::eventually([&] { return listening(name); }, 40s));
        auto second_environment = item.second;
        second_environment.insert(second_environment.begin(), {"KESTROVA_INSTANCE", name});
        auto second = start({"--background"}, second_environment);
        const auto status = second->ended(30s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        EXPECT_TRUE(first->running());
        EXPECT_TRUE(listening(name));
    }
}

// Started inside a user namespace of its own, Kestrova would read no other process and
// block nothing: it refuses, says why, and never holds the lock, so the session's own
// copy starts and blocks.
TEST_F(ShellDesktop, ACopyInAUserNamespaceOfItsOwnRefusesAndTheSessionsCopyBlocks) {
    if (!std::getenv("KESTROVA_NOTIFICATIONS_RECORD"))
        GTEST_SKIP() << "no notification record: run through tests/desktop/session.sh";
    const std::string mapping = "--map-user=" + std::to_string(::getuid()) +
                                " --map-group=" + std::to_string(::getgid());
    if (std::system(("/usr/bin/unshare --user " + mapping + " /bin/true 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "user namespaces are not available here";
    store(blockedWebsite());
    const auto offset = recordSize();
    auto blind = start({"--background"}, {},
                       {"/usr/bin/unshare", "--user", "--map-user=" + std::to_string(::getuid()),
                        "--map-group=" + std::to_string(::getgid())});
    EXPECT_TRUE(test::eventually(
        [&] {
            return anyHas(recordSince(offset),
                          {"\"Notify\"", "Kestrova cannot see your applications from here",
                           "namespace"});
        },
        20s));
    EXPECT_TRUE(test::eventually([&] { return hasWindow(); }, 10s));
    // Said in the kit's alert: its dark ground, not a stock light box drawn before the
    // look was put on.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const std::uint32_t refusal = newWindow();
        QImage picture;
        EXPECT_TRUE(test::eventually(
            [&] {
                picture = QGuiApplication::primaryScreen()->grabWindow(refusal).toImage();
                const int area = picture.width() * picture.height();
                return area > 0 && test::pixelsOtherThan(picture, Ember::ground().rgb()) < area / 2;
            },
            10s))
            << picture.width() << "x" << picture.height() << ", "
            << test::pixelsOtherThan(picture, Ember::ground().rgb()) << " pixels off the ground";
    }
    EXPECT_TRUE(blind->running());
    EXPECT_FALSE(listening());

    auto session = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    const auto ended = blind->ended(20s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(WEXITSTATUS(*ended), 3);
    ASSERT_TRUE(test::eventually(
        [&] { return tray("labels").find("example.com") != npos; }, 20s));
    const auto [status, output] = run("quit");
    EXPECT_EQ(status, 1) << output;
    EXPECT_EQ(output.rfind("Kestrova is blocking 1 thing.", 0), 0U) << output;
}

// The installed copy started from its desktop entry while a build tree's copy runs and
// blocks: it takes over, the build tree's copy ends only once the installed one holds the
// lock, the block holds, and the autostart entry names the installed program, to start and
// to try (so a desktop starts nothing once the package is gone).
TEST_F(ShellDesktop, TheInstalledCopyStartedFromItsEntryTakesOver) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to put a copy at the installed path";
    const std::filesystem::path installed = InstalledPaths::application;
    if (std::filesystem::exists(installed))
        GTEST_SKIP() << installed << " is there already";
    std::filesystem::create_directories(installed.parent_path());
    std::filesystem::copy_file(kProgram, installed);
    struct Removed {
        std::filesystem::path path;
        ~Removed() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } removed{installed};

    store(blockedWebsite());
    const auto autostart = home / ".config" / "autostart" /
                           (std::string(BuildSettings::bundleIdentifier()) + ".desktop");
    const std::string entry = contentsOf(kResources + "/kestrova-autostart.desktop");
    ASSERT_FALSE(AutostartEntry(autostart, entry, kProgram).enable());

    auto build = start({"--background"});
    ASSERT_TRUE(test::eventually([&] { return listening(); }, 20s));
    ASSERT_TRUE(test::eventually(
        [&] { return tray("labels").find("example.com") != npos; }, 20s));

    // The menu's entry, run as a desktop runs it: its Exec= through the PATH.
    std::string exec;
    {
        std::ifstream file(kResources + "/org.kestrova.Kestrova.desktop");
        for (std::string line; std::getline(file, line);)
            if (line.starts_with("Exec=")) {
                exec = line.substr(5);
                break;
            }
    }
    ASSERT_EQ(exec, "kestrova");
    auto environment = environmentWith(
        {{"PATH", installed.parent_path().string() + ":/usr/bin:/bin"}});
    Child fromTheMenu({"/bin/sh", "-c", "exec " + exec}, environment);

    const auto ended = build->ended(40s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(WEXITSTATUS(*ended), 42);
    // Ended only once the installed copy held the lock and answered.
    EXPECT_TRUE(listening());
    EXPECT_TRUE(fromTheMenu.running());
    std::error_code error;
    EXPECT_TRUE(std::filesystem::equivalent(
        std::filesystem::read_symlink("/proc/" + std::to_string(fromTheMenu.pid()) + "/exe"),
        installed, error));
    const auto [status, output] = run("quit");
    EXPECT_EQ(status, 1) << output;
    EXPECT_TRUE(test::eventually(
        [&] {
            const std::string text = contentsOf(autostart);
            return text.find("Exec=" + installed.string() + " --background") != npos &&
                   text.find("TryExec=" + installed.string() + "\n") != npos;
        },
        20s));
}

// Saved rules out of reach are said, in a notification and in the window that opens,
// with the file they are in: never taken for a first start.
class ShellSetAside : public ShellDesktop {
protected:
    void expectTold(const std::string& file) {
        if (!std::getenv("KESTROVA_NOTIFICATIONS_RECORD"))
            GTEST_SKIP() << "no notification record: run through tests/desktop/session.sh";
        const auto offset = recordSize();
        auto running = start({"--background"});
        EXPECT_TRUE(test::eventually(
            [&] {
                return anyHas(recordSince(offset),
                              {"\"Notify\"", "Your saved rules could not be read", file});
            },
            20s));
        EXPECT_TRUE(test::eventually([&] { return hasWindow(); }, 10s));
        EXPECT_TRUE(running->running());
    }
    std::filesystem::path group() const {
        return home / (std::string(BuildSettings::applicationGroup()) + ".sqlite");
    }
};

TEST_F(ShellSetAside, AnUnreadableStateIsTold) {
    {
        SqliteDefaultsStore defaults(group());
        const std::string broken = R"({"config": {"targets": [{"id": )";
        ASSERT_TRUE(defaults.set(SharedStore::stateKey, Bytes(broken.begin(), broken.end())));
    }
    expectTold(group().string());
}

TEST_F(ShellSetAside, ADatabaseThatCannotBeOpenedIsTold) {
    // Root opens any file; a folder in the file's place stops even root.
    std::filesystem::create_directories(group());
    expectTold(group().string());
}

// The trusted clock against what an ordinary user can do to the clocks of one program.
class ShellClock : public ShellDesktop {
protected:
    std::filesystem::path database() const {
        return home / (std::string(BuildSettings::applicationGroup()) + ".sqlite");
    }
    // How many launches have reconciled, from the activity log.
    int launches() const {
        SqliteDefaultsStore defaults(database());
        const auto lines = defaults.stringList(DiagnosticLog::key);
        return lines ? int(std::count_if(lines->begin(), lines->end(),
                                         [](const std::string& line) {
                                             return line.find("reconcile (launch)") != npos;
                                         }))
                     : 0;
    }
    SharedState stored() const {
        SqliteDefaultsStore defaults(database());
        MemorySystemLog log;
        return SharedStore(defaults, clock, log, SharedStore::applicationIdentifier()).load();
    }
    void seed(const std::string& document) const {
        SqliteDefaultsStore defaults(database());
        ASSERT_TRUE(defaults.set(SharedStore::stateKey, Bytes(document.begin(), document.end())));
    }
    // Starts kestrova, waits for its launch to reconcile, and ends it. The log keeps its
    // newest lines only, so each launch is counted on a log emptied before it.
    void launchOnce(int count, std::vector<std::pair<std::string, std::string>> extra = {},
                    std::vector<std::string> wrapper = {}) {
        SqliteDefaultsStore(database()).remove(DiagnosticLog::key);
        auto running = start({"--background"}, std::move(extra), std::move(wrapper));
        ASSERT_TRUE(test::eventually([&] { return launches() >= 1; }, 30s)) << count;
        ::kill(running->pid(), SIGTERM);
        ASSERT_TRUE(running->ended(15s)) << count;
    }
    // Seconds between the stored state's trusted now and the real time.
    double trustedOffset() const {
        return Clock::read(stored(), clock.now(), clock.uptime()).now.secondsSince(clock.now());
    }

    LinuxSystemClock clock;
};

// libfaketime moves the wall clock a program reads through the C library: started fifty
// times, each time nine minutes further ahead (every step under the drift Kestrova tells
// of), Kestrova must still know the real time.
TEST_F(ShellClock, FiftyStartsEachNineMinutesFurtherAheadLeaveItOnTheRealTime) {
    const std::string faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    if (!std::filesystem::exists(faketime))
        GTEST_SKIP() << faketime << " is missing (faketime: scripts/install-test-deps)";
    const auto faked = [&](int minutes) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return std::vector<std::pair<std::string, std::string>>{
            {"LD_PRELOAD", faketime},
            {"FAKETIME", "+" + std::to_string(minutes) + "m"},
            {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
    };
    // The fake works on what the C library answers.
    {
        Child date({"/bin/date", "+%s"}, faked(60));
        const auto seen = date.line(10s);
        ASSERT_TRUE(seen);
        ASSERT_NEAR(std::stod(*seen) - clock.now().secondsSince1970, 3600, 30);
    }
    const Calendar calendar(clock.timeZoneIdentifier(), clock.localeIdentifier());
    const std::set<std::string> today = {Policy::dayKey(clock.now(), calendar)};
    seed(chessAllDay);
    for (int launch = 1; launch <= 50; ++launch)
        ASSERT_NO_FATAL_FAILURE(launchOnce(launch, faked(9 * launch)));
    const SharedState state = stored();
    ASSERT_TRUE(state.runtime.clock);
    EXPECT_LT(std::abs(trustedOffset()), 60);
    std::set<std::string> days = today;
    days.insert(Policy::dayKey(clock.now(), calendar));  // midnight may have passed meanwhile
    for (const auto& [day, record] : state.runtime.days)
        EXPECT_TRUE(days.contains(day)) << day;
}

// Any user can start a program in a time namespace of its own whose boot clock reads
// almost a century ahead: Kestrova must not count that time as passed, nor record a day
// for it.
TEST_F(ShellClock, ABootClockMovedYearsAheadChangesNoRecord) {
    const std::vector<std::string> ahead = {"/usr/bin/unshare", "--time", "--boottime",
                                            "3000000000", "--monotonic", "3000000000"};
    {
        std::vector<std::string> probe = ahead;
        probe.insert(probe.end(), {"/bin/cat", "/proc/uptime"});
        Child uptime(probe, {});
        const auto seen = uptime.line(10s);
        if (!seen || std::stod(*seen) < 3e9)
            GTEST_SKIP() << "no time namespace here (unshare --time needs Linux 5.6)";
    }
    const Calendar calendar(clock.timeZoneIdentifier(), clock.localeIdentifier());
    std::set<std::string> days = {Policy::dayKey(clock.now(), calendar)};
    seed(chessAllDay);
    ASSERT_NO_FATAL_FAILURE(launchOnce(1));
    const auto first = stored();
    ASSERT_NO_FATAL_FAILURE(launchOnce(2, {}, ahead));
    const SharedState state = stored();
    ASSERT_TRUE(state.runtime.clock);
    // The mark still counts this boot's seconds, not the namespace's.
    EXPECT_LT(state.runtime.clock->uptime, clock.uptime() + 60);
    EXPECT_EQ(state.runtime.days.size(), first.runtime.days.size());
    EXPECT_LT(std::abs(trustedOffset()), 60);
    days.insert(Policy::dayKey(clock.now(), calendar));  // midnight may have passed meanwhile
    for (const auto& [day, record] : state.runtime.days)
        EXPECT_TRUE(days.contains(day)) << day;
}
}  // namespace shelldesktoptest
}  // namespace
}  // namespace kestrova

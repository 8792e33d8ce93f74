// The systemd login-items backend against a stand-in user manager, each test on a
// session bus of its own (tests/desktop/private-bus.sh).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "platform/linux/AtomicFile.h"
#include "platform/qt/BackgroundCall.h"
#include "platform/qt/SystemdLoginItems.h"
#include "Settle.h"
#include "StandInService.h"

namespace kestrova {
namespace {
namespace systemdloginitemstest {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Strings = std::vector<std::string>;
using Status = LoginItemStatus;

const QString managerName = QStringLiteral("org.freedesktop.systemd1");
const std::string unit = "kestrova.service";
// Compared word for word with what registerItem() and startWatchdog() return, so a rewording in
// the backend has to be made here too.
const std::string noManager = "No user service manager is running (systemd --user).";

using test::settle;

// Handed to StandInService as its test for a running manager. It asks the bus itself who owns the
// name, so no call reaches the manager or lands in the record. It needs a connected session bus,
// since interface() is null without one.
bool managerRuns() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(managerName).value();
}

// The stand-in manager over the test's folders, ended by its PID.
class FakeManager : public test::StandInService {
public:
    explicit FakeManager(const Strings& arguments)
        : StandInService("manager", managerRuns, {"/usr/bin/python3", KESTROVA_SYSTEMD_SERVICE},
                         arguments) {}
};

struct SystemdLoginItemsTest : ::testing::Test {
    // Must stay the first member: the paths below are initialised from it, and it is destroyed
    // last, after the backend and the manager that work inside it.
    test::TemporaryFolder folder;
    fs::path config = folder.path() / "config";       // ~/.config/systemd/user
    fs::path userUnits = folder.path() / "data";      // ~/.local/share/systemd/user
    fs::path systemUnits = folder.path() / "system";  // /usr/lib/systemd/user
    fs::path record = folder.path() / "calls.jsonl";
    // The link that enabling creates for a unit wanted by the graphical session; its presence is
    // the enabled state on disk.
    fs::path wantsLink = config / "graphical-session.target.wants" / unit;
    // The space matters: Exec= and ExecStart= have to quote this path to keep it one word, while
    // ConditionFileIsExecutable= takes it bare.
    std::string program = "/opt/My Kestrova/kestrova";
    std::unique_ptr<FakeManager> manager;
    std::unique_ptr<SystemdLoginItems> items;

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("KESTROVA_PRIVATE_BUS"))
            GTEST_SKIP() << "runs on a bus of its own: tests/desktop/private-bus.sh";
        // Both folders are written to before a manager runs, the packaged unit in one and the mask
        // link in the other. The user's unit folder is not made here, so tests begin without it.
        fs::create_directories(config);
        fs::create_directories(systemUnits);
    }

    static SystemdLoginItemsOptions shippedOptions() { return SystemdLoginItems::defaultOptions(); }

    void startManager(Strings extra = {}) {
        Strings arguments{"--config",    config.string(),      "--unit-path", userUnits.string(),
                          "--unit-path", systemUnits.string(), "--record",    record.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        manager = std::make_unique<FakeManager>(arguments);
    }

    // Starts from the shipped options, so the real unit text is under test, and redirects each
    // place the backend writes to. With shipUnit false the text is empty and there is nothing to
    // install. A later call replaces the backend but leaves the files and the manager as they are.
    void makeItems(bool shipUnit = true) {
        SystemdLoginItemsOptions options = shippedOptions();
        if (!shipUnit)
            options.shippedUnit.clear();
        options.unitFolder = userUnits;
        options.program = program;
        options.autostartFile = folder.path() / "autostart" / "org.kestrova.Kestrova.desktop";
        items = std::make_unique<SystemdLoginItems>(options);
    }

    void packageUnit() {
        // writeFileAtomically() gives something true on failure. A failed ASSERT here leaves this
        // helper, not the test that called it.
        ASSERT_FALSE(writeFileAtomically(systemUnits / unit, shippedOptions().shippedUnit));
    }

    // Method names in the order of the record. A record that does not exist reads as no calls,
    // because the stream fails to open and the loop never runs.
    Strings methods() const {
        Strings found;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            found.push_back(json::parse(line)["method"]);
        return found;
    }
    // Arguments of the first recorded call of that name; later ones are not looked at, and nullopt
    // means it was never called.
    std::optional<json> call(const std::string& method) const {
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            if (json entry = json::parse(line); entry["method"] == method)
                return entry["arguments"];
        return std::nullopt;
    }
};

TEST_F(SystemdLoginItemsTest, WithoutAManagerTheWatchdogIsNotFound) {
    makeItems();
    EXPECT_FALSE(items->hasServiceManager());
    EXPECT_EQ(items->status(LoginItem::watchdog), Status::notFound);
    EXPECT_EQ(items->registerItem(LoginItem::watchdog), noManager);
    EXPECT_EQ(items->unregisterItem(LoginItem::watchdog), std::nullopt);  // nothing to undo
    EXPECT_EQ(items->startWatchdog(), noManager);
    // The refused registration left no unit behind that a manager started later would find.
    EXPECT_FALSE(fs::exists(userUnits / unit));
}

TEST_F(SystemdLoginItemsTest, LaunchAtLoginIsAnAutostartEntryAndNeedsNoManager) {
    makeItems();
    const fs::path entry = folder.path() / "autostart" / "org.kestrova.Kestrova.desktop";
    EXPECT_EQ(items->status(LoginItem::mainApp), Status::notRegistered);

    EXPECT_EQ(items->registerItem(LoginItem::mainApp), std::nullopt);
    EXPECT_EQ(items->status(LoginItem::mainApp), Status::enabled);
    // The line breaks at both ends make this match a whole line, so a missing quote or a further
    // argument fails it.
    EXPECT_NE(readWholeFile(entry)->find("\nExec=\"/opt/My Kestrova/kestrova\" --background\n"),
              std::string::npos);

    EXPECT_EQ(items->unregisterItem(LoginItem::mainApp), std::nullopt);
    EXPECT_EQ(items->status(LoginItem::mainApp), Status::notRegistered);
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(SystemdLoginItemsTest, RegisteringEnablesThePackagedUnitAndUnregisteringDisablesIt) {
    packageUnit();
    startManager();
    makeItems();

    EXPECT_EQ(items->status(LoginItem::watchdog), Status::notRegistered);
    EXPECT_EQ(items->registerItem(LoginItem::watchdog), std::nullopt);
    EXPECT_EQ(items->status(LoginItem::watchdog), Status::enabled);
    EXPECT_EQ(fs::read_symlink(wantsLink), systemUnits / unit);
    EXPECT_FALSE(fs::exists(userUnits / unit));  // the system's unit is left as it is
    // The two flags are systemd's runtime and force: the link is to outlast a reboot, and a
    // conflicting one is not overwritten.
    EXPECT_EQ(call("EnableUnitFiles"), json::parse(R"([["kestrova.service"], false, false])"));

    EXPECT_EQ(items->registerItem(LoginItem::watchdog), std::nullopt);  // again: still fine
    EXPECT_EQ(items->unregisterItem(LoginItem::watchdog), std::nullopt);
    EXPECT_EQ(items->status(LoginItem::watchdog), Status::notRegistered);
    EXPECT_FALSE(fs::exists(wantsLink));
    EXPECT_EQ(items->unregisterItem(LoginItem::watchdog), std::nullopt);
}

TEST_F(SystemdLoginItemsTest, AMaskedUnitAwaitsTheUserAndStaysMasked) {
    packageUnit();
    // A unit linked to /dev/null is what systemd calls masked, and the config folder wins over the
    // packaged unit.
    fs::create_symlink("/dev/null", config / unit);
    startManager();
    makeItems();

    EXPECT_EQ(items->status(LoginItem::watchdog), Status::requiresApproval);
    EXPECT_EQ(items->registerItem(LoginItem::watchdog), "Unit file kestrova.service is masked.");
    // Success although nothing changes: a masked unit is already not enabled, and the mask is the
    // user's to lift.
    EXPECT_EQ(items->unregisterItem(LoginItem::watchdog), std::nullopt);
    EXPECT_EQ(items->status(LoginItem::watchdog), Status::requiresApproval);
    EXPECT_EQ(fs::read_symlink(config / unit), "/dev/null");
}

TEST_F(SystemdLoginItemsTest, WithoutAnyUnitTheShippedOneIsInstalledForThisProgram) {
    startManager();
    makeItems();
    // A manager that knows no unit yet is still there to restart one.
    EXPECT_TRUE(items->hasServiceManager());
    // notFound means that no unit exists at all; a unit that exists but is not enabled gives
    // notRegistered.
    EXPECT_EQ(items->status(LoginItem::watchdog), Status::notFound);

    EXPECT_EQ(items->registerItem(LoginItem::watchdog), std::nullopt);

    const auto installed = readWholeFile(userUnits / unit);
    ASSERT_TRUE(installed);
    EXPECT_NE(installed->find("\nExecStart=\"/opt/My Kestrova/kestrova\" --background\n"),
              std::string::npos);
    EXPECT_NE(installed->find("\nConditionFileIsExecutable=/opt/My Kestrova/kestrova\n"),
              std::string::npos);
    // Read from the unit's "kestrova-unit-version: 7" line. Raising the shipped version means
    // changing this number and the older-version case in the next test.
    EXPECT_EQ(SystemdLoginItems::unitVersion(*installed), 7);
    // Reloaded before enabling, so the manager knows the new unit.
    EXPECT_EQ(methods(), (Strings{"GetUnitFileState", "GetUnitFileState", "Reload",
                                  "EnableUnitFiles", "Reload", "GetUnitFileState"}));
    EXPECT_EQ(items->status(LoginItem::watchdog), Status::enabled);

    // Without a unit to install, there is nothing to enable.
    fs::remove(userUnits / unit);
    fs::remove(wantsLink);
    makeItems(false);
    EXPECT_TRUE(items->registerItem(LoginItem::watchdog).has_value());
}

TEST_F(SystemdLoginItemsTest, AnEarlierRunsCopyIsReplacedOnlyWhenItIsNotThisBuilds) {
    // earlier turns this build's unit text into what an earlier run left; replaced tells whether
    // registering has to write the unit anew.
    struct Case {
        const char* name;
        std::function<std::string(std::string)> earlier;
        bool replaced;
    };
    // Changes the first match only, so "another program" still names the right path further down
    // and must count as stale all the same. Text that is not found makes std::string::replace
    // throw, so a reworded unit cannot pass unnoticed.
    const auto replace = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::vector<Case> cases{
        {"this build's copy", [](std::string text) { return text; }, false},
        {"an older version",
         [&](std::string text) {
             return replace(text, "kestrova-unit-version: 7", "kestrova-unit-version: 6");
         },
         true},
        {"another program",
         [&](std::string text) { return replace(text, "/opt/My Kestrova/kestrova", "/tmp/old"); },
         true},
    };
    startManager();
    // The cases share one manager and one folder: from the second on, the unit is already
    // installed and enabled when the round begins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeItems();
        ASSERT_EQ(items->registerItem(LoginItem::watchdog), std::nullopt);
        const std::string current = *readWholeFile(userUnits / unit);
        ASSERT_FALSE(writeFileAtomically(userUnits / unit, c.earlier(current)));
        fs::remove(record);

        EXPECT_EQ(items->registerItem(LoginItem::watchdog), std::nullopt);

        EXPECT_EQ(readWholeFile(userUnits / unit), current);
        // The extra leading Reload is the sole difference, as a manager has to reread a unit that
        // was rewritten. No state query comes first here, unlike when no copy was installed.
        const Strings expected =
            c.replaced ? Strings{"Reload", "EnableUnitFiles", "Reload", "GetUnitFileState"}
                       : Strings{"EnableUnitFiles", "Reload", "GetUnitFileState"};
        EXPECT_EQ(methods(), expected);
    }
}

TEST_F(SystemdLoginItemsTest, StartingTheWatchdogHandsTheDisplayToTheManager) {
    packageUnit();
    startManager();
    makeItems();
    test::ScopedEnvironment environment;
    environment.set("DISPLAY", ":42");
    environment.set("WAYLAND_DISPLAY", std::nullopt);
    environment.set("XAUTHORITY", "/tmp/xauth");

    EXPECT_EQ(items->startWatchdog(), std::nullopt);

    const auto assignments = call("SetEnvironment");
    ASSERT_TRUE(assignments);
    // SetEnvironment takes a single argument, an array of NAME=value strings, hence the [0].
    const Strings given = (*assignments)[0];
    EXPECT_NE(std::find(given.begin(), given.end(), "DISPLAY=:42"), given.end());
    EXPECT_NE(std::find(given.begin(), given.end(), "XAUTHORITY=/tmp/xauth"), given.end());
    EXPECT_EQ(call("StartUnit"), json::parse(R"(["kestrova.service", "replace"])"));
    // Being last shows that the environment was set before: a unit gets the manager's environment
    // as it is when it starts.
    EXPECT_EQ(methods().back(), "StartUnit");
}

// After a copy of another program stopped with the unit's copy: the unit is run again,
// what it still runs stopped first, with the display handed over as for a start.
TEST_F(SystemdLoginItemsTest, RestartingTheWatchdogRunsItsUnitAgain) {
    packageUnit();
    startManager();
    makeItems();
    test::ScopedEnvironment environment;
    environment.set("DISPLAY", ":42");

    EXPECT_EQ(items->restartWatchdog(), std::nullopt);

    EXPECT_EQ(call("RestartUnit"), json::parse(R"(["kestrova.service", "replace"])"));
    // Last again, so the SetEnvironment checked below came before the restart.
    EXPECT_EQ(methods().back(), "RestartUnit");
    EXPECT_TRUE(call("SetEnvironment"));
}

TEST_F(SystemdLoginItemsTest, CallsInTheBackgroundLeaveTheMainThreadFree) {
    packageUnit();
    startManager({"--delay", "0.3"});
    makeItems();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QObject context;
    // The status, and whether the callback ran on the main thread.
    std::optional<std::pair<Status, bool>> answer;

    callInBackground(
        &context,
        [&] {
            // A registration error becomes notFound, so it shows as a wrong status below instead
            // of being lost.
            return items->registerItem(LoginItem::watchdog) ? Status::notFound
                                                            : items->status(LoginItem::watchdog);
        },
        [&](Status status) {
            answer = {status, QThread::currentThread() == qApp->thread()};
        });

    EXPECT_FALSE(answer);  // back at once
    ASSERT_TRUE(settle([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->first, Status::enabled);
    EXPECT_TRUE(answer->second) << "the answer came on another thread";
    // Five calls of 0.3 s each went by while the main thread kept turning.
    EXPECT_GE(ticks, 50);
}

}  // namespace systemdloginitemstest
}  // namespace
}  // namespace kestrova

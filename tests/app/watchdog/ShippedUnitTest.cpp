// The unit this build ships agrees with the code that registers it and with the
// application's exit status for a permitted quit.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/watchdog/QuitStatus.h"
#include "app/views/settings/SettingsRows.h"
#include "app/watchdog/Watchdog.h"
#include "platform/qt/SystemdLoginItems.h"

namespace kestrova::app {
namespace {
namespace shippedunittest {

std::string shippedUnit() {
    std::ifstream in(std::string(KESTROVA_TEST_DATA_DIR) + "/../../resources/kestrova.service");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Key=value lines, by "Section.Key"; a later line wins, as in systemd.
std::map<std::string, std::string> settings(const std::string& unit) {
    std::map<std::string, std::string> found;
    std::istringstream in(unit);
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("["))
            section = line.substr(1, line.find(']') - 1);
        else if (auto equals = line.find('=');
                 equals != std::string::npos && !line.starts_with("#"))
            found[section + "." + line.substr(0, equals)] = line.substr(equals + 1);
    }
    return found;
}

TEST(ShippedUnit, RestartsEverythingButAPermittedQuitWithinSeconds) {
    const std::string unit = shippedUnit();
    ASSERT_FALSE(unit.empty());
    const auto set = settings(unit);

    EXPECT_EQ(SystemdLoginItems::unitVersion(unit), Watchdog::definitionVersion);
    EXPECT_EQ(set.at("Service.Restart"), "always");
    EXPECT_EQ(set.at("Service.RestartSec"), "2");
    EXPECT_EQ(set.at("Service.RestartPreventExitStatus"), std::to_string(permittedQuitExitStatus));
    EXPECT_EQ(set.at("Service.SuccessExitStatus"), std::to_string(permittedQuitExitStatus));
    EXPECT_TRUE(set.at("Service.ExecStart").ends_with("kestrova --background"));
    // Skipped, not failed over and over, once the program it starts is gone.
    EXPECT_EQ(set.at("Service.ExecStart"),
              set.at("Unit.ConditionFileIsExecutable") + " --background");
    EXPECT_EQ(set.at("Unit.StartLimitIntervalSec"), "0");
    EXPECT_EQ(set.at("Install.WantedBy"), "graphical-session.target");
    // The same text is built into the program, which installs it when the system has none.
    EXPECT_EQ(SystemdLoginItems::defaultOptions().shippedUnit, unit);
}

TEST(ShippedUnit, AStoppedOrHungKestrovaIsKilledAndBackWithinTheFigureTheSettingsGive) {
    const std::string unit = shippedUnit();
    const auto set = settings(unit);
    // The enforcer's timer pings once a second; SIGKILL, since a stopped process holds
    // every other signal until it is continued.
    EXPECT_EQ(set.at("Service.NotifyAccess"), "main");
    EXPECT_EQ(set.at("Service.WatchdogSignal"), "SIGKILL");
    const int watchdog = std::stoi(set.at("Service.WatchdogSec"));
    EXPECT_GE(watchdog, 3) << "a busy second must not look like a hang";
    EXPECT_LE(watchdog + std::stoi(set.at("Service.RestartSec")), 10);
    const std::string figure = "within about ten seconds";
    EXPECT_NE(SettingsRows::watchdogDetail.find(figure), std::string_view::npos);
    EXPECT_NE(unit.find(figure), std::string::npos);
}

}  // namespace shippedunittest
}  // namespace
}  // namespace kestrova::app

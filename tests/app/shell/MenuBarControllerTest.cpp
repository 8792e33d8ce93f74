#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "app/shell/MenuBarController.h"

namespace kestrova::app {
namespace {

TEST(TrayLines, LevelsRoundToFortieths) {
    const std::pair<double, double> cases[] = {{0.52, 0.525}, {0.53, 0.525}, {0.51, 0.5},
                                               {0.0, 0.0},    {1.0, 1.0},    {0.0125, 0.025}};
    for (const auto& [level, rounded] : cases) {
        SCOPED_TRACE(level);
        EXPECT_DOUBLE_EQ(TrayLines::rounded(level), rounded);
    }
}

TEST(MenuBarController, WithoutATrayItSaysSoOnceAndLeavesTheWindowToTheCaller) {
    ASSERT_NE(QApplication::instance(), nullptr);  // offscreen: no StatusNotifierWatcher
    std::vector<std::string> logged;
    MenuBarController tray([] { return TrayLines{}; },
                           [&](std::string_view line) { logged.emplace_back(line); }, [] {});
    EXPECT_FALSE(tray.install());
    EXPECT_FALSE(tray.install());
    EXPECT_EQ(logged, std::vector<std::string>{"tray unavailable"});
    EXPECT_EQ(tray.icon(), nullptr);
}

TEST(MenuBarController, LightTraysGetTheInkGlass) {
    HourglassState figure = HourglassState::blocked();
    const auto dark = MenuBarController::still(figure, true, 22).toImage();
    const auto light = MenuBarController::still(figure, false, 22).toImage();
    EXPECT_FALSE(dark.isNull());
    EXPECT_NE(dark, light);
}

}  // namespace
}  // namespace kestrova::app

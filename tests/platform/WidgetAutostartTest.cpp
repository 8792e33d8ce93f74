/*
 * Checks the autostart entry of the status widget, first as text and then as a file on disk. The
 * text that entry() builds for a program path is the same text that install() puts into the
 * folder, and isInstalled() and remove() then work on that folder. The folder itself comes from
 * the environment.
 */
#include "platform/linux/WidgetAutostart.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestSupport.h"

namespace kestrova {
namespace {
namespace widgetautostarttest {

std::string contents(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(WidgetAutostart, EntryStartsTheGivenProgram) {
    struct Case {
        const char* program;
        const char* exec;
    };
    // In the third case the expected text is /opt/\\$x/k with two backslashes: quoting puts one
    // before the dollar sign, and the string escaping of desktop files doubles it.
    for (const Case& c : {Case{"/usr/bin/kestrova-widget", "Exec=\"/usr/bin/kestrova-widget\"\n"},
                          Case{"/opt/my apps/kestrova-widget", "Exec=\"/opt/my apps/kestrova-widget\"\n"},
                          Case{"/opt/$x/k", "Exec=\"/opt/\\\\$x/k\"\n"}}) {
        const std::string text = WidgetAutostart::entry(c.program);
        EXPECT_NE(text.find(c.exec), std::string::npos) << text;
        EXPECT_NE(text.find("Name=Kestrova Status\n"), std::string::npos);
        // A bare program name would be looked up on the PATH and could start another copy.
        EXPECT_EQ(text.find("Exec=kestrova-widget"), std::string::npos);
    }
}

TEST(WidgetAutostart, InstallsIntoAMissingFolderAndRemoves) {
    test::TemporaryFolder home;
    const auto folder = home.path() / "config" / "autostart";
    EXPECT_FALSE(WidgetAutostart::isInstalled(folder));
    // Removing from a folder that does not exist counts as success.
    EXPECT_TRUE(WidgetAutostart::remove(folder));

    ASSERT_TRUE(WidgetAutostart::install("/usr/bin/kestrova-widget", folder));
    EXPECT_TRUE(WidgetAutostart::isInstalled(folder));
    EXPECT_EQ(contents(folder / "kestrova-widget.desktop"),
              WidgetAutostart::entry("/usr/bin/kestrova-widget"));
    // Installing again replaces the entry; nothing else is left in the folder.
    ASSERT_TRUE(WidgetAutostart::install("/opt/kestrova-widget", folder));
    // A temporary file left behind by the second install would make this 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    EXPECT_TRUE(WidgetAutostart::remove(folder));
    EXPECT_FALSE(WidgetAutostart::isInstalled(folder));
}

TEST(WidgetAutostart, FolderFollowsXdgConfigHome) {
    test::ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(WidgetAutostart::folder(), std::filesystem::path("/tmp/cfg/autostart"));
    environment.set("XDG_CONFIG_HOME", std::nullopt);
    environment.set("HOME", "/home/u");
    EXPECT_EQ(WidgetAutostart::folder(), std::filesystem::path("/home/u/.config/autostart"));
}

TEST(WidgetAutostart, UnwritableFolderFails) {
    // /proc takes no new folders, even from root.
    EXPECT_FALSE(WidgetAutostart::install("/usr/bin/kestrova-widget", "/proc/kestrova"));
}

}  // namespace widgetautostarttest
}  // namespace
}  // namespace kestrova

#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "platform/linux/DesktopEntry.h"

namespace kestrova {
namespace {
namespace desktopentrytest {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

TEST(DesktopEntry, Parsing) {
    const std::string text =
        "# comment\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Files\n"
        "Name[de]=Dateien\n"
        "Name[de_AT]=Dateien (AT)\n"
        "Name[sr@latin]=Datoteke\n"
        "Exec = nautilus --new-window %U\n"
        "TryExec=nautilus\n"
        "StartupWMClass=org.gnome.Nautilus\n"
        "Icon=folder\\sicon\n"
        "NoDisplay=false\n"
        "\n"
        "[Desktop Action new-window]\n"
        "Name=New Window\n"
        "Exec=other\n"
        "NoDisplay=true\n";
    struct Case {
        const char* locale;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{"", "Files"},
                                           {"C", "Files"},
                                           {"de_DE.UTF-8", "Dateien"},
                                           {"de_AT", "Dateien (AT)"},
                                           {"sr_RS@latin", "Datoteke"},
                                           {"fr_FR", "Files"}}) {
        SCOPED_TRACE(c.locale);
        auto entry = DesktopEntry::parse(text, "org.gnome.Nautilus", c.locale);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, c.name);
        // Later groups (actions) change nothing.
        EXPECT_EQ(entry->exec, "nautilus --new-window %U");
        EXPECT_EQ(entry->tryExec, "nautilus");
        EXPECT_EQ(entry->startupWMClass, "org.gnome.Nautilus");
        EXPECT_EQ(entry->icon, "folder icon");
        EXPECT_TRUE(entry->shown());
    }

    struct Shown {
        const char* body;
        bool shown;
    };
    for (const Shown& c : std::vector<Shown>{{"Type=Application\n", true},
                                             {"Type=Application\nNoDisplay=true\n", false},
                                             {"Type=Application\nHidden=true\n", false},
                                             {"Type=Link\n", false}}) {
        auto entry = DesktopEntry::parse(std::string("[Desktop Entry]\n") + c.body, "x");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->shown(), c.shown) << c.body;
    }
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Action x]\nName=A\n", "x"));
    EXPECT_FALSE(DesktopEntry::parse("", "x"));
}

TEST(DesktopEntry, ExecArguments) {
    const std::vector<std::pair<std::string, Strings>> cases{
        {"firefox %u", {"firefox"}},
        {"/usr/bin/code --unity-launch %F", {"/usr/bin/code", "--unity-launch"}},
        {"\"/opt/My App/run\" --name=%c %%done", {"/opt/My App/run", "--name=", "%done"}},
        {"sh -c \"echo \\\"hi\\\" \\$HOME\"", {"sh", "-c", "echo \"hi\" $HOME"}},
        {"  env  A=1   prog  ", {"env", "A=1", "prog"}},
        {"", {}},
    };
    for (const auto& [exec, expected] : cases)
        EXPECT_EQ(DesktopEntry::execArguments(exec), expected) << exec;
}

TEST(DesktopEntry, FolderReading) {
    test::TemporaryFolder root;
    const auto user = root.path() / "user/applications";
    const auto system = root.path() / "system/applications";
    auto write = [](const fs::path& file, const std::string& body) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "[Desktop Entry]\nType=Application\n" << body;
    };
    write(user / "editor.desktop", "Name=My Editor\nExec=editor\n");
    write(user / "gone.desktop", "Name=Gone\nHidden=true\n");
    write(system / "editor.desktop", "Name=Editor\nExec=editor\n");
    write(system / "gone.desktop", "Name=Gone\nExec=gone\n");
    write(system / "kde4/okular.desktop", "Name=Okular\nExec=okular\n");
    write(system / "notes.txt", "Name=Not an entry\n");
    std::ofstream(system / "broken.desktop") << "no group here\n";

    auto entries = readDesktopEntries({user, root.path() / "missing", system});
    std::map<std::string, std::string> names;
    for (const auto& entry : entries)
        names[entry.id] = entry.name + (entry.hidden ? " (hidden)" : "");
    EXPECT_EQ(names, (std::map<std::string, std::string>{
                         {"editor", "My Editor"}, {"gone", "Gone (hidden)"}, {"kde4-okular", "Okular"}}));

    EXPECT_EQ(DesktopEntry::idFromRelativePath("kde4/okular.desktop"), "kde4-okular");
    EXPECT_EQ(DesktopEntry::idFromRelativePath("a.desktop.bak"), std::nullopt);
    EXPECT_EQ(DesktopEntry::idFromRelativePath(".desktop"), std::nullopt);
}

TEST(DesktopEntry, ApplicationFolders) {
    test::ScopedEnvironment environment;
    environment.set("HOME", "/home/u");
    struct Case {
        std::optional<std::string> dataHome;
        std::optional<std::string> dataDirs;
        std::vector<fs::path> expected;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt,
         {"/home/u/.local/share/applications", "/usr/local/share/applications",
          "/usr/share/applications"}},
        {"/data", "/a:relative::/b",
         {"/data/applications", "/a/applications", "/b/applications"}},
        {"relative", "", {"/home/u/.local/share/applications", "/usr/local/share/applications",
                          "/usr/share/applications"}},
    };
    for (const Case& c : cases) {
        environment.set("XDG_DATA_HOME", c.dataHome);
        environment.set("XDG_DATA_DIRS", c.dataDirs);
        EXPECT_EQ(applicationFolders(), c.expected) << c.dataHome.value_or("-");
    }
}

}  // namespace desktopentrytest
}  // namespace
}  // namespace kestrova

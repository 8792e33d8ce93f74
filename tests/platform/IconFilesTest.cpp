#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "TestSupport.h"
#include "platform/linux/IconFiles.h"

namespace kestrova {
namespace {
namespace iconfilestest {

namespace fs = std::filesystem;

// Writes `text` at `path`, making its folders.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Which picture a theme's layout gives for 64 pixels: the smallest at least as large,
// then a scalable one, then the largest smaller one; the user's theme before those it
// inherits, hicolor last; the unthemed pictures only when no theme has one.
TEST(IconFiles, PicksTheFileAThemeLaysOutForTheSize) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // path under the base, content
        std::string expected;                                    // content read, "" for none
    };
    const Case cases[] = {
        {"larger over smaller",
         {{"hicolor/48x48/apps/app.png", "48"}, {"hicolor/128x128/apps/app.png", "128"},
          {"hicolor/256x256/apps/app.png", "256"}},
         "128"},
        {"scalable over smaller",
         {{"hicolor/48x48/apps/app.png", "48"}, {"hicolor/scalable/apps/app.svg", "svg"}}, "svg"},
        {"largest of the smaller", {{"hicolor/16x16/apps/app.png", "16"}, {"hicolor/32x32/apps/app.png", "32"}}, "32"},
        {"context first, then size", {{"Mine/apps/64/app.svg", "mine"}}, "mine"},
        {"scaled folder", {{"hicolor/32x32@2/apps/app.png", "32@2"}, {"hicolor/48x48/apps/app.png", "48"}}, "32@2"},
        {"the user's theme first", {{"Mine/48x48/apps/app.png", "mine"}, {"hicolor/128x128/apps/app.png", "hicolor"}}, "mine"},
        {"an inherited theme before hicolor",
         {{"Mine/index.theme", "[Icon Theme]\nInherits=Parent\n"}, {"Parent/48x48/apps/app.png", "parent"},
          {"hicolor/128x128/apps/app.png", "hicolor"}},
         "parent"},
        {"the unthemed picture", {{"../pixmaps/app.png", "pixmap"}}, "pixmap"},
        {"a name with its extension", {{"hicolor/48x48/apps/app.png", "48"}}, "48"},
        {"none", {{"hicolor/48x48/apps/other.png", "48"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder root;
        const fs::path base = root.path() / "icons";
        for (const auto& [path, content] : c.files)
            write(base / path, content);
        const IconFiles files({"Mine"}, {root.path() / "empty", base}, {root.path() / "pixmaps"});
        const std::string name = std::string(c.name) == "a name with its extension" ? "app.png" : "app";
        EXPECT_EQ(files.read(name, 64).value_or(""), c.expected);
    }
}

// What an entry or a theme may hold in an icon's place that is no picture to read: the
// read passes over it to the next file, or finds none, and never waits.
TEST(IconFiles, OnlyRegularFilesOfAnIconsSizeAreRead) {
    test::TemporaryFolder root;
    const fs::path base = root.path() / "icons";
    write(base / "hicolor/48x48/apps/piped.png", "48");
    fs::create_directories(base / "hicolor/128x128/apps");
    ASSERT_EQ(::mkfifo((base / "hicolor/128x128/apps/piped.png").c_str(), 0600), 0);
    fs::create_directories(base / "hicolor/scalable/apps");
    ASSERT_EQ(::mkfifo((base / "hicolor/scalable/apps/stuck.svg").c_str(), 0600), 0);
    write(base / "hicolor/48x48/apps/huge.png", std::string(IconFiles::largestIcon + 1, 'x'));
    write(base / "hicolor/48x48/apps/empty.png", "");
    fs::create_directories(base / "hicolor/48x48/apps/folder.png");
    ASSERT_EQ(::mkfifo((root.path() / "fifo.png").c_str(), 0600), 0);
    write(root.path() / "largest.png", std::string(IconFiles::largestIcon, 'x'));

    const IconFiles files({}, {base}, {});
    EXPECT_EQ(files.read("piped", 64).value_or(""), "48");
    const std::vector<std::string> unread{"stuck", "huge", "empty", "folder", (root.path() / "fifo.png").string(),
                                          "../hicolor/48x48/apps/piped", ""};
    for (const std::string& name : unread) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(files.read(name, 64));
    }
    EXPECT_EQ(files.read((root.path() / "largest.png").string(), 64).value_or("").size(), IconFiles::largestIcon);
}

// The folders of the environment, the user's own first: where a theme found through the
// user's data folder is looked for.
TEST(IconFiles, TheUsersDataFolderHoldsThemesToo) {
    test::TemporaryFolder root;
    test::ScopedEnvironment environment;
    environment.set("HOME", (root.path() / "home").string());
    environment.set("XDG_DATA_HOME", (root.path() / "data").string());
    write(root.path() / "data/icons/hicolor/48x48/apps/org.example.Mine.png", "data");
    write(root.path() / "home/.icons/hicolor/48x48/apps/org.example.Dotted.png", "dotted");
    const IconFiles files(std::vector<std::string>{"hicolor"});
    EXPECT_EQ(files.read("org.example.Mine", 64).value_or(""), "data");
    EXPECT_EQ(files.read("org.example.Dotted", 64).value_or(""), "dotted");
}

}  // namespace iconfilestest
}  // namespace
}  // namespace kestrova

/*
 * Checks how desktop entry text is parsed, how Exec lines split into arguments, and which entries
 * a list of application folders yields. The parsing cases pass text straight in; the folder cases
 * write small files under a temporary root, read them with readDesktopEntries and compare the
 * result by id. Folder order matters, since of two entries of equal standing the earlier one is
 * kept, but a user's entry does not displace a system one. Reads that meet a stalled mount run on
 * a second thread with a time limit, and the mount is cut when they are late, so a hang becomes a
 * failure. Cases needing root or the right to mount are skipped without it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <vector>

#include "StalledMount.h"
#include "TestSupport.h"
#include "platform/linux/DesktopEntry.h"

namespace kestrova {
namespace {
namespace desktopentrytest {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

TEST(DesktopEntry, Parsing) {
    // Besides plain keys the text holds a comment, localised names, spaces around an equals sign
    // and an escape. The action group at the end repeats Name, Exec and NoDisplay with other
    // values, so a parser that ran on past the first group would be caught.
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
    // The closest name wins. There is no Name[de_DE], so de_DE.UTF-8 falls back to Name[de], while
    // de_AT has its own; sr_RS@latin drops the country but keeps the modifier; fr_FR matches
    // nothing and gets the plain Name.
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
        // The file holds a backslash and an s between the words, which is the escape for a space
        // in a desktop entry value.
        EXPECT_EQ(entry->icon, "folder icon");
        // The action group says NoDisplay=true, so this fails if its keys leak into the entry.
        EXPECT_TRUE(entry->shown());
    }

    struct Shown {
        const char* body;
        bool shown;
    };
    // An entry is shown when its type is Application and neither NoDisplay nor Hidden is true. The
    // others are still parsed rather than refused, which lets a hidden entry in an earlier folder
    // cover a later one.
    for (const Shown& c : std::vector<Shown>{{"Type=Application\n", true},
                                             {"Type=Application\nNoDisplay=true\n", false},
                                             {"Type=Application\nHidden=true\n", false},
                                             {"Type=Link\n", false}}) {
        auto entry = DesktopEntry::parse(std::string("[Desktop Entry]\n") + c.body, "x");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->shown(), c.shown) << c.body;
    }
    // Without a [Desktop Entry] group there is no entry at all, rather than an empty one.
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Action x]\nName=A\n", "x"));
    EXPECT_FALSE(DesktopEntry::parse("", "x"));
}

TEST(DesktopEntry, ExecArguments) {
    // Field codes get no value here: %u standing alone drops the whole argument, %c inside
    // --name=%c leaves "--name=", and %% becomes a single percent sign. Inside quotes a backslash
    // is removed before a quote or a dollar, and $HOME stays as text because no shell expands it.
    // Runs of spaces produce no empty arguments.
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
    // Adds the group header and the type, so each body holds just the keys that differ. The broken
    // file below is written directly because it must lack that header.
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

    // The missing folder stands in the middle: it must neither end the read nor be reported in
    // `leftOut`, which stays empty.
    const std::vector<fs::path> folders{user, root.path() / "missing", system};
    std::vector<fs::path> leftOut;
    // Read in one go, and each folder on a worker.
    for (const auto& entries : {readDesktopEntries(folders), readDesktopEntries(folders, "", leftOut)}) {
        std::map<std::string, std::string> names;
        for (const auto& entry : entries)
            names[entry.id] = entry.name + (entry.hidden ? " (hidden)" : "");
        // All these files have one owner, so the first folder listed decides each id. The user's
        // hidden "gone" is returned as hidden and keeps the system's visible one out; a subfolder
        // becomes part of the id, as in kde4-okular.
        EXPECT_EQ(names, (std::map<std::string, std::string>{
                             {"editor", "My Editor"}, {"gone", "Gone (hidden)"}, {"kde4-okular", "Okular"}}));
    }
    EXPECT_TRUE(leftOut.empty());

    EXPECT_EQ(DesktopEntry::idFromRelativePath("kde4/okular.desktop"), "kde4-okular");
    // The suffix has to come last, and something has to stand before it: a backup copy and a bare
    // ".desktop" have no id.
    EXPECT_EQ(DesktopEntry::idFromRelativePath("a.desktop.bak"), std::nullopt);
    EXPECT_EQ(DesktopEntry::idFromRelativePath(".desktop"), std::nullopt);
}

// What a menu editor writes into the user's folder (an entry hiding the system's, one
// of the same id running another program) never hides or replaces a system entry: it
// only adds what it runs. Entries its user owns count as the user's wherever they lie.
TEST(DesktopEntry, TheUsersEntriesNeverHideOrReplaceTheSystems) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a system entry is a file root owns: only root can make one";
    test::TemporaryFolder root;
    test::ScopedEnvironment environment;
    // The files under this folder belong to root here, as the test runs as root. They count as the
    // user's because of where they lie, which is why "notes" is expected with `system` false.
    environment.set("XDG_DATA_HOME", (root.path() / "home").string());
    const auto user = root.path() / "home/applications";
    const auto owned = root.path() / "owned/applications";  // in XDG_DATA_DIRS, but the user's
    const auto system = root.path() / "system/applications";
    auto write = [](const fs::path& file, const std::string& body) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "[Desktop Entry]\nType=Application\n" << body;
    };
    write(user / "terminal.desktop", "Name=Mine\nHidden=true\n");
    // TryExec names one program, not a command line, so its space is part of the name. It has to
    // come back quoted to survive being split again.
    write(user / "editor.desktop", "Name=My Editor\nExec=my-editor --x\nTryExec=my editor\n");
    write(user / "notes.desktop", "Name=Notes\nExec=notes\n");
    write(owned / "viewer.desktop", "Name=Their Viewer\nExec=their-viewer\n");
    write(owned / "mine.desktop", "Name=Mine Too\nExec=mine\n");
    // Installed where the user may write: the user's entry stays the entry (hidden from
    // menus when it hides it), and the id still covers what the installed one runs.
    write(user / "player.desktop", "Name=Mine\nHidden=true\n");
    write(owned / "player.desktop", "Name=Player\nExec=player\n");
    write(user / "clock.desktop", "Name=My Clock\nExec=my-clock\n");
    write(owned / "clock.desktop", "Name=Clock\nExec=clock\n");
    write(system / "terminal.desktop", "Name=Terminal\nExec=terminal\n");
    write(system / "editor.desktop", "Name=Editor\nExec=editor\n");
    write(system / "viewer.desktop", "Name=Viewer\nExec=viewer\n");
    // Gives this tree, its folders included, to an owner other than root. What lies under `system`
    // stays root's, and that difference is what the expectations below turn on.
    for (const auto& file : {owned.parent_path(), owned, owned / "viewer.desktop", owned / "mine.desktop",
                             owned / "player.desktop", owned / "clock.desktop"})
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);

    std::map<std::string, DesktopEntry> read;
    for (auto& entry : readDesktopEntries({user, owned, system}))
        read.emplace(entry.id, std::move(entry));
    struct Expected {
        std::string name;
        bool hidden;
        bool system;
        // Commands taken over from other entries of the same id, in order: Exec first, then
        // TryExec.
        Strings added;
    };
    // Where a system entry exists it keeps its name and stays visible, and the user's commands are
    // added to it; the hidden "terminal" has no command, so it adds nothing. Where both entries
    // are the user's, as with "player" and "clock", the first folder's entry stays, hidden or not,
    // and the later one's Exec is added.
    const std::map<std::string, Expected> expected{
        {"terminal", {"Terminal", false, true, {}}},
        {"editor", {"Editor", false, true, {"my-editor --x", "\"my editor\""}}},
        {"viewer", {"Viewer", false, true, {"their-viewer"}}},
        {"notes", {"Notes", false, false, {}}},
        {"mine", {"Mine Too", false, false, {}}},
        {"player", {"Mine", true, false, {"player"}}},
        {"clock", {"My Clock", false, false, {"clock"}}},
    };
    ASSERT_EQ(read.size(), expected.size());
    for (const auto& [id, want] : expected) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(read.contains(id));
        const auto& entry = read.at(id);
        EXPECT_EQ(entry.name, want.name);
        EXPECT_EQ(entry.hidden, want.hidden);
        EXPECT_EQ(entry.system, want.system);
        EXPECT_EQ(entry.addedExecs, want.added);
    }
    // Splitting the added command gives back one argument, not "my" and "editor".
    EXPECT_EQ(DesktopEntry::execArguments(read.at("editor").addedExecs[1]), Strings{"my editor"});
}

TEST(DesktopEntry, ApplicationFolders) {
    test::ScopedEnvironment environment;
    environment.set("HOME", "/home/u");
    struct Case {
        // No value means the variable is not set; an empty string means it is set but empty. Both
        // must lead to the defaults.
        std::optional<std::string> dataHome;
        std::optional<std::string> dataDirs;
        std::vector<fs::path> expected;
    };
    // Relative and empty parts are dropped, so "/a:relative::/b" yields /a and /b, and a relative
    // data home falls back to the one under HOME. The two system folders are appended unless
    // already listed: "/usr/share/" with its trailing slash counts as the default, keeps its early
    // place and is not repeated.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt,
         {"/home/u/.local/share/applications", "/usr/local/share/applications",
          "/usr/share/applications"}},
        {"/data", "/a:relative::/b",
         {"/data/applications", "/a/applications", "/b/applications",
          "/usr/local/share/applications", "/usr/share/applications"}},
        {"relative", "", {"/home/u/.local/share/applications", "/usr/local/share/applications",
                          "/usr/share/applications"}},
        // The environment only adds: a Kestrova started with it pointing nowhere still
        // reads the system's entries.
        {std::nullopt, "/nonexistent",
         {"/home/u/.local/share/applications", "/nonexistent/applications",
          "/usr/local/share/applications", "/usr/share/applications"}},
        {std::nullopt, "/usr/share/:/opt/share",
         {"/home/u/.local/share/applications", "/usr/share/applications",
          "/opt/share/applications", "/usr/local/share/applications"}},
    };
    for (const Case& c : cases) {
        environment.set("XDG_DATA_HOME", c.dataHome);
        environment.set("XDG_DATA_DIRS", c.dataDirs);
        // Compares the order too, since an earlier folder takes precedence when entries are read.
        EXPECT_EQ(applicationFolders(), c.expected) << c.dataHome.value_or("-");
    }
}

// A FIFO named like an entry in the user's folder is no entry, and is never waited on.
TEST(DesktopEntry, AFifoAmongTheEntriesIsPassedOver) {
    test::TemporaryFolder root;
    const auto folder = root.path() / "applications";
    fs::create_directories(folder);
    std::ofstream(folder / "editor.desktop") << "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n";
    // Opening a FIFO for reading blocks until a writer comes, and none does here: a reader that
    // opened it like a plain file would hang this test.
    ASSERT_EQ(::mkfifo((folder / "stuck.desktop").c_str(), 0600), 0);
    const auto entries = readDesktopEntries({folder});
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].id, "editor");
}

// A folder on a mount that never answers (a stopped FUSE daemon) is left out, and named;
// the folders before and after it are read as ever.
TEST(DesktopEntry, AFolderOnAMountThatNeverAnswersIsLeftOut) {
    test::TemporaryFolder root;
    const auto user = root.path() / "user/applications";
    const auto system = root.path() / "system/applications";
    fs::create_directories(user);
    fs::create_directories(system);
    std::ofstream(user / "editor.desktop") << "[Desktop Entry]\nType=Application\nName=My Editor\nExec=editor\n";
    std::ofstream(system / "notes.desktop") << "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n";
    test::StalledMount stalled(root.path() / "share/applications");
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    // Declared before the future, so it outlives the thread that fills it. It is looked at after
    // get(), when that thread is done with it.
    std::vector<fs::path> leftOut;
    auto read = std::async(std::launch::async, [&] {
        return readDesktopEntries({user, stalled.path(), system}, "", leftOut);
    });
    // The future of std::async waits for its task when destroyed, so a timeout alone would not
    // free the test: the mount has to be cut before get() is called.
    const bool answered = read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!answered)
        stalled.cut();  // lets the held read end, and the test with it
    const auto entries = read.get();
    ASSERT_TRUE(answered) << "the read waited on a folder that never answers";
    std::map<std::string, std::string> names;
    for (const auto& entry : entries)
        names[entry.id] = entry.name;
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"editor", "My Editor"}, {"notes", "Notes"}}));
    EXPECT_EQ(leftOut, std::vector<fs::path>{stalled.path()});
}

// A mount that never answers costs only itself: as the applications folder or as a folder
// within one, its siblings are read, it alone is named, and what an earlier read found
// under it stands in for it.
TEST(DesktopEntry, AMountThatNeverAnswersCostsOnlyWhatLiesOnIt) {
    struct Case {
        const char* name;
        std::string mounted;  // under the root
    };
    // In the second case the mount lies inside a folder that does answer, so the read has to give
    // up on zz alone and still return what lies beside it.
    const Case cases[] = {{"an applications folder", "share/applications"},
                          {"a folder among the user's entries", "user/applications/zz"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder root;
        const auto user = root.path() / "user/applications";
        const auto share = root.path() / "share/applications";
        const auto system = root.path() / "system/applications";
        // The commands play no part here, so each entry runs the same one and is told apart by its
        // name.
        const auto write = [](const fs::path& file, const std::string& name) {
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=x\n";
        };
        write(user / "editor.desktop", "My Editor");
        // Sits beside zz in the user's folder, to show that a stalled subfolder does not take its
        // neighbour with it.
        write(user / "aa/viewer.desktop", "Viewer");
        write(user / "zz/kept.desktop", "Kept");
        write(share / "shared.desktop", "Shared");
        write(system / "notes.desktop", "Notes");
        const std::vector<fs::path> folders{user, share, system};
        std::vector<DesktopEntry> last;
        std::vector<fs::path> leftOut;
        // The first read, with every folder answering, finds one entry for each file written above
        // and records them in `last` for the second read to fall back on.
        ASSERT_EQ(readDesktopEntries(folders, "", leftOut, &last).size(), 5U);
        ASSERT_TRUE(leftOut.empty());
        // Made away: only the earlier read can still tell of it.
        fs::remove_all(root.path() / c.mounted);

        test::StalledMount stalled(root.path() / c.mounted);
        if (!stalled.mounted())
            GTEST_SKIP() << "needs the right to mount a FUSE file system";
        // Passes the same `last` again: it supplies what the stalled folder held and is brought up
        // to date by this read.
        auto read = std::async(std::launch::async, [&] { return readDesktopEntries(folders, "", leftOut, &last); });
        const bool answered = read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!answered)
            stalled.cut();
        const auto entries = read.get();
        ASSERT_TRUE(answered) << "the read waited on a folder that never answers";
        std::map<std::string, std::string> names;
        for (const auto& entry : entries)
            names[entry.id] = entry.name;
        // The same five are expected in both cases. With share/applications stalled, "shared" can
        // come just from `last`; with user/applications/zz stalled, that holds for "zz-kept".
        EXPECT_EQ(names, (std::map<std::string, std::string>{{"editor", "My Editor"},
                                                             {"aa-viewer", "Viewer"},
                                                             {"zz-kept", "Kept"},
                                                             {"shared", "Shared"},
                                                             {"notes", "Notes"}}));
        // Names the mount itself. In the second case that is the zz folder, not the applications
        // folder that contains it.
        EXPECT_EQ(leftOut, std::vector<fs::path>{stalled.path()});
        // Kept for the read after, while the folder still does not answer.
        EXPECT_EQ(last.size(), 5U);
    }
}

}  // namespace desktopentrytest
}  // namespace
}  // namespace kestrova

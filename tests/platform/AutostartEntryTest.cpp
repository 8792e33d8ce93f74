/*
 * Checks how the program's autostart entry is written, read back, switched on and off, and judged
 * to be on. An AutostartEntry is built from a target path, a template text and a program path;
 * enable() writes the file, and the tests then look at the disk through readDesktopEntries or
 * readWholeFile instead of asking the object alone. Each test gets its own temporary folder, so no
 * real autostart folder is touched. The last test parses the entry in the resources folder, not
 * the template used here.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/AutostartEntry.h"
#include "platform/linux/DesktopEntry.h"

namespace kestrova {
namespace {
namespace autostartentrytest {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const std::string shipped =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Kestrova\n"
    "TryExec=kestrova\n"
    "Exec=kestrova --background\n"
    "NoDisplay=true\n"
    "\n"
    "[Desktop Action other]\n"
    "Exec=kestrova --other\n";

std::string resources() {
    return std::string(KESTROVA_TEST_DATA_DIR) + "/../../resources";
}

// The folder must stay declared before the file, because members are initialised in that order and
// the path is built from it. The autostart subfolder is not made here, so the first enable() also
// has to create it.
struct AutostartEntryTest : ::testing::Test {
    test::TemporaryFolder folder;
    fs::path file = folder.path() / "autostart" / "org.kestrova.Kestrova.desktop";
};

TEST_F(AutostartEntryTest, TheEntryStartsThisProgramInTheBackground) {
    // These paths hold characters that an Exec line treats specially: a space, a quote, a dollar
    // sign, a backslash and a percent sign. Splitting the written line must give back the exact
    // path as one argument, so /srv/100%/kestrova may not come back cut or changed.
    const Strings programs{"/usr/bin/kestrova", "/opt/My Kestrova/kestrova",
                           "/home/a\"b/$HOME/back\\slash/kestrova", "/srv/100%/kestrova"};
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        AutostartEntry entry(file, shipped, program);
        ASSERT_EQ(entry.enable(), std::nullopt);

        const auto entries = readDesktopEntries({file.parent_path()});
        ASSERT_EQ(entries.size(), 1U);
        EXPECT_EQ(DesktopEntry::execArguments(entries[0].exec), (Strings{program, "--background"}));
        // A desktop starts nothing once this program is gone.
        EXPECT_EQ(entries[0].tryExec, program);
        // Only the main group's program changes.
        EXPECT_NE(readWholeFile(file)->find("Exec=kestrova --other\n"), std::string::npos);
    }
}

TEST_F(AutostartEntryTest, OnWhileTheEntryExistsAndTheDesktopWouldStartIt) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        bool enabled;
    };
    const std::vector<Case> cases{
        {"no entry", std::nullopt, false},
        {"the entry", shipped, true},
        {"hidden", "[Desktop Entry]\nType=Application\nName=K\nHidden=true\n", false},
        {"hidden in another group",
         "[Desktop Entry]\nType=Application\nName=K\n\n[X]\nHidden=true\n", true},
        {"switched off in GNOME's settings",
         "[Desktop Entry]\nType=Application\nName=K\nX-GNOME-Autostart-enabled=false\n", false},
        {"not a desktop entry", "Exec=kestrova\n", false},
    };
    // One object serves all the cases while the file changes beneath it, so enabled() has to
    // follow the disk and not a remembered state.
    AutostartEntry entry(file, shipped, "/usr/bin/kestrova");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's file; removing a missing one is no error, as on the first
        // pass.
        fs::remove(file);
        if (c.text) {
            ASSERT_EQ(writeFileAtomically(file, *c.text), std::nullopt);
        }
        EXPECT_EQ(entry.enabled(), c.enabled);
    }
}

TEST_F(AutostartEntryTest, SwitchingOnAndOff) {
    AutostartEntry entry(file, shipped, "/usr/bin/kestrova");
    ASSERT_EQ(writeFileAtomically(file, "[Desktop Entry]\nType=Application\nName=K\nHidden=true\n"),
              std::nullopt);
    // The file exists yet counts as off, so enable() cannot stop at finding it there.
    ASSERT_FALSE(entry.enabled());

    EXPECT_EQ(entry.enable(), std::nullopt);  // a hidden entry is written over
    EXPECT_TRUE(entry.enabled());
    EXPECT_EQ(entry.disable(), std::nullopt);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(entry.disable(), std::nullopt);  // already off

    // A file where the folder should be: the error names the place.
    ASSERT_EQ(writeFileAtomically(folder.path() / "blocked", "x"), std::nullopt);
    AutostartEntry blocked(folder.path() / "blocked" / "k.desktop", shipped, "/usr/bin/kestrova");
    const auto error = blocked.enable();
    ASSERT_TRUE(error);
    EXPECT_NE(error->find((folder.path() / "blocked").string()), std::string::npos) << *error;
}

TEST_F(AutostartEntryTest, TheShippedEntryIsAnApplicationStartedInTheBackground) {
    const auto text = readWholeFile(resources() + "/kestrova-autostart.desktop");
    ASSERT_TRUE(text);
    const auto entry = DesktopEntry::parse(*text, "org.kestrova.Kestrova");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, "Application");
    EXPECT_FALSE(entry->hidden);
    EXPECT_EQ(DesktopEntry::execArguments(entry->exec), (Strings{"kestrova", "--background"}));
    EXPECT_EQ(entry->tryExec, "kestrova");
}

}  // namespace autostartentrytest
}  // namespace
}  // namespace kestrova

// Which window and idle sources a session gets, and the shells' scripts this build carries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "platform/linux/DesktopScripts.h"
#include "platform/linux/DesktopSession.h"
#include "platform/linux/GnomeShellExtension.h"
#include "platform/linux/KWinWindows.h"

namespace kestrova {
namespace {
namespace desktopsessiontest {

namespace fs = std::filesystem;

// The type decides first and is matched without regard to case, so "X11" and "Wayland" count. The
// desktop is matched the same way, entry by entry in a colon-separated list: "ubuntu:GNOME" is
// served through its second entry, while "GNOME-Flashback" is a single entry that equals no known
// name. The displays matter only where the type is empty or "tty"; "mir" with GNOME stays unknown.
TEST(DesktopSession, ChoosesBySessionTypeAndDesktop) {
    struct Case {
        const char* type;
        const char* desktop;
        const char* display;
        const char* waylandDisplay;
        // Both failure to recognise the session and a recognised Wayland session with no backend
        // come out as unknown, never as an empty or missing value.
        DesktopBackend expected;
    };
    const Case cases[] = {
        {"x11", "GNOME", ":0", "", DesktopBackend::x11},
        {"x11", "", "", "", DesktopBackend::x11},  // its server may still answer
        {"X11", "XFCE", ":0", "", DesktopBackend::x11},
        {"wayland", "GNOME", ":0", "wayland-0", DesktopBackend::gnomeWayland},
        {"wayland", "ubuntu:GNOME", "", "", DesktopBackend::gnomeWayland},
        {"wayland", "GNOME-Classic:GNOME", "", "", DesktopBackend::gnomeWayland},
        {"wayland", "gnome", "", "", DesktopBackend::gnomeWayland},
        {"wayland", "KDE", ":1", "wayland-0", DesktopBackend::kdeWayland},
        {"Wayland", "KDE", "", "", DesktopBackend::kdeWayland},
        {"wayland", "sway", ":0", "wayland-1", DesktopBackend::unknown},
        {"wayland", "Hyprland", "", "", DesktopBackend::unknown},
        {"wayland", "GNOME-Flashback", "", "", DesktopBackend::unknown},  // a whole word only
        {"wayland", "", "", "", DesktopBackend::unknown},
        // No session type: the displays tell.
        {"", "", ":0", "", DesktopBackend::x11},  // a test's X server
        {"", "GNOME", ":0", "wayland-0", DesktopBackend::gnomeWayland},
        {"", "sway", "", "wayland-1", DesktopBackend::unknown},
        {"", "", "", "", DesktopBackend::unknown},
        {"tty", "", ":0", "", DesktopBackend::x11},  // startx from a console
        {"tty", "", "", "", DesktopBackend::unknown},
        {"mir", "GNOME", "", "", DesktopBackend::unknown},
    };
    for (const Case& c : cases) {
        // The four inputs name the failing row, since the loop shares one expectation. The leading
        // std::string is needed because two plain C strings cannot be joined with +.
        SCOPED_TRACE(std::string(c.type) + " / " + c.desktop + " / " + c.display + " / " + c.waylandDisplay);
        EXPECT_EQ(DesktopSession::choose(c.type, c.desktop, c.display, c.waylandDisplay).backend, c.expected);
    }
}

// The displays are left to their defaults here, which is enough because a type of "wayland" or
// "x11" settles the choice without them.
TEST(DesktopSession, OnlyAnUnservedSessionHasANotice) {
    EXPECT_FALSE(DesktopSession::choose("wayland", "KDE").unsupportedNotice());
    EXPECT_FALSE(DesktopSession::choose("x11", "").unsupportedNotice());
    auto notice = DesktopSession::choose("wayland", "sway").unsupportedNotice();
    ASSERT_TRUE(notice);
    // The notice has to quote the type and the desktop as the session gave them, so that a user's
    // report shows which session was not served.
    EXPECT_NE(notice->find("(wayland, sway)"), std::string::npos) << *notice;
    EXPECT_NE(notice->find("usage is not counted"), std::string::npos) << *notice;
}

// Each script is a template whose markers are replaced by the arguments; a value that does not
// pass the check gives no script at all rather than an escaped one.
TEST(KWinScripts, MarkersTakeOnlySafeValues) {
    // A D-Bus unique name such as ":1.42" is made of a colon, digits and dots, so the check on
    // values must let these through.
    auto windows = KWinWindows::windowsScript(":1.42");
    ASSERT_TRUE(windows);
    EXPECT_NE(windows->find("const SERVICE = \":1.42\";"), std::string::npos);
    // No '@' may be left, which shows that every marker was filled. It also means the script's own
    // text, comments included, can hold no '@' without failing here.
    EXPECT_EQ(windows->find('@'), std::string::npos);

    auto close = KWinWindows::closeScript(4242, "kestrova-close-4242");
    ASSERT_TRUE(close);
    EXPECT_NE(close->find("const PID = 4242;"), std::string::npos);
    EXPECT_NE(close->find("const PLUGIN = \"kestrova-close-4242\";"), std::string::npos);
    EXPECT_EQ(close->find('@'), std::string::npos);

    // Nothing that could end the string literal, and never the session's first processes.
    EXPECT_FALSE(KWinWindows::windowsScript("\"; workspace.activeClient.closeWindow(); \""));
    EXPECT_FALSE(KWinWindows::windowsScript(""));
    // The process id is the one accepted above, so the quote in the plugin name is the only cause
    // for refusal.
    EXPECT_FALSE(KWinWindows::closeScript(4242, "a\"b"));
    // Here the name has the accepted form and only the process id can be the cause: 1 and 0 are
    // both refused.
    EXPECT_FALSE(KWinWindows::closeScript(1, "kestrova-close-1"));
    EXPECT_FALSE(KWinWindows::closeScript(0, "kestrova-close-0"));
}

TEST(GnomeShellExtension, InstallWritesOnlyWhatDiffers) {
    test::TemporaryFolder folder;
    // None of these folders exists yet, so the first install has to make the whole chain of
    // parents.
    const fs::path extension = folder.path() / "gnome-shell/extensions/windows@kestrova.org";
    EXPECT_EQ(GnomeShellExtension::install(extension), GnomeShellExtension::Installed::written);
    for (const char* file : {"metadata.json", "extension.js", "windows.js"}) {
        SCOPED_TRACE(file);
        std::ifstream in(extension / file);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // A file that was not written reads as empty text, so this comparison also catches a
        // missing one.
        EXPECT_EQ(text, desktopScript(std::string("gnome-shell/windows@kestrova.org/") + file));
    }
    EXPECT_EQ(GnomeShellExtension::install(extension), GnomeShellExtension::Installed::unchanged);

    // Another version there is replaced.
    std::ofstream(extension / "windows.js") << "// an older version\n";
    // One differing file out of the three is enough for the result to be written.
    EXPECT_EQ(GnomeShellExtension::install(extension), GnomeShellExtension::Installed::written);
    // Unchanged now proves that the call before put the carried text back; had the old line
    // stayed, this would be written again.
    EXPECT_EQ(GnomeShellExtension::install(extension), GnomeShellExtension::Installed::unchanged);

    // A folder that cannot be made.
    std::ofstream(folder.path() / "file") << "x";
    // A regular file stands where a parent folder is needed, so this fails even for root, which a
    // folder without write permission would not ensure.
    EXPECT_EQ(GnomeShellExtension::install(folder.path() / "file/extension"),
              GnomeShellExtension::Installed::failed);
}

TEST(GnomeShellExtension, PreparedOnlyInAGnomeWaylandSession) {
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    // Set before any call to prepare, so that an install made by mistake would land in the
    // temporary folder, where the last check sees it, and not in the user's own data folder.
    environment.set("XDG_DATA_HOME", folder.path().string());
    // Neither half of the condition is enough alone: the first session has GNOME without Wayland,
    // the other two have Wayland without GNOME.
    for (const auto& session : {DesktopSession::choose("x11", "GNOME"), DesktopSession::choose("wayland", "KDE"),
                                DesktopSession::choose("wayland", "sway")})
        EXPECT_EQ(GnomeShellExtension::prepare(session), std::nullopt);
    EXPECT_FALSE(fs::exists(folder.path() / "gnome-shell"));
}

// Both variables are set at first, so the first expectation shows XDG_DATA_HOME winning over HOME;
// the later ones show the fallback to .local/share under HOME.
TEST(GnomeShellExtension, FolderFollowsXdgDataHome) {
    test::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", "/data");
    environment.set("HOME", "/home/ada");
    EXPECT_EQ(GnomeShellExtension::userFolder(), fs::path("/data/gnome-shell/extensions/windows@kestrova.org"));
    environment.set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(GnomeShellExtension::userFolder(),
              fs::path("/home/ada/.local/share/gnome-shell/extensions/windows@kestrova.org"));
    environment.set("XDG_DATA_HOME", "relative");  // not absolute: ignored
    EXPECT_EQ(GnomeShellExtension::userFolder(),
              fs::path("/home/ada/.local/share/gnome-shell/extensions/windows@kestrova.org"));
}

TEST(GnomeShellExtension, NoticeSaysWhatTheUserWaitsFor) {
    using E = GnomeShellExtension;
    // The one pairing here with nothing to tell: the files were already in place and the shell has
    // the extension enabled.
    EXPECT_FALSE(E::notice(E::Installed::unchanged, E::Enabled::enabled));
    struct Case {
        E::Installed installed;
        E::Enabled enabled;
        const char* says;
    };
    // The two results are judged together: written with enabled means the running shell still has
    // the old code until the next login, while a failed install is reported even though the
    // extension is enabled.
    const Case cases[] = {
        {E::Installed::written, E::Enabled::atNextLogin, "loads it at the next login"},
        {E::Installed::written, E::Enabled::enabled, "runs the new version after the next login"},
        {E::Installed::unchanged, E::Enabled::noShell, "GNOME Shell is not on the session bus"},
        {E::Installed::unchanged, E::Enabled::failed, "user extensions may be turned off"},
        {E::Installed::failed, E::Enabled::enabled, "could not be written"},
    };
    for (const Case& c : cases) {
        auto notice = E::notice(c.installed, c.enabled);
        // Checked before the notice is dereferenced below. A row without a notice ends the test
        // there, whereas a wrong text lets the remaining rows run.
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find(c.says), std::string::npos) << *notice;
    }
}

}  // namespace desktopsessiontest
}  // namespace
}  // namespace kestrova

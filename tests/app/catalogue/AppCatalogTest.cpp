#include <gtest/gtest.h>

#include "../../platform/TestSupport.h"
#include "app/catalogue/AppCatalog.h"
#include "app/catalogue/AppInfo.h"
#include "core/BuildSettings.h"
#include "platform/linux/XdgAppCatalogue.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryAppCatalogue.h"
#include "platform/memory/MemoryWorkspace.h"

namespace kestrova::app {
namespace {
namespace appcatalogtest {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(KESTROVA_TEST_DATA_DIR) / "catalogue/fixture";

// The user's folder, the system's, then a Flatpak export.
XdgAppCatalogue fixture(std::string locale = "en_US.UTF-8") {
    return XdgAppCatalogue({kFixture / "home/applications", kFixture / "system/applications",
                            kFixture / "flatpak/exports/share/applications"},
                           std::move(locale));
}

RunningApplication running(const std::string& id, ProcessId pid, bool regular) {
    RunningApplication app;
    app.bundleIdentifier = id;
    app.processIdentifier = pid;
    app.regular = regular;
    return app;
}

std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps)
        out.push_back(app.name);
    return out;
}

class AppCatalogTest : public ::testing::Test {
protected:
    const InstalledApp* find(const std::vector<InstalledApp>& apps, const std::string& id) {
        for (const auto& app : apps) {
            if (app.bundleID == id)
                return &app;
        }
        return nullptr;
    }

    XdgAppCatalogue entries = fixture();
    MemoryWorkspace workspace;
    ManualClock clock;
    AppCatalog catalog{entries, workspace, clock};
};

TEST_F(AppCatalogTest, ListsWhatTheMenusOfferSortedByName) {
    const auto apps = catalog.installed();
    // Case does not order names: "present shell" sits among the capitals.
    EXPECT_EQ(names(apps), (std::vector<std::string>{"Docs", "Editor", "Mail", "Okular", "present shell",
                                                     "Shared (user copy)", "Slack"}));
    // Left out: a NoDisplay entry, one whose TryExec program is missing, one the user
    // deleted with Hidden=true, a link, and the desktop's file manager.
    for (const char* id : {"org.example.Helper", "org.example.Missing", "org.example.Removed",
                           "org.example.Link", "org.gnome.Nautilus"})
        EXPECT_FALSE(find(apps, id)) << id;
    const auto* shared = find(apps, "org.example.Shared");
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->path, (kFixture / "home/applications/org.example.Shared.desktop").string());
    EXPECT_TRUE(find(apps, "kde4-okular"));
    const auto* slack = find(apps, "com.slack.Slack");  // from the Flatpak export
    ASSERT_TRUE(slack);
    EXPECT_EQ(slack->icon, "com.slack.Slack");
}

TEST_F(AppCatalogTest, NamesFollowTheLocale) {
    auto german = fixture("de_DE.UTF-8");
    ASSERT_TRUE(german.application("org.example.Editor"));
    EXPECT_EQ(german.application("org.example.Editor")->name, "Bearbeiter");
    EXPECT_EQ(german.application("org.example.Shared")->name, "Shared (user copy)");
}

TEST_F(AppCatalogTest, WebApplicationsCarryTheirStartHosts) {
    const auto apps = catalog.installed();
    struct Case {
        const char* id;
        std::vector<std::string> hosts;
    };
    for (const Case& c : {Case{"chromium-mail", {"mail.example.com"}},  // "www." dropped
                          Case{"org.example.WebApp", {"docs.example.org"}},  // two addresses, one host
                          Case{"org.example.Editor", {}}}) {
        SCOPED_TRACE(c.id);
        const auto* app = find(apps, c.id);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->webHosts, c.hosts);
    }
}

TEST_F(AppCatalogTest, RunningRegularApplicationsAreMarkedAndAdded) {
    workspace.setRunning({running("org.example.Helper", 10, true),    // NoDisplay entry, but a window
                          running("org.example.Editor", 11, false),   // a background process
                          running("org.gnome.Nautilus", 12, true),
                          running("org.example.Unknown", 13, true)});  // no entry at all
    const auto apps = catalog.installed();
    const auto* helper = find(apps, "org.example.Helper");
    ASSERT_TRUE(helper);
    EXPECT_TRUE(helper->isRunning);
    EXPECT_FALSE(find(apps, "org.example.Editor")->isRunning);
    EXPECT_FALSE(find(apps, "org.gnome.Nautilus"));
    EXPECT_FALSE(find(apps, "org.example.Unknown"));
    EXPECT_EQ(apps.size(), 8U);
}

TEST_F(AppCatalogTest, AppsOfAWebsite) {
    struct Case {
        const char* host;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases{
        {"example.com", {"Mail"}},            // a subdomain's application belongs to its parent
        {"mail.example.com", {"Mail"}},
        {"inbox.mail.example.com", {}},       // but not the other way round
        {"slack.com", {"Slack"}},             // by the companion table
        {"docs.example.org", {"Docs"}},
        {"example.net", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(names(catalog.apps(c.host)), c.names);
    }
}

TEST(InstalledApp, CompanionHostsListItsOwnHostsFirst) {
    MemoryAppCatalogue entries;
    entries.setApplications({{"slack", "Slack", "/a/slack.desktop", "", {"slack", "--app=https://app.slack.com/client"}},
                             {"org.example.Plain", "Plain", "/a/plain.desktop", "", {"plain"}}});
    MemoryWorkspace workspace;
    ManualClock clock;
    const auto apps = AppCatalog(entries, workspace, clock).installed();
    ASSERT_EQ(apps.size(), 2U);
    EXPECT_EQ(apps[0].companionHosts(), std::vector<std::string>{});
    EXPECT_EQ(apps[1].companionHosts(), (std::vector<std::string>{"app.slack.com", "slack.com"}));
}

TEST(AppCatalog, ExcludesThisApplicationAndTheDesktopsEssentials) {
    for (const std::string& id : {std::string(BuildSettings::bundleIdentifier()), std::string("org.gnome.Settings"),
                                 std::string("org.kde.konsole"), std::string("gcr-prompter")})
        EXPECT_TRUE(AppCatalog::excluded().contains(id)) << id;
    EXPECT_FALSE(AppCatalog::excluded().contains("org.mozilla.firefox"));
}

TEST(AppInfo, AnswersOncePerIdentifierMissesIncluded) {
    MemoryAppCatalogue entries;
    entries.setApplications({}, {{"org.example.Tool", "Tool", "/a/tool.desktop", "tool-icon", {}},
                                 {"org.example.Bare", "Bare", "/a/bare.desktop", "", {}}});
    AppInfo info(entries);
    EXPECT_EQ(info.lookup("org.example.Tool"), (AppInfo::Entry{"Tool", "tool-icon"}));
    EXPECT_EQ(info.lookup("org.example.Tool"), (AppInfo::Entry{"Tool", "tool-icon"}));
    EXPECT_EQ(info.lookup("org.example.Bare"), (AppInfo::Entry{"Bare", std::nullopt}));
    EXPECT_EQ(info.lookup("org.example.Later"), std::nullopt);
    EXPECT_EQ(entries.lookups(), 3);
    // Installed after its first lookup: still unknown until the next launch.
    entries.setApplications({{"org.example.Later", "Later", "/a/later.desktop", "", {}}});
    EXPECT_EQ(info.lookup("org.example.Later"), std::nullopt);
    EXPECT_EQ(entries.lookups(), 3);
}

TEST(XdgAppCatalogue, LooksUpEntriesMenusDoNotOffer) {
    auto entries = fixture();
    ASSERT_TRUE(entries.application("org.example.Helper"));  // NoDisplay, still an application
    EXPECT_EQ(entries.application("org.example.Helper")->exec, std::vector<std::string>{"helper"});
    EXPECT_FALSE(entries.application("org.example.Removed"));  // deleted by the user
    EXPECT_FALSE(entries.application("org.example.Link"));
    EXPECT_FALSE(entries.application("org.example.Absent"));
}

TEST(XdgAppCatalogue, TryExecIsSearchedOnThePath) {
    EXPECT_TRUE(XdgAppCatalogue::tryExecFound(""));
    EXPECT_TRUE(XdgAppCatalogue::tryExecFound("sh"));
    EXPECT_TRUE(XdgAppCatalogue::tryExecFound("/bin/sh"));
    EXPECT_FALSE(XdgAppCatalogue::tryExecFound("kestrova-no-such-program"));
    EXPECT_FALSE(XdgAppCatalogue::tryExecFound((kFixture / "home/applications/org.example.Editor.desktop")
                                                   .string()));  // not executable
    // A PATH that names none of the system's folders hides none of its programs.
    test::ScopedEnvironment environment;
    environment.set("PATH", "/nowhere");
    EXPECT_TRUE(XdgAppCatalogue::tryExecFound("sh"));
}

// A session started without Flatpak's or Snap's profile scripts still finds their
// applications, after everything it names.
TEST(XdgAppCatalogue, SystemFoldersTakeInFlatpakAndSnapExports) {
    test::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", "/home/u/.local/share");
    environment.set("XDG_DATA_DIRS", "/usr/share:/var/lib/flatpak/exports/share");
    EXPECT_EQ(XdgAppCatalogue::systemFolders(),
              (std::vector<fs::path>{"/home/u/.local/share/applications", "/usr/share/applications",
                                     "/var/lib/flatpak/exports/share/applications",
                                     "/usr/local/share/applications",
                                     "/home/u/.local/share/flatpak/exports/share/applications",
                                     "/var/lib/snapd/desktop/applications"}));
}

}  // namespace appcatalogtest
}  // namespace
}  // namespace kestrova::app

/*
 * Checks the path from desktop entry files to what the program knows about applications.
 * XdgAppCatalogue reads entries from a list of folders, AppCatalog turns them into the sorted list
 * offered to the user and adds what is running, and AppInfo answers names and icons from a
 * catalogue read done on another thread. Entries come from fixture folders, an in-memory
 * catalogue, or one whose read is held until the test releases it. For AppInfo the order is
 * refresh(), then settle() or the landed signal, then lookup(), since a lookup does not wait for a
 * read.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>
#include <atomic>
#include <fstream>
#include <future>
#include <thread>
#include <tuple>

#include "../../platform/TestSupport.h"
#include "app/catalogue/AppCatalog.h"
#include "app/catalogue/AppInfo.h"
#include "HeldCatalogue.h"
#include "core/BuildSettings.h"
#include "platform/linux/ApplicationFolderWatch.h"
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
    // The order is the precedence: when two folders hold an entry with the same id, the earlier
    // folder wins. That is how the user's copy of org.example.Shared replaces the system's.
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

// Keeps the order of the list, so comparing names also checks the sorting.
std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps)
        out.push_back(app.name);
    return out;
}

class AppCatalogTest : public ::testing::Test {
protected:
    // The pointer leads into the list passed in, so that list must be kept in a variable for as
    // long as the result is used. Null means the id is not listed.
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
    // Built from the three members above it. Members are initialised in the order they are
    // declared, so this one has to stay last.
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
    // The path shows which file was taken, which the name alone would not prove.
    EXPECT_EQ(shared->path, (kFixture / "home/applications/org.example.Shared.desktop").string());
    EXPECT_TRUE(find(apps, "kde4-okular"));
    const auto* slack = find(apps, "com.slack.Slack");  // from the Flatpak export
    ASSERT_TRUE(slack);
    EXPECT_EQ(slack->icon, "com.slack.Slack");
}

TEST_F(AppCatalogTest, NamesFollowTheLocale) {
    auto german = fixture("de_DE.UTF-8");
    // Guards the dereference on the next line, as an unknown id gives an empty optional.
    ASSERT_TRUE(german.application("org.example.Editor"));
    EXPECT_EQ(german.application("org.example.Editor")->name, "Bearbeiter");
    // Asking in German leaves this name as it is, so a locale does not keep an entry from having a
    // name.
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

// Running matters just for regular applications: it marks a listed one and brings in one the menus
// hide. It does not override the exclusion of the file manager, and it invents no application for
// an id without an entry.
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
    // The seven entries the menus offer, plus Helper, which is added because it is running with a
    // window.
    EXPECT_EQ(apps.size(), 8U);
}

TEST_F(AppCatalogTest, AppsOfAWebsite) {
    struct Case {
        const char* host;
        std::vector<std::string> names;
    };
    // Matching goes from an application's host up to its parents. Mail starts at mail.example.com,
    // so asking for example.com finds it, while asking for inbox.mail.example.com does not.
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
    // Slack gets hosts from two places: app.slack.com from its own --app= argument, and slack.com
    // from the companion table.
    entries.setApplications({{"slack", "Slack", "/a/slack.desktop", "", {"slack", "--app=https://app.slack.com/client"}},
                             {"org.example.Plain", "Plain", "/a/plain.desktop", "", {"plain"}}});
    MemoryWorkspace workspace;
    ManualClock clock;
    const auto apps = AppCatalog(entries, workspace, clock).installed();
    ASSERT_EQ(apps.size(), 2U);
    // The list is sorted by name, so Plain is at index 0 although it was set second.
    EXPECT_EQ(apps[0].companionHosts(), std::vector<std::string>{});
    EXPECT_EQ(apps[1].companionHosts(), (std::vector<std::string>{"app.slack.com", "slack.com"}));
}

// Looks at the set of excluded ids directly, without a catalogue. A browser must stay out of it,
// or users could not choose it as a target.
TEST(AppCatalog, ExcludesThisApplicationAndTheDesktopsEssentials) {
    for (const std::string& id : {std::string(BuildSettings::bundleIdentifier()), std::string("kestrova-widget"),
                                  std::string("org.gnome.Settings"),
                                 std::string("org.kde.konsole"), std::string("gcr-prompter")})
        EXPECT_TRUE(AppCatalog::excluded().contains(id)) << id;
    EXPECT_FALSE(AppCatalog::excluded().contains("org.mozilla.firefox"));
}

TEST(AppInfo, OneReadOffTheAskingThreadAnswersEveryIdentifier) {
    MemoryAppCatalogue entries;
    // The second list holds entries the menus do not offer. Bare is in it and has no icon, so it
    // covers both an unlisted application and an empty icon turning into nullopt.
    entries.setApplications({{"org.example.Tool", "Tool", "/a/tool.desktop", "tool-icon", {}}},
                            {{"org.example.Bare", "Bare", "/a/bare.desktop", "", {}}});
    AppInfo info(entries);
    // A lookup before the read has landed answers with nothing instead of reading on the asking
    // thread.
    EXPECT_EQ(info.lookup("org.example.Tool"), std::nullopt) << "known before any read landed";
    info.settle();
    EXPECT_EQ(info.lookup("org.example.Tool"), (AppInfo::Entry{"Tool", "tool-icon"}));
    EXPECT_EQ(info.lookup("org.example.Bare"), (AppInfo::Entry{"Bare", std::nullopt}));
    EXPECT_EQ(info.lookup("org.example.Later"), std::nullopt);
    // One read served all the lookups, including the one for an unknown id, and the catalogue was
    // never asked about a single application.
    EXPECT_EQ(entries.reads(), 1);
    EXPECT_EQ(entries.lookups(), 0);
    EXPECT_FALSE(entries.readingThreads().contains(std::this_thread::get_id()));

    // Installed, and the uninstalled one forgotten, only once the catalogue is read again.
    entries.setApplications({{"org.example.Later", "Later", "/a/later.desktop", "", {}}});
    // AppInfo keeps answering from its last read, so a change in the catalogue is not seen until
    // refresh() is called.
    EXPECT_EQ(info.lookup("org.example.Later"), std::nullopt);
    info.refresh();
    info.settle();
    EXPECT_EQ(info.lookup("org.example.Later"), (AppInfo::Entry{"Later", std::nullopt}));
    EXPECT_EQ(info.lookup("org.example.Tool"), std::nullopt);
    EXPECT_EQ(entries.reads(), 2);
    EXPECT_FALSE(entries.readingThreads().contains(std::this_thread::get_id()));
}

// A read that never ends (an entry on a mount that never answers) holds no asker: until
// it lands nothing is known, and landed() says when to ask again.
TEST(AppInfo, AReadThatNeverEndsHoldsNoAsker) {
    testing::HeldCatalogue entries;
    entries.inner.setApplications({{"org.example.Tool", "Tool", "/a/tool.desktop", "", {}}});
    AppInfo info(entries);
    // Attached before the read starts, so that the signal can't be missed.
    QSignalSpy landed(&info, &AppInfo::landed);
    info.refresh();
    // Waits until the read is really under way. Without this the questions below might be asked
    // before there is a read to hold them up.
    entries.reading.get_future().wait();
    // Asked from another thread, so that a lookup that blocks shows up as a timeout below and does
    // not hang the whole test.
    auto asked = std::async(std::launch::async, [&] {
        return std::tuple(info.lookup("org.example.Tool"), info.known() == nullptr, info.ready());
    });
    const bool answered = asked.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Released before the ASSERT. If the asker were stuck, leaving the test early would otherwise
    // wait for it in the future's destructor, with the read still held.
    entries.released.set_value();
    ASSERT_TRUE(answered) << "an asker waited for the catalogue's read";
    // While the read is held there is no entry, known() is null and ready() is false.
    EXPECT_EQ(asked.get(), std::tuple(std::optional<AppInfo::Entry>(), true, false));
    // Runs the event loop while waiting, for up to 60,000 milliseconds, until the signal arrives.
    ASSERT_TRUE(landed.wait(60'000));
    EXPECT_TRUE(info.ready());
    EXPECT_EQ(info.lookup("org.example.Tool"), (AppInfo::Entry{"Tool", std::nullopt}));
}

// Quitting while the catalogue's read is held (an entry on a mount that never answers)
// waits for no read: the read keeps what it uses and ends on its own, telling no one.
TEST(AppInfo, AReadThatNeverEndsHoldsNoQuitting) {
    auto entries = std::make_shared<testing::HeldCatalogue>();
    entries->inner.setApplications({{"org.example.Tool", "Tool", "/a/tool.desktop", "", {}}});
    // Watches the catalogue's lifetime without prolonging it, to show later that the read lets go
    // of it.
    const std::weak_ptr<testing::HeldCatalogue> used = entries;
    // Takes shared ownership here, unlike the tests that pass a reference. The read may outlive
    // the AppInfo and still needs its catalogue.
    auto info = std::make_unique<AppInfo>(entries);
    QSignalSpy landed(info.get(), &AppInfo::landed);
    info->refresh();
    entries->reading.get_future().wait();
    // Destroyed on another thread, so that a destructor waiting for the read is seen as a timeout.
    auto gone = std::async(std::launch::async, [&] { info.reset(); });
    const bool went = gone.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    entries->released.set_value();
    ASSERT_TRUE(went) << "the AppInfo waited for a read that never ends";
    // Drops the test's own share. From here on, a catalogue that stays alive is being held by the
    // read.
    entries.reset();
    EXPECT_TRUE(test::eventually([&] { return used.expired(); })) << "the read kept the catalogue after it ended";
    // Delivers whatever is still queued for this thread, so that a count of zero means no signal
    // was sent and not merely that none was delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(landed.count(), 0);
}

// A change while a read runs may have come after that read passed its folder.
TEST(AppInfo, AChangeDuringAReadIsReadAgainAfterIt) {
    testing::HeldCatalogue entries;
    AppInfo info(entries);
    // The first read is held before the entry is added. The second refresh() therefore falls in
    // the middle of it and must be remembered, not dropped as already being served.
    info.refresh();
    entries.reading.get_future().wait();
    entries.inner.setApplications({{"org.example.Later", "Later", "/a/later.desktop", "", {}}});
    info.refresh();
    entries.released.set_value();
    info.settle();
    EXPECT_EQ(info.lookup("org.example.Later"), (AppInfo::Entry{"Later", std::nullopt}));
    // One read for the first refresh() and one more for the refresh() that came while it ran.
    EXPECT_EQ(entries.inner.reads(), 2);
}

// As the program does: the watch on the folders says when, the read runs on the pool.
TEST(AppInfo, NamesAnApplicationInstalledAfterStartOnceItsEntryAppears) {
    test::TemporaryFolder home;
    const fs::path own = home.path() / "share/applications";  // made by the first install
    // The first folder does not exist yet when the watch is set up, so the watch has to notice its
    // creation as well as files appearing in folders that are there.
    const std::vector<fs::path> folders{own, kFixture / "system/applications"};
    XdgAppCatalogue catalogue(folders, "en_US");
    ApplicationFolderWatch watch(folders);
    ASSERT_GE(watch.descriptor(), 0);
    AppInfo info(catalogue);
    info.refresh();
    // Repeats until the entry is known, because one install can wake the watch several times.
    // Creating the folder, for instance, may be reported before the file is in it, and a read at
    // that point finds nothing.
    const auto named = [&](const std::string& id) {
        while (!info.lookup(id)) {
            pollfd ready{watch.descriptor(), POLLIN, 0};
            // A result of 1 means the descriptor is readable. A result of 0 means a minute went by
            // without a change, which fails the test where it would otherwise wait for ever.
            ASSERT_EQ(::poll(&ready, 1, 60'000), 1) << "no change seen for " << id;
            // Waking up does not by itself mean a new read is due; changed() decides that.
            if (watch.changed())
                info.refresh();
            info.settle();
        }
    };
    EXPECT_EQ(info.lookup("org.example.Later"), std::nullopt);

    fs::create_directories(own);
    std::ofstream(own / "org.example.Later.desktop")
        << "[Desktop Entry]\nType=Application\nName=Later\nExec=later\n";
    named("org.example.Later");
    EXPECT_EQ(info.lookup("org.example.Later"), (AppInfo::Entry{"Later", std::nullopt}));

    // Written aside and moved in, as package tools do, into the folder watched by now.
    std::ofstream(home.path() / "partial")
        << "[Desktop Entry]\nType=Application\nName=Last\nExec=last\n";
    // The temporary file lies in the same temporary folder but outside the watched one. Renaming
    // makes the entry appear complete under its final name, so the watch must react to a move as
    // well as to a write.
    fs::rename(home.path() / "partial", own / "org.example.Last.desktop");
    named("org.example.Last");
    EXPECT_EQ(info.lookup("org.example.Last")->name, "Last");
}

// A lookup by id is wider than the listing: an entry hidden from the menus is still found. Deleted
// entries, links and unknown ids are not.
TEST(XdgAppCatalogue, LooksUpEntriesMenusDoNotOffer) {
    auto entries = fixture();
    ASSERT_TRUE(entries.application("org.example.Helper"));  // NoDisplay, still an application
    EXPECT_EQ(entries.application("org.example.Helper")->exec, std::vector<std::string>{"helper"});
    EXPECT_FALSE(entries.application("org.example.Removed"));  // deleted by the user
    EXPECT_FALSE(entries.application("org.example.Link"));
    EXPECT_FALSE(entries.application("org.example.Absent"));
}

// What AppInfo reads at once answers as the listing and each lookup would.
TEST(XdgAppCatalogue, KnowsInOneReadWhatTheListingAndEachLookupAnswer) {
    auto entries = fixture();
    const KnownApplications known = entries.known();
    EXPECT_EQ(known.listed, entries.applications());
    // Searches the listed entries and then the unlisted ones. An id in neither gives nullopt, the
    // same answer application() gives for an id it does not know.
    const auto inKnown = [&known](const std::string& id) -> std::optional<CatalogueEntry> {
        for (const auto* list : {&known.listed, &known.unlisted}) {
            for (const auto& entry : *list) {
                if (entry.id == id)
                    return entry;
            }
        }
        return std::nullopt;
    };
    // The ids cover listed, hidden, deleted and absent entries. Since optionals are compared, both
    // sides must also agree on having no entry.
    for (const std::string id :
         {"com.slack.Slack", "org.example.Removed", "org.example.Editor", "org.example.Shared",
          "org.example.Present", "org.example.Link", "org.example.WebApp", "org.example.Missing",
          "org.example.Helper", "org.gnome.Nautilus", "kde4-okular", "chromium-mail",
          "org.example.Absent"})
        EXPECT_EQ(inKnown(id), entries.application(id)) << id;
    // Helper is hidden from the menus, so finding it shows that the unlisted part was filled. The
    // comparisons above would hold as well if both sides had nothing.
    EXPECT_TRUE(inKnown("org.example.Helper"));
}

TEST(XdgAppCatalogue, TryExecIsSearchedOnThePath) {
    // An empty value counts as found, so an entry that names no TryExec program is not left out.
    EXPECT_TRUE(XdgAppCatalogue::tryExecFound(""));
    EXPECT_TRUE(XdgAppCatalogue::tryExecFound("sh"));
    EXPECT_TRUE(XdgAppCatalogue::tryExecFound("/bin/sh"));
    EXPECT_FALSE(XdgAppCatalogue::tryExecFound("kestrova-no-such-program"));
    EXPECT_FALSE(XdgAppCatalogue::tryExecFound((kFixture / "home/applications/org.example.Editor.desktop")
                                                   .string()));  // not executable
    // A PATH that names none of the system's folders hides none of its programs.
    test::ScopedEnvironment environment;
    // This folder holds no programs, so sh can be found just by looking beyond PATH.
    environment.set("PATH", "/nowhere");
    EXPECT_TRUE(XdgAppCatalogue::tryExecFound("sh"));
}

// A session started without Flatpak's or Snap's profile scripts still finds their
// applications, after everything it names.
TEST(XdgAppCatalogue, SystemFoldersTakeInFlatpakAndSnapExports) {
    test::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", "/home/u/.local/share");
    environment.set("XDG_DATA_DIRS", "/usr/share:/var/lib/flatpak/exports/share");
    // Named folders come first, in the order given, and the usual ones are added after them.
    // Flatpak's system export is among those named, so it keeps its place and is not listed twice.
    // The user's Flatpak folder is derived from XDG_DATA_HOME.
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

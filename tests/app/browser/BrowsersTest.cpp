#include <gtest/gtest.h>

#include "BrowserFixture.h"

namespace kestrova::app {
namespace {
namespace browserstest {

using testing::app;
using testing::BrowserFixture;
using Status = BrowserAccess::Status;
using TabProtocol::Family;

const std::string refusal =
    " stopped answering through Kestrova's add-on; not enforced until the add-on runs in it again";

TEST(Browsers, KnownBrowsersByDesktopEntryIdOnly) {
    struct Case {
        const char* id;
        std::optional<BrowserKind> kind;
    };
    const Case cases[] = {
        {"chromium", BrowserKind::chromium},        {"google-chrome", BrowserKind::chromium},
        {"google-chrome-beta", BrowserKind::chromium}, {"brave-browser-nightly", BrowserKind::chromium},
        {"microsoft-edge-dev", BrowserKind::chromium}, {"vivaldi-stable", BrowserKind::chromium},
        {"opera", BrowserKind::chromium},           {"com.google.Chrome", BrowserKind::chromium},
        {"firefox", BrowserKind::firefox},          {"firefox-esr", BrowserKind::firefox},
        {"org.mozilla.firefox", BrowserKind::firefox}, {"librewolf", BrowserKind::firefox},
        {"floorp", BrowserKind::firefox},           {"waterfox", BrowserKind::firefox},
        {"app.zen_browser.zen", BrowserKind::firefox},
        {"Chromium", std::nullopt},                 {"FIREFOX", std::nullopt},
        {"org.gnome.Epiphany", std::nullopt},       {"code", std::nullopt},
        {"", std::nullopt},
    };
    BrowserFixture f;
    for (const Case& c : cases) {
        EXPECT_EQ(f.browsers.kind(c.id), c.kind) << c.id;
    }
}

TEST(Browsers, AConnectionIsAskedForItsStateAndBelongsToTheBrowserAboveItsHost) {
    BrowserFixture f;
    f.workspace.setRunning({app("chromium", 100), app("org.kestrova.Kestrova", 300)});
    // The host's parent is a wrapper; the browser is one further up.
    const BrowserConnection connection = f.link.connect({555, 100});
    const auto sent = f.link.takeSent();
    f.browsers.pump();
    ASSERT_EQ(f.link.takeSent(), (std::vector<std::pair<BrowserConnection, std::string>>{
                                     {connection, R"({"sync":{}})"}}));
    EXPECT_TRUE(sent.empty());
    f.link.deliver(connection, TabProtocol::payload(TabProtocol::FromBrowser{
                                   TabProtocol::Hello{Family::chromium, "chrome-extension://abc/shield.html"}}));
    f.push(connection, {{7, "https://a.example/"}, {9, "chrome://newtab/"}});
    const auto tabs = f.browsers.tabs("chromium", BrowserKind::chromium);
    EXPECT_EQ(tabs, (std::vector<BrowserTab>{{1, 7, "https://a.example/", connection},
                                             {2, 9, "chrome://newtab/", connection}}));
    EXPECT_EQ(f.browsers.shieldPage(tabs.at(0)), "chrome-extension://abc/shield.html");

    // A host started by something that is not a known browser of its family is never used.
    BrowserFixture g;
    g.workspace.setRunning({app("org.kestrova.Kestrova", 300), app("firefox", 200)});
    const BrowserConnection stray = g.connect(300);
    g.push(stray, {{1, "https://a.example/"}});
    const BrowserConnection wrongFamily = g.connect(200, Family::chromium);
    g.push(wrongFamily, {{1, "https://a.example/"}});
    EXPECT_TRUE(g.browsers.tabs("firefox", BrowserKind::firefox).empty());
    EXPECT_TRUE(g.browsers.shieldPage({1, 1, "https://a.example/", stray}).empty());
    EXPECT_TRUE(g.browsers.shieldPage({1, 1, "https://a.example/", wrongFamily}).empty());
}

TEST(Browsers, EveryProfileIsReadAndTheFrontTabIsTheFocusedWindowOfTheProfileFocusedLast) {
    BrowserFixture f;
    f.workspace.setRunning({app("chromium", 100)});
    // Two profiles of one browser: each runs its add-on through a host of its own.
    const BrowserConnection first = f.connect(100);
    const BrowserConnection second = f.connect(100);
    auto front = [&] {
        f.clock.advance(2);
        return f.browsers.frontAddress("chromium", BrowserKind::chromium);
    };
    // Tab ids are each profile's own and may be the same.
    f.push(first, {{7, "https://a.example/", true}, {8, "https://b.example/"}});
    f.push(second, {{7, "https://c.example/"}});
    EXPECT_EQ(front(), "https://a.example/");
    EXPECT_EQ(f.browsers.tabs("chromium", BrowserKind::chromium),
              (std::vector<BrowserTab>{{1, 7, "https://a.example/", first, true},
                                       {2, 8, "https://b.example/", first},
                                       {3, 7, "https://c.example/", second}}));

    // The second profile takes the focus; the first one has not said it lost it yet.
    f.push(second, {{9, "https://d.example/", true}, {7, "https://c.example/"}});
    EXPECT_EQ(front(), "https://d.example/");
    EXPECT_EQ(f.browsers.tabs("chromium", BrowserKind::chromium),
              (std::vector<BrowserTab>{{1, 9, "https://d.example/", second, true},
                                       {2, 7, "https://a.example/", first},
                                       {3, 8, "https://b.example/", first},
                                       {4, 7, "https://c.example/", second}}));
    // The first one saying again what it said changes nothing.
    f.push(first, {{7, "https://a.example/", true}, {8, "https://b.example/"}});
    EXPECT_EQ(front(), "https://d.example/");
    // It takes the focus back on another window.
    f.push(first, {{8, "https://b.example/", true}, {7, "https://a.example/"}});
    EXPECT_EQ(front(), "https://b.example/");

    // The focus left the browser (or went to a window the add-on does not read): no front tab.
    f.push(first, {{8, "https://b.example/"}, {7, "https://a.example/"}});
    f.push(second, {{9, "https://d.example/"}, {7, "https://c.example/"}});
    EXPECT_EQ(front(), std::nullopt);
    EXPECT_EQ(f.browsers.tabs("chromium", BrowserKind::chromium).size(), 4u);

    // A profile that closes takes its windows with it; the other is still read.
    f.push(second, {{9, "https://d.example/", true}});
    f.link.close(second);
    EXPECT_EQ(front(), std::nullopt);
    EXPECT_EQ(f.browsers.tabs("chromium", BrowserKind::chromium),
              (std::vector<BrowserTab>{{1, 8, "https://b.example/", first}, {2, 7, "https://a.example/", first}}));
}

TEST(Browsers, ReadsComeFromTheCacheForTwoSecondsAndAfreshAfterARedirect) {
    BrowserFixture f;
    f.workspace.setRunning({app("chromium", 100)});
    const BrowserConnection connection = f.connect(100);
    f.push(connection, {{7, "https://a.example/"}});
    const std::vector<BrowserTab> first{{1, 7, "https://a.example/", connection}};
    EXPECT_EQ(f.browsers.tabs("chromium", BrowserKind::chromium), first);

    f.push(connection, {{7, "https://b.example/"}});
    f.clock.advance(1.9);
    EXPECT_EQ(f.browsers.tabs("chromium", BrowserKind::chromium), first);
    f.clock.advance(0.1);
    const std::vector<BrowserTab> second{{1, 7, "https://b.example/", connection}};
    EXPECT_EQ(f.browsers.tabs("chromium", BrowserKind::chromium), second);

    f.push(connection, {{7, "https://c.example/"}});
    f.clock.advance(0.5);
    EXPECT_EQ(f.browsers.tabs("chromium", BrowserKind::chromium), second);
    EXPECT_TRUE(f.browsers.redirect("chromium", BrowserKind::chromium, second[0], "b.example", "about:blank"));
    EXPECT_EQ(f.browsers.tabs("chromium", BrowserKind::chromium),
              (std::vector<BrowserTab>{{1, 7, "https://c.example/", connection}}));
    // An empty push is a read like any other.
    f.push(connection, {});
    f.clock.advance(2);
    EXPECT_TRUE(f.browsers.tabs("chromium", BrowserKind::chromium).empty());
    EXPECT_EQ(f.browsers.frontAddress("chromium", BrowserKind::chromium), std::nullopt);
}

TEST(Browsers, AnAddOnThatLeavesIsARefusalLoggedOnceAndRemembered) {
    BrowserFixture f;
    f.installedNames["chromium"] = "Chromium Web Browser";
    f.workspace.setRunning({app("chromium", 100), app("firefox", 200)});
    const BrowserConnection connection = f.connect(100);
    f.push(connection, {{7, "https://a.example/"}});
    EXPECT_EQ(f.browsers.tabs("chromium", BrowserKind::chromium).size(), 1u);

    // Never connected: nothing to say.
    EXPECT_TRUE(f.browsers.tabs("firefox", BrowserKind::firefox).empty());
    EXPECT_TRUE(f.logged().empty());

    f.link.close(connection);
    EXPECT_TRUE(f.browsers.tabs("chromium", BrowserKind::chromium).empty());
    EXPECT_EQ(f.logged(), std::vector<std::string>{"Chromium Web Browser" + refusal});
    // Within the minute it is not looked at; after it, it is, and a refusal that goes on is
    // not logged again.
    f.clock.advance(59);
    EXPECT_TRUE(f.browsers.tabs("chromium", BrowserKind::chromium).empty());
    f.clock.advance(1);
    EXPECT_TRUE(f.browsers.tabs("chromium", BrowserKind::chromium).empty());
    EXPECT_TRUE(f.logged().empty());

    // Checking add-ons forgets the refusal: the next read looks, and logs a new refusal.
    f.browsers.requestAccess();
    EXPECT_EQ(f.guidanceShown, 1);
    EXPECT_TRUE(f.browsers.tabs("chromium", BrowserKind::chromium).empty());
    EXPECT_EQ(f.logged(), std::vector<std::string>{"Chromium Web Browser" + refusal});

    // An add-on that connects again is read at once.
    const BrowserConnection back = f.connect(100);
    f.push(back, {{9, "https://c.example/"}});
    EXPECT_EQ(f.browsers.tabs("chromium", BrowserKind::chromium),
              (std::vector<BrowserTab>{{1, 9, "https://c.example/", back}}));
    // Leaving again is a new refusal.
    f.link.close(back);
    f.clock.advance(2);
    EXPECT_TRUE(f.browsers.tabs("chromium", BrowserKind::chromium).empty());
    EXPECT_EQ(f.logged(), std::vector<std::string>{"Chromium Web Browser" + refusal});
}

TEST(Browsers, OneSnapshotPerRunningKnownBrowser) {
    BrowserFixture f;
    // Built field by field: GCC 12 at -O3 misreads a reset of a copied optional.
    RunningApplication nameless;
    nameless.processIdentifier = 50;
    nameless.regular = true;
    f.workspace.setRunning({nameless, app("code", 60), app("firefox-esr", 200), app("chromium", 100),
                            app("chromium", 101), app("vivaldi-stable", 400)});
    const BrowserConnection chromium = f.connect(101);
    f.push(chromium, {{7, "https://a.example/"}});
    const BrowserConnection firefox = f.connect(200, Family::firefox);
    f.push(firefox, {{3, "https://b.example/"}, {4, "https://c.example/"}});
    EXPECT_EQ(f.browsers.snapshots(),
              (std::vector<BrowserSnapshot>{
                  {"firefox-esr", BrowserKind::firefox,
                   {{1, 3, "https://b.example/", firefox}, {2, 4, "https://c.example/", firefox}}},
                  {"chromium", BrowserKind::chromium, {{1, 7, "https://a.example/", chromium}}},
                  {"vivaldi-stable", BrowserKind::chromium, {}},
              }));
}

TEST(Browsers, AccessSaysWhichAddOnsAnswer) {
    BrowserFixture f;
    // A browser's many processes make one row.
    f.workspace.setRunning({app("firefox", 200, "firefox"), app("chromium", 100, "Chromium"),
                            app("chromium", 101, "Chromium"), app("chromium", 102, "Chromium"),
                            app("vivaldi-stable", 400, "Vivaldi"),
                            app("org.mozilla.firefox", 500, "Firefox"), app("brave-browser", 600),
                            app("code", 700, "Code")});
    const BrowserConnection vivaldi = f.connect(400);
    f.browsers.snapshots();
    f.connect(100);
    // A sandboxed browser cannot start the host: whatever answers in its name, never allowed.
    f.connect(500, Family::firefox);
    f.link.close(vivaldi);
    EXPECT_EQ(f.browsers.access(), (std::vector<BrowserAccess>{
                                       {"chromium", "Chromium", Status::allowed},
                                       {"org.mozilla.firefox", "Firefox", Status::notAsked},
                                       {"vivaldi-stable", "Vivaldi", Status::denied},
                                       {"brave-browser", "brave-browser", Status::notAsked},
                                       {"firefox", "firefox", Status::notAsked},
                                   }));
}

TEST(Browsers, RedirectsAreAnsweredOrGivenUpWithinTwoSeconds) {
    BrowserFixture f;
    f.workspace.setRunning({app("chromium", 100)});
    BrowserTab tab{1, 7, "https://a.example/", 1};
    // Nothing connected: nothing sent.
    EXPECT_FALSE(f.browsers.redirect("chromium", BrowserKind::chromium, tab, "a.example", "about:blank"));
    const BrowserConnection connection = f.connect(100);
    tab.connection = connection;
    f.browsers.pump();
    f.link.takeSent();

    EXPECT_TRUE(f.browsers.redirect("chromium", BrowserKind::chromium, tab, "a.example", "x:1"));
    EXPECT_EQ(f.redirects(), (std::vector<TabProtocol::Redirect>{{1, 7, "a.example", "x:1"}}));
    // One redirect of a tab at a time; another tab is free.
    EXPECT_FALSE(f.browsers.redirect("chromium", BrowserKind::chromium, tab, "a.example", "x:1"));
    EXPECT_TRUE(f.browsers.redirect("chromium", BrowserKind::chromium, {2, 8, "", connection}, "b.example", "x:2"));
    EXPECT_EQ(f.redirects().size(), 1u);

    f.answer(connection, 1, true);
    f.browsers.pump();
    struct Answer {
        bool ok;
        const char* error;
        std::vector<std::string> logged;
    };
    for (const Answer& a : {Answer{true, "", {}}, Answer{false, "moved", {}}, Answer{false, "gone", {}},
                            Answer{false, "No tab with id: 7.", {"browser redirect failed (No tab with id: 7.) for chromium"}}}) {
        ASSERT_TRUE(f.browsers.redirect("chromium", BrowserKind::chromium, tab, "a.example", "x:1")) << a.error;
        const auto sent = f.redirects();
        ASSERT_EQ(sent.size(), 1u);
        f.answer(connection, sent[0].id, a.ok, a.error);
        f.browsers.pump();
        EXPECT_EQ(f.logged(), a.logged) << a.error;
    }

    // No answer: given up after 2 s, logged, and the tab may be sent again.
    ASSERT_TRUE(f.browsers.redirect("chromium", BrowserKind::chromium, tab, "a.example", "x:1"));
    f.clock.advance(1.9);
    f.browsers.pump();
    EXPECT_FALSE(f.browsers.redirect("chromium", BrowserKind::chromium, tab, "a.example", "x:1"));
    f.clock.advance(0.2);
    f.browsers.pump();
    EXPECT_TRUE(f.browsers.redirect("chromium", BrowserKind::chromium, tab, "a.example", "x:1"));
    EXPECT_EQ(f.logged(), (std::vector<std::string>{"browser redirect failed (no answer in 2 s) for chromium",
                                                    "browser redirect failed (no answer in 2 s) for chromium"}));
}

}  // namespace browserstest
}  // namespace
}  // namespace kestrova::app

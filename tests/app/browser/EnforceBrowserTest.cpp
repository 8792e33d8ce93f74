/*
 * Checks how a decision about blocked sites becomes redirects of browser tabs to the shield page.
 * Two helpers supply a hand-written configuration and decision, so no policy is evaluated here.
 * TabShields::shield is first tested as a table and then reused to work out the addresses the
 * enforcement tests expect. Those tests connect pretended browsers, push their tab lists, run
 * enforceBrowser and read back what was sent and logged. Reading empties both records, so a check
 * sees just what came since the last one. A pass depends on the tabs last pushed and on which
 * redirects were answered, so the order of these calls matters.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "../../core/policy/PolicyFixtures.h"
#include "BrowserFixture.h"
#include "app/browser/ShieldPage.h"
#include "app/browser/TabShield.h"
#include "core/policy/ShieldText.h"

namespace kestrova::app {
namespace {
namespace enforcebrowsertest {

namespace fixtures = kestrova::testing;
using testing::BrowserFixture;
using S = TargetStatus;

const Calendar calendar("America/New_York");
// Three in the afternoon lies before the 18:00 to 20:00 window of news.example and after the 9:00
// to 10:00 window of mail.example, which fits the hand-written statuses below.
const Date now = fixtures::at(calendar, 2027, 1, 12, 15, 0);

// The targets stand in the order of their ids, so id n is at index n - 1. Tests reach into the
// list by position (targets[0], targets[1], targets[5]), so a new target belongs at the end.
Config siteConfig() {
    Config config;
    config.targets = {
        fixtures::site(1, "video.example", fixtures::rule({}, 60)),
        fixtures::site(2, "news.example", fixtures::rule({fixtures::window(18 * 60, 20 * 60)})),
        fixtures::site(3, "feed.example"),
        fixtures::site(4, "open.example", fixtures::rule({})),
        fixtures::site(5, "unset.example"),
        fixtures::site(6, "mail.example", fixtures::rule({fixtures::window(9 * 60, 10 * 60)})),
        fixtures::app(7),
    };
    // With a nickname the shield names the target by it. The other sites have none and are named
    // by their host, so the table below covers both.
    config.targets[0].nickname = "Video site";
    return config;
}

// The statuses are keyed by the ids of siteConfig() and must be kept in step with it. Targets 6
// and 7 are left without a status on purpose: the mail.example cases rely on that.
Decision siteDecision() {
    Decision decision;
    decision.statuses = {
        {fixtures::uuid(1), S::exhausted(NextOpen{0, 1})},
        {fixtures::uuid(2), S::closed(NextOpen{18 * 60, 1})},
        {fixtures::uuid(3), S::blockedAllDay()},
        {fixtures::uuid(4), S::open(1440)},
        {fixtures::uuid(5), S::unconfigured()},
    };
    // Being open or unconfigured blocks nothing, so targets 4 and 5 have a status but no host
    // here.
    decision.blockedHosts = {"video.example", "news.example", "feed.example"};
    return decision;
}

// The expected title and subtitle are made by ShieldText from the name, status and rule in the
// table. The test therefore pins which of these the shield picks for an address, not the wording
// itself.
TEST(TabShields, WhichTabsAreShieldedAndWhatTheShieldSays) {
    const Config config = siteConfig();
    const Decision decision = siteDecision();
    // Differs from the plain decision by one host, so the same mail.example address can be tried
    // both ways. Being blocked without a status still gives a shield, with the "blocked" picture.
    Decision mailBlocked = decision;
    mailBlocked.blockedHosts.insert("mail.example");
    // Has neither statuses nor blocked hosts, so a shield under this decision can come just from
    // shieldsEverything, and allowed.example escapes it through allowedHosts.
    Decision anchor;
    anchor.shieldsEverything = true;
    anchor.allowedHosts = {"allowed.example"};

    // The decision is held by reference, so the decisions above must outlive the table. A host of
    // nullopt means no shield is expected, and the fields after it are then not looked at.
    struct Case {
        const char* address;
        const Decision& decision;
        std::optional<std::string> host;
        std::string name;
        std::optional<S> status;
        std::optional<Rule> rule;
        std::string key;
    };
    const auto& targets = config.targets;
    const Case cases[] = {
        {"https://www.video.example/watch?v=1", decision, "www.video.example", "Video site", S::exhausted(NextOpen{0, 1}), targets[0].rule, "spent"},
        {"https://M.Video.Example./x", decision, "m.video.example", "Video site", S::exhausted(NextOpen{0, 1}), targets[0].rule, "spent"},
        {"HTTPS://NEWS.EXAMPLE/", decision, "news.example", "news.example", S::closed(NextOpen{18 * 60, 1}), targets[1].rule, "done"},
        {"http://feed.example:8080/", decision, "feed.example", "feed.example", S::blockedAllDay(), std::nullopt, "blocked"},
        {"https://open.example/", decision, std::nullopt, "", std::nullopt, std::nullopt, ""},
        {"https://unset.example/", decision, std::nullopt, "", std::nullopt, std::nullopt, ""},
        // A target the decision holds no status for: blocked only through its hosts.
        {"https://mail.example/", decision, std::nullopt, "", std::nullopt, std::nullopt, ""},
        {"https://mail.example/", mailBlocked, "mail.example", "mail.example", std::nullopt, targets[5].rule, "blocked"},
        {"https://other.example/", decision, std::nullopt, "", std::nullopt, std::nullopt, ""},
        // The shield page and the browser's own pages never count, whatever the query says.
        {"chrome-extension://abcdef/shield.html?t=video.example", decision, std::nullopt, "", std::nullopt, std::nullopt, ""},
        {"https://evil.example/?u=https://video.example/", decision, std::nullopt, "", std::nullopt, std::nullopt, ""},
        // The Anchor holding everything but a list.
        {"https://other.example/", anchor, "other.example", "other.example", S::anchored(), std::nullopt, "soon"},
        {"https://allowed.example/", anchor, std::nullopt, "", std::nullopt, std::nullopt, ""},
        {"chrome://settings/", anchor, std::nullopt, "", std::nullopt, std::nullopt, ""},
        {"moz-extension://1-2/shield.html", anchor, std::nullopt, "", std::nullopt, std::nullopt, ""},
    };
    // Kept apart from now so that the two times are told apart: the expected texts are made from
    // wallNow, the later one.
    const Date wallNow = now.adding(3);
    for (const Case& c : cases) {
        auto shield = TabShields::shield(c.address, c.decision, config, RuntimeState{}, now, wallNow, calendar);
        // Has to be an ASSERT: if a shield came back where none is expected, the code below would
        // read an empty c.host.
        ASSERT_EQ(shield.has_value(), c.host.has_value()) << c.address;
        if (!shield) {
            continue;
        }
        const auto text = ShieldText::text(c.name, c.status, c.rule, wallNow, calendar);
        EXPECT_EQ(shield->host, *c.host) << c.address;
        EXPECT_EQ(shield->title, text.title) << c.address;
        EXPECT_EQ(shield->subtitle, text.subtitle) << c.address;
        EXPECT_EQ(ShieldPage::key(shield->glass), c.key) << c.address;
    }
}

// Starts with a configuration of apps alone, for which browsers do not matter, and then adds one
// reason at a time: the decision shielding everything, a host attached to an app target, and site
// targets.
TEST(TabShields, BrowsersMatterOnlyWithSitesOrTheAnchorHoldingEverything) {
    Config apps;
    apps.targets = {fixtures::app(1), fixtures::app(2)};
    Decision decision;
    EXPECT_FALSE(TabShields::matter(decision, apps));
    decision.shieldsEverything = true;
    EXPECT_TRUE(TabShields::matter(decision, apps));
    // The default Decision blocks nothing, so this host beside the app's own kind is enough by
    // itself to make browsers matter.
    apps.targets[1].also = std::vector{TargetKind::host("a.example")};
    EXPECT_TRUE(TabShields::matter(Decision{}, apps));
    EXPECT_TRUE(TabShields::matter(Decision{}, siteConfig()));
}

TEST(EnforceBrowser, EveryWindowOnABlockedHostGoesToTheShieldPage) {
    BrowserFixture f;
    f.clock.setNow(now);
    // Just Chromium gets a display name. The log lines below therefore show both outcomes:
    // "Chromium" from this table, and the bare identifier "firefox-esr" where there is no name.
    f.installedNames["chromium"] = "Chromium";
    f.workspace.setRunning({testing::app("chromium", 100), testing::app("firefox-esr", 200)});
    // The number is the process id given to setRunning above. It ties the connection to a running
    // application, which is how the log can name the browser.
    const BrowserConnection chromium = f.connect(100);
    f.push(chromium, {{11, "https://video.example/a"}, {12, "https://open.example/"}, {13, "https://feed.example/"}});
    const BrowserConnection firefox = f.connect(200, TabProtocol::Family::firefox);
    f.push(firefox, {{5, "https://news.example/"}});
    const Config config = siteConfig();
    const Decision decision = siteDecision();

    f.browsers.enforceBrowser(decision, config, RuntimeState{}, now);
    const auto sent = f.redirects();
    ASSERT_EQ(sent.size(), 3u);
    // Tabs follow the order of connections and, within one, the order pushed: 11 and 13 from
    // Chromium, then 5 from Firefox. Tab 12 is on an open site and is passed over.
    EXPECT_EQ((std::vector<std::int64_t>{sent[0].tab, sent[1].tab, sent[2].tab}), (std::vector<std::int64_t>{11, 13, 5}));
    EXPECT_EQ(sent[0].host, "video.example");
    // Takes now for both times because the fixture's clock was set to the same moment. With
    // another clock value the texts, and so the address, could differ.
    const auto video = *TabShields::shield("https://video.example/a", decision, config, RuntimeState{}, now, now, calendar);
    EXPECT_EQ(sent[0].url, ShieldPage::url(BrowserFixture::shieldOf(TabProtocol::Family::chromium), video.title,
                                           video.subtitle, video.glass, "video.example"));
    EXPECT_TRUE(sent[2].url.starts_with("moz-extension://1234-5678/shield.html?t="));
    EXPECT_EQ(f.logged(), (std::vector<std::string>{"blocked video.example in Chromium", "blocked feed.example in Chromium",
                                                    "blocked news.example in firefox-esr"}));

    // A tab the browser does not let go of is sent again, and logged again, in the next pass.
    for (const auto& one : sent) {
        // The answer must come from the connection that was asked, and the scheme of the address
        // tells which one that is. No new tab list is pushed, so the tabs still count as being on
        // their blocked hosts.
        f.answer(one.url.starts_with("moz") ? firefox : chromium, one.id, true);
    }
    f.clock.advance(1);
    f.browsers.enforceBrowser(decision, config, RuntimeState{}, now.adding(1));
    EXPECT_EQ(f.redirects().size(), 3u);
    EXPECT_EQ(f.logged().size(), 3u);

    // Once the shield page shows, nothing more happens.
    for (const auto& one : sent) {
        // Redirect ids keep counting across passes and connections. The first pass used 1 to 3, so
        // the second pass's redirect for the same tab has the id three higher.
        f.answer(one.url.starts_with("moz") ? firefox : chromium, one.id + 3, true);
    }
    // Reports the tabs at the very addresses they were sent to. An address with other texts would
    // be seen as an outdated shield page and sent again.
    f.push(chromium, {{11, sent[0].url}, {12, "https://open.example/"}, {13, sent[1].url}});
    f.push(firefox, {{5, sent[2].url}});
    f.clock.advance(1);
    f.browsers.enforceBrowser(decision, config, RuntimeState{}, now.adding(2));
    EXPECT_TRUE(f.redirects().empty());
    EXPECT_TRUE(f.logged().empty());
}

// A tab left on the shield page says what holds now: a tighter rule is sent to it with
// the new words (no new block is logged); the same state leaves it alone.
TEST(EnforceBrowser, AnOpenShieldPageFollowsTheRuleItSpeaksOf) {
    BrowserFixture f;
    f.clock.setNow(now);
    f.workspace.setRunning({testing::app("chromium", 100)});
    const BrowserConnection chromium = f.connect(100);
    const std::string page = BrowserFixture::shieldOf(TabProtocol::Family::chromium);
    Config config = siteConfig();
    const Decision decision = siteDecision();
    // Works out the shield address for video.example under a given configuration, with the same
    // decision and time as the passes, so that it can be compared with the redirect as a whole
    // string.
    const auto shown = [&](const Config& with) {
        const auto shield =
            *TabShields::shield("https://video.example/", decision, with, RuntimeState{}, now, now, calendar);
        return ShieldPage::url(page, shield.title, shield.subtitle, shield.glass, shield.host);
    };
    const std::string before = shown(config);
    EXPECT_EQ(ShieldPage::shownHost(page, before), "video.example");
    f.push(chromium, {{11, before}});
    f.browsers.enforceBrowser(decision, config, RuntimeState{}, now);
    // The tab already shows the address this pass would send, so there is nothing to do.
    EXPECT_TRUE(f.redirects().empty());

    // The decision keeps its status for the site. The changed limit in the rule, from 60 to 15, is
    // thus the one thing that can alter the shield's words.
    config.targets[0].rule = fixtures::rule({}, 15);
    f.browsers.enforceBrowser(decision, config, RuntimeState{}, now);
    const auto sent = f.redirects();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].tab, 11);
    EXPECT_EQ(sent[0].host, "video.example");
    EXPECT_EQ(sent[0].url, shown(config));
    // Proves that the tighter rule really changes the address. Without this, the comparison above
    // would also hold for a redirect to the old page.
    EXPECT_NE(sent[0].url, before);
    EXPECT_TRUE(f.logged().empty());
}

TEST(EnforceBrowser, ABlockedTabInEveryProfileGoesToThatProfilesShieldPage) {
    BrowserFixture f;
    f.clock.setNow(now);
    f.workspace.setRunning({testing::app("firefox", 200)});
    // Two profiles of one Firefox, each with its add-on; Firefox gives each its own address.
    auto profile = [&](const std::string& shield) {
        const BrowserConnection connection = f.link.connect({200});
        f.link.deliver(connection, TabProtocol::payload(TabProtocol::FromBrowser{
                                       TabProtocol::Hello{TabProtocol::Family::firefox, shield}}));
        return connection;
    };
    const BrowserConnection first = profile("moz-extension://1111/shield.html");
    const BrowserConnection second = profile("moz-extension://2222/shield.html");
    // Tab ids are each profile's own: both have a tab 4.
    f.push(first, {{4, "https://video.example/", true}});
    f.push(second, {{4, "https://feed.example/"}, {5, "https://open.example/"}});

    f.browsers.enforceBrowser(siteDecision(), siteConfig(), RuntimeState{}, now);
    std::vector<std::tuple<BrowserConnection, std::int64_t, std::int64_t, std::string>> sent;
    // Decodes the raw messages because the connection each one went to is part of what is tested.
    // Messages that do not decode, or are not redirects, are skipped.
    for (const auto& [connection, payload] : f.link.takeSent()) {
        const auto message = TabProtocol::decodeToBrowser(payload);
        if (const auto* redirect = message ? std::get_if<TabProtocol::Redirect>(&*message) : nullptr) {
            // Cuts the query off, leaving the page address, which shows whose add-on page the tab
            // was sent to.
            sent.emplace_back(connection, redirect->id, redirect->tab, redirect->url.substr(0, redirect->url.find('?')));
        }
    }
    // The ids 1 and 2 run on across the two connections, although the tab number is 4 in both. An
    // answer can therefore be matched to one redirect.
    EXPECT_EQ(sent, (std::vector<std::tuple<BrowserConnection, std::int64_t, std::int64_t, std::string>>{
                        {first, 1, 4, "moz-extension://1111/shield.html"},
                        {second, 2, 4, "moz-extension://2222/shield.html"}}));
    EXPECT_EQ(f.logged(), (std::vector<std::string>{"blocked video.example in firefox",
                                                    "blocked feed.example in firefox"}));

    // An answer counts only from the add-on that was asked: the first profile's tab still
    // waits for its own, so it is not sent again.
    f.answer(second, 1, true);
    f.answer(second, 2, true);
    f.clock.advance(1);
    f.browsers.enforceBrowser(siteDecision(), siteConfig(), RuntimeState{}, now.adding(1));
    // Redirect 2 was answered by its own connection while the tab stayed on feed.example, so it is
    // due again. Redirect 1 was answered by the wrong connection and is still being waited for.
    const auto again = f.redirects();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].host, "feed.example");
}

// The decision does block the host the tab is on. What keeps the pass from sending or logging
// anything is the configuration, which holds an app target and no site.
TEST(EnforceBrowser, ConfigurationsWithoutSitesLeaveBrowsersAlone) {
    BrowserFixture f;
    f.workspace.setRunning({testing::app("chromium", 100)});
    const BrowserConnection chromium = f.connect(100);
    f.push(chromium, {{11, "https://video.example/a"}});
    Config apps;
    apps.targets = {fixtures::app(1)};
    Decision decision;
    decision.blockedHosts = {"video.example"};
    f.browsers.enforceBrowser(decision, apps, RuntimeState{}, now);
    EXPECT_TRUE(f.redirects().empty());
    EXPECT_TRUE(f.logged().empty());
}

}  // namespace enforcebrowsertest
}  // namespace
}  // namespace kestrova::app

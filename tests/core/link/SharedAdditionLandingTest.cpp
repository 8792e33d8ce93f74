/*
 * Checks what an addition from another device would do on this one, and then doing it. The landing
 * function compares the addition with the config and the installed apps and returns a plan: a
 * covering target, a new app, new hosts, a rule, and whether it joins the Anchor's list. The
 * summary turns that plan into the sentence shown to the user. The land function applies it and
 * returns the ids it touched. Time may pass between plan and landing, so land looks at the config
 * again and keeps rules set meanwhile.
 */
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "core/link/SharedAdditionLanding.h"
#include "core/link/SharedAdditions.h"

namespace kestrova {
namespace {
namespace sharedadditionlandingtest {

using SharedAdditions::Landing;
using test::at;
using Platform = AnchorRecord::Platform;

const Date now = at("2026-12-14T16:00:00Z");
const Rule evenings{{TimeWindow{1080, 1320, Weekdays::everyDay}}, 60, std::nullopt};
const Rule mornings{{TimeWindow{480, 540, Weekdays::everyDay}}, 30, std::nullopt};

SharedAddition app(std::string title, std::vector<std::string> bundleIDs,
                   std::vector<std::string> hosts = {}) {
    SharedAddition a;
    a.id = Uuid::random();
    a.sequence = 1;
    a.title = std::move(title);
    a.isApp = true;
    a.bundleIDs = std::move(bundleIDs);
    a.hosts = std::move(hosts);
    a.origin = "22222222-2222-4222-8222-222222222222";
    a.platform = Platform::pad;
    a.addedAt = now;
    return a;
}

// Needs at least one host, because the first one becomes the title.
SharedAddition site(std::vector<std::string> hosts) {
    auto a = app(hosts.front(), {}, hosts);
    a.isApp = false;
    return a;
}

Target target(TargetKind kind, std::optional<Rule> rule = std::nullopt,
              std::optional<std::string> systemName = std::nullopt) {
    Target t;
    t.id = Uuid::random();
    t.kind = std::move(kind);
    t.rule = std::move(rule);
    t.systemName = std::move(systemName);
    t.addedAt = at("2026-12-01T00:00:00Z");
    return t;
}

// By default no app is installed and companion hosts are not added, so a test gets an app or extra
// hosts only when it asks for them.
Landing landing(const SharedAddition& a, const Config& config,
                const SharedAdditions::Installed& installed = {},
                LinkChoice companion = LinkChoice::ask) {
    return SharedAdditions::landing(a, config, installed, companion, now);
}

TEST(LandingSummary, Sentences) {
    auto chess = app("Chess", {"org.chess"});
    chess.rule = evenings;
    // The fields in order are the addition, the covering target's id, the new app's identifier and
    // name, the new hosts, the rule, and whether it joins the Anchor's list.
    Landing offered{chess, std::nullopt, "org.chess", "Chess", {}, evenings, false};
    EXPECT_EQ(offered.summary("My iPad"),
              "My iPad added Chess. Block the Chess app here? It brings your iPad's rule for it.");

    auto news = site({"news.com", "news.org"});
    news.half = Half::anchor;
    news.platform = Platform::mac;
    Landing sites{news,         Uuid::random(),           std::nullopt,
                  std::nullopt, {"news.com", "news.org"}, std::nullopt,
                  true};
    EXPECT_EQ(sites.summary("Desk"),
              "Desk anchored news.com. Block news.com and news.org here — beside what already "
              "covers it? It goes on the Anchor's list here too.");

    // The addition still has its evening rule, but the plan has none, and the sentence does not
    // mention one. The summary goes by the plan's rule, which is what would land.
    Landing both{chess,        std::nullopt, "org.chess", "Chess", {"a.com", "b.com", "c.com"},
                 std::nullopt, false};
    EXPECT_EQ(both.summary("Pad"),
              "Pad added Chess. Block the Chess app and a.com, b.com and c.com here?");

    news.platform = Platform::phone;
    // With a covering target and nothing new to block, joining the Anchor's list is the only
    // question left, so the wording changes to "Hold it here too?".
    Landing hold{news, Uuid::random(), std::nullopt, std::nullopt, {}, mornings, true};
    EXPECT_EQ(hold.summary("Phone"),
              "Phone anchored news.com. Hold it here too? It brings your iPhone's rule for it.");
    hold.joinsAnchor = false;
    news.platform = Platform::mac;
    // The plan holds its own copy of the addition, so the new platform has to be copied in again.
    // Without this line the sentence would still say "iPhone".
    hold.addition = news;
    EXPECT_EQ(hold.summary("Desk"), "Desk anchored news.com. It brings your computer's rule for it.");
    EXPECT_FALSE(hold.isNothing());
    // The rule was the last thing this plan would change. A covering target alone is not a reason
    // to ask.
    hold.rule.reset();
    EXPECT_TRUE(hold.isNothing());
}

TEST(Landing, CoveringTargetsAndWhatStaysNew) {
    Config config;
    config.targets = {target(TargetKind::host("example.com"), evenings),
                      target(TargetKind::macApp("MacCatalyst.Org.Editor")),
                      target(TargetKind::host("chess.com"), std::nullopt, "Chess")};
    const SharedAdditions::Installed installed{{"org.chess", "Chess"}, {"org.editor", "Editor"}};

    // A subdomain of a covered host finds that target and is not added again.
    auto sub = landing(site({"mail.example.com", "fresh.org"}), config);
    // mail.example.com lies under example.com, so that target covers it and only fresh.org stays
    // new.
    EXPECT_EQ(sub.existingID, config.targets[0].id);
    EXPECT_EQ(sub.hosts, std::vector<std::string>{"fresh.org"});
    EXPECT_FALSE(sub.rule);

    // The same application, whatever its case or prefix here, is covered.
    auto editor = app("Editor", {"org.editor"});
    editor.rule = evenings;
    auto same = landing(editor, config, installed);
    EXPECT_EQ(same.existingID, config.targets[1].id);
    EXPECT_FALSE(same.bundleID);
    EXPECT_EQ(same.rule, evenings);  // the covering target has none yet

    // A website found by title does not stop the installed application.
    auto chess = landing(app("  CHESS ", {"org.chess"}), config, installed);
    // The title matches the target's system name after trimming and folding case. That target is a
    // website and does not block the app itself, so org.chess is still new.
    EXPECT_EQ(chess.existingID, config.targets[2].id);
    EXPECT_EQ(chess.bundleID, "org.chess");
    EXPECT_EQ(chess.appName, "Chess");

    // Not installed: no application, but its hosts still land.
    auto missing = landing(app("Go", {"org.go"}, {"go.org"}), config, installed);
    // The addition names an app, but without an installed match the plan has neither an identifier
    // nor a covering target.
    EXPECT_FALSE(missing.existingID);
    EXPECT_FALSE(missing.bundleID);
    EXPECT_EQ(missing.hosts, std::vector<std::string>{"go.org"});
}

TEST(Landing, CompanionHostsOnlyWithAlways) {
    Config config;
    config.targets = {target(TargetKind::macApp("other"), std::nullopt, "Discord")};
    // The steam addition brings no hosts, so any host in the plan must come from the known pair.
    // The app is not installed in these calls, which does not hold the hosts back.
    auto steam = app("Steam", {"com.valvesoftware.steam"});
    EXPECT_EQ(landing(steam, Config{}, {}, LinkChoice::always).hosts,
              (std::vector<std::string>{"steampowered.com", "steamcommunity.com"}));
    EXPECT_TRUE(landing(steam, Config{}, {}, LinkChoice::ask).hosts.empty());
    EXPECT_TRUE(landing(steam, Config{}, {}, LinkChoice::never).hosts.empty());
    // By title when the identifier names no pair.
    EXPECT_EQ(landing(app("twitter", {"org.unknown"}), Config{}, {}, LinkChoice::always).hosts,
              (std::vector<std::string>{"x.com", "twitter.com"}));
    // A target whose system name names a pair holding the addition's identifier covers it.
    EXPECT_EQ(landing(app("Discord App", {"com.discordapp.discord"}), config).existingID,
              config.targets[0].id);
}

struct AnchorCase {
    const char* name;
    bool isAnchored;
    std::optional<Date> until;
    AnchorProfile::Scope scope;
    bool joins;
};

// An arrival may join the Anchor's list only while nothing is being held and the scope is
// "chosen". An end equal to now already counts as passed, so the fourth case joins.
TEST(Landing, AnchorListOnlyWhileTheAnchorIsUp) {
    const std::vector<AnchorCase> cases = {
        {"up", false, std::nullopt, AnchorProfile::Scope::chosen, true},
        {"holding without end", true, std::nullopt, AnchorProfile::Scope::chosen, false},
        {"holding until later", true, now.adding(60), AnchorProfile::Scope::chosen, false},
        {"its end has passed", true, now, AnchorProfile::Scope::chosen, true},
        {"everything except", false, std::nullopt, AnchorProfile::Scope::everythingExcept, false},
    };
    auto arriving = site({"news.com"});
    arriving.half = Half::anchor;
    for (const auto& c : cases) {
        Config config;
        config.anchor.isAnchored = c.isAnchored;
        config.anchor.until = c.until;
        config.anchor.scope = c.scope;
        auto l = landing(arriving, config);
        EXPECT_EQ(l.joinsAnchor, c.joins) << c.name;
        auto touched = SharedAdditions::land(l, config, now);
        // One target lands in every case, since the config starts empty each time. Only the entry
        // on the Anchor's list depends on the case.
        ASSERT_EQ(touched.size(), 1u) << c.name;
        EXPECT_EQ(config.anchor.kinds.size(), c.joins ? 1u : 0u) << c.name;
    }
}

TEST(Landing, CoveredWithAllKindsListedIsNothing) {
    Config config;
    config.targets = {target(TargetKind::host("news.com"), evenings)};
    config.targets[0].also = std::vector<TargetKind>{TargetKind::host("news.org")};
    config.anchor.kinds = {TargetKind::host("news.com"), TargetKind::host("news.org")};
    auto arriving = site({"news.com"});
    arriving.half = Half::anchor;
    // Both the target's own kind and its extra kind are on the list already, so there is nothing
    // left to add, and the plan is empty.
    EXPECT_TRUE(landing(arriving, config).isNothing());

    config.anchor.kinds.pop_back();
    auto l = landing(arriving, config);
    // The arrival names only news.com, which is still listed. It joins because the covering
    // target's other kind, news.org, is missing, and landing adds that one.
    EXPECT_TRUE(l.joinsAnchor);
    EXPECT_EQ(l.summary("Phone"), "Phone anchored news.com. Hold it here too?");
    EXPECT_EQ(SharedAdditions::land(l, config, now), std::vector<Uuid>{config.targets[0].id});
    EXPECT_EQ(config.anchor.kinds.back(), TargetKind::host("news.org"));
}

TEST(Land, NewTargetsShareTheRuleWithUndoRecords) {
    Config config;
    config.targets = {target(TargetKind::host("chess.com"), std::nullopt, "Chess")};
    auto arriving = app("Chess", {"org.chess"}, {"chess.com", "lichess.org", "chess.org"});
    arriving.rule = evenings;
    // chess.com is covered by the existing target, which has no rule yet. Four targets are
    // touched: that one, the new app, lichess.org and chess.org.
    auto l = landing(arriving, config, {{"org.chess", "Chess"}});
    const auto coveringID = config.targets[0].id;
    auto touched = SharedAdditions::land(l, config, now);
    ASSERT_EQ(touched.size(), 4u);
    EXPECT_EQ(touched[0], coveringID);
    ASSERT_EQ(config.targets.size(), 4u);
    EXPECT_EQ(config.targets[1].kind, TargetKind::macApp("org.chess"));
    EXPECT_EQ(config.targets[1].systemName, "Chess");
    EXPECT_EQ(config.targets[2].kind, TargetKind::host("lichess.org"));
    EXPECT_EQ(config.targets[3].kind, TargetKind::host("chess.org"));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(config.targets[i].id, touched[i]);
        EXPECT_EQ(config.targets[i].rule, evenings);
        // The undo record holds the rule from before, here none, and the time of landing. The
        // covering target gets one as well, since its rule changed too.
        EXPECT_EQ(config.targets[i].undo, (RuleUndo{std::nullopt, now}));
    }
    EXPECT_NE(config.targets[2].id, config.targets[3].id);

    // Nothing does nothing; a covering target that is gone is skipped.
    Config empty;
    Landing nothing;
    nothing.addition = arriving;
    EXPECT_TRUE(SharedAdditions::land(nothing, empty, now).empty());
    // The plan carries a rule, but its target is not in the config. The rule is dropped and no new
    // target is made for it.
    Landing gone{arriving, Uuid::random(), std::nullopt, std::nullopt, {}, evenings, false};
    EXPECT_TRUE(SharedAdditions::land(gone, empty, now).empty());
}

TEST(Land, PeerInputIsCheckedBeforeItLands) {
    auto arriving =
        site({"  News.COM ", "https://www.Video.org/path", "", "com", "a..b.org", "news.com"});
    arriving.rule = Rule{{TimeWindow{600, 605, Weekdays::everyDay}}, 60, std::nullopt};
    Config config;
    auto l = landing(arriving, config);
    EXPECT_EQ(l.hosts, (std::vector<std::string>{"news.com", "video.org"}));
    // The addition kept inside the plan is cleaned too, so code that reads it later sees the same
    // hosts as the plan.
    EXPECT_EQ(l.addition.hosts, l.hosts);
    EXPECT_FALSE(l.rule);  // a five-minute window no editor would save
    SharedAdditions::land(l, config, now);
    ASSERT_EQ(config.targets.size(), 2u);
    EXPECT_FALSE(config.targets[0].rule);

    // Neither entry is a usable host, and marking it as an app without identifiers adds nothing,
    // so the plan is empty.
    auto only = site({"localhost", "*.com"});
    only.isApp = true;
    EXPECT_TRUE(landing(only, Config{}).isNothing());
}

TEST(Land, AnArrivalNeverLoosensWhatIsHere) {
    auto arriving = app("Chess", {"org.chess"}, {"play.chess.com"});
    arriving.rule = evenings;
    Config config;
    config.targets = {target(TargetKind::host("news.com"))};
    auto l = landing(arriving, config, {{"org.chess", "Chess"}});
    ASSERT_EQ(l.bundleID, "org.chess");
    ASSERT_EQ(l.hosts, std::vector<std::string>{"play.chess.com"});

    // While the offer waited, the user gave both a rule of their own.
    auto mine = config;
    mine.targets.push_back(target(TargetKind::host("chess.com"), mornings));
    mine.targets.push_back(target(TargetKind::macApp("org.chess"), mornings));
    // chess.com now covers play.chess.com, and org.chess is there as well. Both parts of the old
    // plan are skipped, so the morning rules stay and no second target appears.
    EXPECT_TRUE(SharedAdditions::land(l, mine, now).empty());
    EXPECT_EQ(mine.targets.size(), 3u);

    // A covering target that meanwhile got a rule keeps it.
    Landing covering{arriving, config.targets[0].id, std::nullopt, std::nullopt, {}, evenings,
                     false};
    // Set after the plan was made, so only a check at landing time can notice it.
    config.targets[0].rule = mornings;
    // The covering target is still reported as touched, although its rule stays and no undo record
    // is written.
    EXPECT_EQ(SharedAdditions::land(covering, config, now),
              std::vector<Uuid>{config.targets[0].id});
    EXPECT_EQ(config.targets[0].rule, mornings);
    EXPECT_FALSE(config.targets[0].undo);
}

}  // namespace sharedadditionlandingtest
}  // namespace
}  // namespace kestrova

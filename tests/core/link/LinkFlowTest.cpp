/*
 * Checks how a device shares its own additions with linked devices and takes in theirs. Two
 * devices sit on one in-memory cloud: the Mac sends, asks or declines, and the iPad's view of the
 * cloud shows what really got published. Outgoing work starts with noteAdded, which records what
 * is owed, and ends with settle, which either sends each owed entry or returns it as a question.
 * Incoming work goes the other way: the iPad sends, and takeArrivals on the Mac offers the
 * additions, lands them or marks them seen. Enrolment must come first, because an unenrolled
 * device neither sends nor takes anything.
 */
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "core/link/DeviceLink.h"
#include "core/link/LinkFlow.h"
#include "core/link/SharedAdditions.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryCloud.h"

namespace kestrova {
namespace {
namespace linkflowtest {

using test::at;
using test::LinkDevice;
using test::titles;
using Kind = LinkFlow::Outgoing::Kind;
using Platform = AnchorRecord::Platform;

const Date now = at("2026-12-14T16:00:00Z");
const std::string thisID = "11111111-1111-4111-8111-111111111111";
const std::string padID = "22222222-2222-4222-8222-222222222222";
const Rule evenings{{TimeWindow{1080, 1320, Weekdays::everyDay}}, 60, std::nullopt};

// Every call draws a random id, so two targets of the same kind still differ. Tests that follow a
// target through the stored lists must keep the returned object and not build it again.
Target target(TargetKind kind, std::optional<std::string> systemName = std::nullopt,
              std::optional<Rule> rule = std::nullopt) {
    Target t;
    t.id = Uuid::random();
    t.kind = std::move(kind);
    t.systemName = std::move(systemName);
    t.rule = std::move(rule);
    return t;
}

TEST(LinkFlowAddition, BuiltFromATarget) {
    struct Case {
        Target target;
        std::string title;
        std::vector<std::string> bundleIDs;
        std::vector<std::string> hosts;
    };
    // The extra kinds test three things at once: the second old.reddit.com is dropped as a
    // duplicate, a.org is kept after the target's own host, and the Mac app "x" does not show up
    // among the bundle identifiers.
    auto withHosts = target(TargetKind::host("old.reddit.com"));
    withHosts.also = std::vector<TargetKind>{TargetKind::macApp("x"), TargetKind::host("a.org"),
                                             TargetKind::host("old.reddit.com")};
    // Identifiers are compared in lower case and without the MacCatalyst prefix, while a title
    // taken from the kind keeps its spelling, as with Org.Unknown.App. An empty system name counts
    // as none. A known name such as "Slack" brings in its pair's identifiers even when the
    // target's own identifier is unknown.
    const std::vector<Case> cases = {
        // A pair's name wins over the system name; the list starts with the own identifier.
        {target(TargetKind::macApp("MacCatalyst.COM.Discordapp.Discord"), "Chat"),
         "Discord",
         {"com.discordapp.discord", "discord"},
         {}},
        {target(TargetKind::macApp("Org.Unknown.App")), "Org.Unknown.App", {"org.unknown.app"}, {}},
        {target(TargetKind::macApp("org.unknown"), ""), "org.unknown", {"org.unknown"}, {}},
        {target(TargetKind::macApp("org.unknown"), "Tool"), "Tool", {"org.unknown"}, {}},
        {target(TargetKind::macApp("org.unknown"), "Slack"),
         "Slack",
         {"org.unknown", "com.slack.slack", "slack"},
         {}},
        {withHosts, "old.reddit.com", {"com.reddit.reddit"}, {"old.reddit.com", "a.org"}},
        {target(TargetKind::host("example.com")), "example.com", {}, {"example.com"}},
    };
    for (const auto& c : cases) {
        auto a = LinkFlow::addition(c.target, Half::rules, thisID, now);
        EXPECT_EQ(a.title, c.title) << c.title;
        EXPECT_EQ(a.bundleIDs, c.bundleIDs) << c.title;
        EXPECT_EQ(a.hosts, c.hosts) << c.title;
        // The flag follows the target's own kind: the reddit website carries an app identifier
        // from its pair and still is not an app.
        EXPECT_EQ(a.isApp, c.target.kind.isMacApp()) << c.title;
    }
    auto ruled = target(TargetKind::macApp("org.chess"), "Chess", evenings);
    auto a = LinkFlow::addition(ruled, Half::anchor, thisID, now);
    EXPECT_EQ(a.id, ruled.id);
    // An addition stays at sequence 0 until send gives it a number, and the numbers given out
    // start at 1.
    EXPECT_EQ(a.sequence, 0);
    EXPECT_EQ(a.rule, evenings);
    EXPECT_EQ(a.half, Half::anchor);
    EXPECT_EQ(a.origin, thisID);
    EXPECT_EQ(a.platform, Platform::mac);
    EXPECT_EQ(a.addedAt, now);
}

// The cloud is declared before the two devices because their initializers take a store from it.
// The default Config asks before sending, and the tests that expect questions without setting a
// preference depend on that.
struct Flow : ::testing::Test {
    MemoryCloud cloud;
    LinkDevice mac{cloud.device(), thisID};
    LinkDevice pad{cloud.device(), padID};
    Config config;

    void SetUp() override {
        // ASSERT stops the test body from running when enrolment fails. Otherwise every check for
        // "nothing sent" would pass for the wrong reason.
        ASSERT_TRUE(DeviceLink::enroll(mac.link, "Desk", at("2026-12-01T00:00:00Z")));
        ASSERT_TRUE(DeviceLink::enroll(pad.link, "Pad", at("2026-12-01T00:00:00Z")));
    }
    // A key that was never written reads as an empty list here. A test that must tell the two
    // apart has to ask the suite directly.
    std::vector<std::string> list(std::string_view key) {
        return mac.suite.stringList(key).value_or(std::vector<std::string>{});
    }
    // Gives only the ids of the owed entries and leaves out the half stored with each, so a wrong
    // half would not show in these checks.
    std::vector<std::string> awaiting() {
        std::vector<std::string> ids;
        for (const auto& [id, half] :
             mac.suite.dictionary(LinkFlow::Keys::awaiting).value_or(DefaultsDictionary{}))
            ids.push_back(id);
        return ids;
    }
    // Reads through the iPad's link, not the Mac's, so it proves that the data reached the shared
    // cloud. Indexing by the Mac's id gives an empty list when the Mac has published nothing.
    std::vector<SharedAddition> published() { return SharedAdditions::rings(pad.link)[thisID]; }
    // Returns the questions that still need an answer. Additions that are sent on the way do not
    // appear in the result, so an empty result can mean sent, failed to send, declined or nothing
    // owed.
    std::vector<SharedAddition> settle(const LinkFlow::AnchorNames& names = {}) {
        return LinkFlow::settleAwaiting(mac.link, config, now, names);
    }
};

// The rules by rank: an unenrolled device sends nothing, "never" wins over an earlier send, and a
// declined target stays back even under "always". An earlier send turns "ask" into a send without
// a question.
TEST_F(Flow, OutgoingByPreference) {
    auto t = target(TargetKind::macApp("org.chess"), "Chess");
    struct Case {
        LinkChoice send;
        bool sent;
        bool declined;
        bool enrolled;
        Kind kind;
    };
    const std::vector<Case> cases = {
        {LinkChoice::always, false, false, true, Kind::send},
        {LinkChoice::ask, false, false, true, Kind::ask},
        {LinkChoice::ask, true, false, true, Kind::send},
        {LinkChoice::never, true, false, true, Kind::nothing},
        {LinkChoice::always, false, true, true, Kind::nothing},
        {LinkChoice::always, false, false, false, Kind::nothing},
    };
    for (const auto& c : cases) {
        config.link.sendAdditions = c.send;
        // The suite lives through the whole loop, so both lists are emptied first. Without this
        // the "sent" entry of the third case would leak into the later ones.
        mac.suite.set(LinkFlow::Keys::sent, std::vector<std::string>{});
        mac.suite.set(LinkFlow::Keys::sendDeclined, std::vector<std::string>{});
        if (c.sent)
            mac.suite.set(LinkFlow::Keys::sent, std::vector<std::string>{t.id.text()});
        if (c.declined)
            mac.suite.set(LinkFlow::Keys::sendDeclined, std::vector<std::string>{t.id.text()});
        mac.suite.set(LinkKeys::enrolled, c.enrolled);
        auto decision = LinkFlow::outgoing(mac.link, t, Half::rules, config, now);
        EXPECT_EQ(decision.kind, c.kind) << c.send.rawValue() << c.sent << c.declined;
        // The addition comes with both send and ask, since the question needs something to show.
        // It is absent exactly when there is nothing to do.
        EXPECT_EQ(decision.addition.has_value(), c.kind != Kind::nothing);
    }
}

// Both targets are noted as owed, then sent in the opposite order, so the ring shows the order of
// sending and not the order of noting.
TEST_F(Flow, SendNumbersRecordsAndSurvivesRestarts) {
    auto chess = target(TargetKind::macApp("org.chess"), "Chess");
    auto news = target(TargetKind::host("news.com"));
    config.targets = {chess, news};
    LinkFlow::noteAdded(mac.link, {chess.id, news.id}, Half::rules, config);
    // The half and time given here differ from what was noted: news was owed as rules and goes out
    // as anchor, five seconds after now. Its owed entry must be cleared all the same.
    ASSERT_TRUE(LinkFlow::send(mac.link, LinkFlow::addition(news, Half::anchor, thisID, now),
                               now.adding(5)));
    // A second context over the same suite: what a restart sees.
    LinkContext restarted{mac.suite, *mac.cloud, [](std::string_view) {}};
    ASSERT_TRUE(
        LinkFlow::send(restarted, LinkFlow::addition(chess, Half::rules, thisID, now), now));
    // The second send went through a new context and still got number 2, so the counter comes from
    // the suite and not from memory.
    auto ring = published();
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring[0].sequence, 1);
    // The addition was built with now, but the ring holds now plus 5: send stamps its own time
    // over the one it was given.
    EXPECT_EQ(ring[0].addedAt, now.adding(5));
    EXPECT_EQ(ring[1].sequence, 2);
    EXPECT_EQ(mac.suite.integer(LinkFlow::Keys::sequence), 2);
    auto sent = std::vector<std::string>{chess.id.text(), news.id.text()};
    // The ids are random and the stored list is kept sorted, so the expected list has to be sorted
    // too. In plain order the test would fail about half the time.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(list(LinkFlow::Keys::sent), sent);
    // Only the anchor half is remembered here, by title instead of id. Chess went out as rules and
    // is therefore missing.
    EXPECT_EQ(list(LinkFlow::Keys::anchorSent), std::vector<std::string>{"news.com"});
    EXPECT_TRUE(awaiting().empty());
}

// A send must store its results only after the cloud write succeeds. If the sequence or the sent
// lists moved first, a failed addition would count as shared and would not go out again.
TEST_F(Flow, AFailedSendStaysOwed) {
    config.link.sendAdditions = LinkChoice::always;
    auto chess = target(TargetKind::macApp("org.chess"), "Chess");
    config.targets = {chess};
    LinkFlow::noteAdded(mac.link, {chess.id}, Half::anchor, config);
    cloud.setFailingWrites(true);
    EXPECT_FALSE(
        LinkFlow::send(mac.link, LinkFlow::addition(chess, Half::anchor, thisID, now), now));
    // Under "always" this settle tries the send again and fails again. The failure does not turn
    // into a question for the user.
    EXPECT_TRUE(settle().empty());
    // The counter does not exist yet, which is stronger than being 0: neither failed attempt used
    // up a number.
    EXPECT_FALSE(mac.suite.integer(LinkFlow::Keys::sequence));
    EXPECT_TRUE(list(LinkFlow::Keys::sent).empty());
    EXPECT_TRUE(list(LinkFlow::Keys::anchorSent).empty());
    EXPECT_EQ(awaiting(), std::vector<std::string>{chess.id.text()});

    cloud.setFailingWrites(false);
    // No new noteAdded is needed, since the entry kept from before is enough. It gets number 1, so
    // the two failures leave no gap.
    settle();
    ASSERT_EQ(published().size(), 1u);
    EXPECT_EQ(published()[0].sequence, 1);
    EXPECT_TRUE(awaiting().empty());
}

// Follows one target through its life under "ask": it is owed, offered on every settle, sent once,
// then resent after edits without another question.
TEST_F(Flow, AskThenSendThenResendWithoutAsking) {
    auto chess = target(TargetKind::macApp("org.chess"), "Chess");
    config.targets = {chess};
    LinkFlow::noteAdded(mac.link, {chess.id}, Half::rules, config);
    auto questions = settle();
    ASSERT_EQ(titles(questions), std::vector<std::string>{"Chess"});
    EXPECT_EQ(settle(), questions);  // asked again until answered
    // Sending the question itself is the "yes" answer. It clears the owed entry, which is why the
    // next settle has nothing to ask.
    ASSERT_TRUE(LinkFlow::send(mac.link, questions[0], now));
    EXPECT_TRUE(settle().empty());

    config.targets[0].rule = evenings;
    // The preference is still "ask". The resend goes through because the id is on the sent list,
    // and it carries the new rule.
    EXPECT_TRUE(LinkFlow::resendIfSent(mac.link, config.targets[0], config, now.adding(60)));
    auto ring = published();
    ASSERT_EQ(ring.size(), 1u);  // the same id replaced the first copy
    EXPECT_EQ(ring[0].sequence, 2);
    EXPECT_EQ(ring[0].rule, evenings);
    EXPECT_EQ(ring[0].half, Half::rules);

    // Once shared as on the Anchor's list, it goes again as such.
    mac.suite.set(LinkFlow::Keys::anchorSent, std::vector<std::string>{"chess"});
    // The list holds "chess" while the target's title is "Chess", so the match is made on the
    // lower-case title. The half changes from rules to anchor although the target itself is
    // unchanged.
    EXPECT_TRUE(LinkFlow::resendIfSent(mac.link, config.targets[0], config, now));
    EXPECT_EQ(published()[0].half, Half::anchor);

    // A target that was not sent before is refused here, so an edit cannot publish something the
    // user was not asked about. "Never" also stops the resend of one that was sent.
    auto other = target(TargetKind::macApp("org.go"), "Go");
    EXPECT_FALSE(LinkFlow::resendIfSent(mac.link, other, config, now));
    config.link.sendAdditions = LinkChoice::never;
    EXPECT_FALSE(LinkFlow::resendIfSent(mac.link, config.targets[0], config, now));
}

TEST_F(Flow, NeverStoresNothingAndSettlingDropsLeftovers) {
    auto chess = target(TargetKind::macApp("org.chess"), "Chess");
    auto gone = Uuid::random();
    config.targets = {chess};
    LinkFlow::noteAdded(mac.link, {chess.id, gone}, Half::rules, config);
    // noteAdded does not check the ids against the config, so an id without a target is stored as
    // well. Settling is the step that removes it.
    EXPECT_EQ(awaiting().size(), 2u);
    settle();
    EXPECT_EQ(awaiting(), std::vector<std::string>{chess.id.text()});  // the removed one goes

    config.link.sendAdditions = LinkChoice::never;
    mac.suite.remove(LinkFlow::Keys::awaiting);
    LinkFlow::noteAdded(mac.link, {chess.id}, Half::rules, config);
    // Checks that the key is absent, not just empty: under "never" nothing is written at all.
    EXPECT_FALSE(mac.suite.dictionary(LinkFlow::Keys::awaiting));
    config.link.sendAdditions = LinkChoice::ask;
    LinkFlow::noteAdded(mac.link, {chess.id}, Half::rules, config);
    config.link.sendAdditions = LinkChoice::never;
    // The entry was noted under "ask" and the preference changed afterwards. Settling under
    // "never" drops it, so a later change back to "ask" does not bring up the old question.
    EXPECT_TRUE(settle().empty());
    EXPECT_TRUE(awaiting().empty());
}

// What is remembered depends on the half of the declined addition: the target's id for rules, the
// title for the Anchor's list. Either way the owed entry goes, even for news, which was noted as
// rules and declined as anchor.
TEST_F(Flow, DecliningRemembersTheRightThing) {
    auto chess = target(TargetKind::macApp("org.chess"), "Chess");
    auto news = target(TargetKind::host("news.com"));
    config.targets = {chess, news};
    LinkFlow::noteAdded(mac.link, {chess.id, news.id}, Half::rules, config);
    LinkFlow::decline(mac.link, LinkFlow::addition(chess, Half::rules, thisID, now));
    LinkFlow::decline(mac.link, LinkFlow::addition(news, Half::anchor, thisID, now));
    EXPECT_EQ(list(LinkFlow::Keys::sendDeclined), std::vector<std::string>{chess.id.text()});
    EXPECT_EQ(list(LinkFlow::Keys::anchorDeclined), std::vector<std::string>{"news.com"});
    EXPECT_TRUE(awaiting().empty());

    // A declined target is not owed again, and its stale entry waits quietly.
    LinkFlow::noteAdded(mac.link, {chess.id}, Half::rules, config);
    EXPECT_TRUE(awaiting().empty());
    // Writes the entry straight into the suite, since noteAdded would refuse it. Settling then
    // neither asks about it nor removes it.
    mac.suite.set(LinkFlow::Keys::awaiting, DefaultsDictionary{{chess.id.text(), "rules"}});
    EXPECT_TRUE(settle().empty());
    EXPECT_EQ(awaiting(), std::vector<std::string>{chess.id.text()});
}

// Titles are compared by character, without folding case, so both capitalized names come before
// both lower-case ones. The targets are added in another order to show that the sort does the
// work.
TEST_F(Flow, QuestionsComeSortedByTitle) {
    for (const char* name : {"beta", "Alpha", "alpha", "Beta"}) {
        config.targets.push_back(target(TargetKind::macApp(std::string("org.") + name), name));
        LinkFlow::noteAdded(mac.link, {config.targets.back().id}, Half::rules, config);
    }
    EXPECT_EQ(titles(settle()), (std::vector<std::string>{"Alpha", "Beta", "alpha", "beta"}));
}

// Numbers are given in the order of the id text, not in the order of the targets. With six random
// ids, an unsorted pass would hardly match by chance.
TEST_F(Flow, AwaitingEntriesGoOutInKeyOrder) {
    config.link.sendAdditions = LinkChoice::always;
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i) {
        config.targets.push_back(target(TargetKind::host("site" + std::to_string(i) + ".org")));
        ids.push_back(config.targets.back().id.text());
    }
    // Malformed entries are dropped, the rest kept.
    DefaultsDictionary stored{{"junk", "both"}};
    for (const auto& id : ids)
        stored[id] = "rules";
    mac.suite.set(LinkFlow::Keys::awaiting, stored);
    // Empty because "always" sends everything. The ring below is the proof that the entries went
    // out and were not just dropped.
    EXPECT_TRUE(settle().empty());
    std::sort(ids.begin(), ids.end());
    auto ring = published();
    ASSERT_EQ(ring.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ring[i].id.text(), ids[i]);
        EXPECT_EQ(ring[i].sequence, std::int64_t(i + 1));
    }
    EXPECT_TRUE(awaiting().empty());
}

// Covers how the Anchor's list becomes additions: a kind with a target uses that target's id, name
// and rule, while any other kind gets an id derived from its name and carries no rule.
TEST_F(Flow, AnchorListAdditions) {
    auto chess = target(TargetKind::macApp("org.chess"), "Chess", evenings);
    config.targets = {chess};
    config.anchor.kinds = {TargetKind::macApp("org.chess"), TargetKind::host("news.com"),
                           TargetKind::macApp("org.news"), TargetKind::macApp("org.game")};
    int calls = 0;
    // Counts its calls, because the lookup should run at most once per pass. " News.COM " must be
    // trimmed and lower-cased to match news.com, and "Unused" must lose to the target's own name.
    LinkFlow::AnchorNames names = [&] {
        ++calls;
        return std::map<TargetKind, std::string>{{TargetKind::macApp("org.news"), " News.COM "},
                                                 {TargetKind::macApp("org.chess"), "Unused"}};
    };
    auto owed = LinkFlow::anchorAdditions(mac.link, config, names, now);
    EXPECT_EQ(calls, 1);
    // "org.news" is named like the website before it, so only the first goes.
    ASSERT_EQ(titles(owed), (std::vector<std::string>{"Chess", "news.com", "org.game"}));
    EXPECT_EQ(owed[0].id, chess.id);
    EXPECT_EQ(owed[0].rule, evenings);
    // The id is computed from the name and not random, so building the same entry again gives the
    // same id, and a ring replaces an entry whose id it already holds.
    EXPECT_EQ(owed[1].id, SharedAdditions::anchorID("news.com"));
    EXPECT_EQ(owed[2].id, SharedAdditions::anchorID("org.game"));
    EXPECT_FALSE(owed[1].rule);
    for (const auto& a : owed)
        EXPECT_EQ(a.half, Half::anchor);

    // Sent and declined titles are both left out. Of Chess, news.com and org.game only the middle
    // one is still owed.
    mac.suite.set(LinkFlow::Keys::anchorSent, std::vector<std::string>{"chess"});
    mac.suite.set(LinkFlow::Keys::anchorDeclined, std::vector<std::string>{"org.game"});
    EXPECT_EQ(titles(LinkFlow::anchorAdditions(mac.link, config, names, now)),
              std::vector<std::string>{"news.com"});

    config.anchor.kinds = {TargetKind::macApp("org.chess")};
    mac.suite.remove(LinkFlow::Keys::anchorSent);
    calls = 0;
    // The one kind on the list has a target that names it, so the name function is not called at
    // all.
    EXPECT_EQ(LinkFlow::anchorAdditions(mac.link, config, names, now).size(), 1u);
    EXPECT_EQ(calls, 0);

    // Without a name function, a kind with no target goes by its own text.
    config.anchor.kinds = {TargetKind::macApp("org.solo")};
    EXPECT_EQ(titles(LinkFlow::anchorAdditions(mac.link, config, {}, now)),
              std::vector<std::string>{"org.solo"});

    // The kinds list still holds org.solo, but in this scope nothing on it is shared.
    config.anchor.scope = AnchorProfile::Scope::everythingExcept;
    EXPECT_TRUE(LinkFlow::anchorAdditions(mac.link, config, names, now).empty());
}

TEST_F(Flow, SettlingSendsOrAsksTheAnchorList) {
    config.anchor.kinds = {TargetKind::host("news.com")};
    auto none = [] { return std::map<TargetKind, std::string>{}; };
    // Nothing was noted as owed: settling finds this entry by going through the Anchor's list
    // itself.
    EXPECT_EQ(titles(settle(none)), std::vector<std::string>{"news.com"});
    EXPECT_TRUE(published().empty());
    config.link.sendAdditions = LinkChoice::always;
    EXPECT_TRUE(settle(none).empty());
    ASSERT_EQ(published().size(), 1u);
    EXPECT_EQ(list(LinkFlow::Keys::anchorSent), std::vector<std::string>{"news.com"});
    // The remembered title stops a second send. Without it every settle would publish the entry
    // again, as the kind stays on the Anchor's list.
    EXPECT_TRUE(settle(none).empty());
    EXPECT_EQ(published().size(), 1u);
}

// Adds the receiving side to the fixture. Its name hides the plain name of the result type, so the
// tests write LinkFlow::Arrivals in full.
struct Arrivals : Flow {
    SharedState state;
    ManualClock clock{now, 1000};
    int installedCalls = 0;
    LinkFlow::InstalledApps installed = [this] {
        // The count lets tests check that the installed apps are looked up only when something is
        // pending, and once for the whole batch.
        ++installedCalls;
        return SharedAdditions::Installed{{"org.chess", "Chess"}};
    };

    // Published by the pad, as the pad's link flow would.
    SharedAddition fromPad(std::string title, std::vector<std::string> bundleIDs,
                           std::vector<std::string> hosts, std::optional<Rule> rule = {}) {
        SharedAddition a;
        a.id = Uuid::random();
        a.title = std::move(title);
        a.isApp = !bundleIDs.empty();
        a.bundleIDs = std::move(bundleIDs);
        a.hosts = std::move(hosts);
        a.rule = std::move(rule);
        a.origin = padID;
        a.platform = Platform::pad;
        // EXPECT and not ASSERT, because a fatal assertion in GoogleTest needs a function that
        // returns void.
        EXPECT_TRUE(LinkFlow::send(pad.link, a, now));
        return a;
    }
    // Works on the fixture's one state, so targets landed by one call are there for the next.
    LinkFlow::Arrivals take() { return LinkFlow::takeArrivals(mac.link, state, installed, clock); }
};

TEST_F(Arrivals, NeverMarksEverythingSeen) {
    state.config.link.acceptAdditions = LinkChoice::never;
    EXPECT_EQ(take(), LinkFlow::Arrivals{});
    EXPECT_EQ(installedCalls, 0);  // nothing pending, nothing looked up
    fromPad("a", {}, {"a.com"});
    fromPad("b", {}, {"b.com"});
    fromPad("c", {}, {"c.com"});
    // Three additions wait, yet the lookup runs once. They are marked seen without a result, so a
    // later change of the preference does not bring them up again.
    EXPECT_EQ(take(), LinkFlow::Arrivals{});
    EXPECT_EQ(installedCalls, 1);
    EXPECT_TRUE(SharedAdditions::pending(mac.link).empty());
    EXPECT_TRUE(state.config.targets.empty());
}

TEST_F(Arrivals, AskOffersUntilAnswered) {
    fromPad("Chess", {"org.chess"}, {}, evenings);
    auto first = take();
    ASSERT_EQ(first.offered.size(), 1u);
    EXPECT_TRUE(first.notes.empty());
    // The two names have different sources: "Pad" is the device name passed in, while "your
    // iPad's" follows from the addition's platform.
    EXPECT_EQ(first.offered[0].summary("Pad"),
              "Pad added Chess. Block the Chess app here? It brings your iPad's rule for it.");
    EXPECT_EQ(take().offered, first.offered);
    EXPECT_TRUE(state.config.targets.empty());

    SharedAdditions::markSeen(mac.suite, first.offered[0].addition);  // the user answered
    EXPECT_TRUE(take().offered.empty());
}

TEST_F(Arrivals, AlwaysLandsAndNotes) {
    state.config.link.acceptAdditions = LinkChoice::always;
    // The wall clock was moved a day ahead; landings take the trusted now.
    state.runtime.clock = ClockMark{now, 1000};
    clock.setNow(now.adding(86400 + 60));
    clock.setUptime(1060);
    // The saved mark pairs now with uptime 1000. Uptime is 1060, so 60 seconds have really passed,
    // and the trusted time is now plus 60, although the wall clock shows a day more.
    const Date trusted = now.adding(60);

    // The title holds a line break, which must become a space in the note so that one arrival
    // stays one line. The note then names the app as installed here and the host.
    fromPad("Chess\n[app] forged line", {"org.chess"}, {"chess.com"}, evenings);
    fromPad("news.com", {}, {"news.com"});
    fromPad("Go", {"org.go"}, {}, evenings);  // lands, but touches nothing here
    auto arrivals = take();
    EXPECT_TRUE(arrivals.offered.empty());
    EXPECT_EQ(arrivals.notes,
              (std::vector<std::string>{"Chess [app] forged line from iPad: Chess, chess.com",
                                        "news.com from iPad: news.com"}));
    ASSERT_EQ(state.config.targets.size(), 3u);
    EXPECT_EQ(state.config.targets[0].rule, evenings);
    EXPECT_EQ(state.config.targets[0].addedAt, trusted);
    EXPECT_EQ(state.config.targets[1].undo, (RuleUndo{std::nullopt, trusted}));
    EXPECT_TRUE(SharedAdditions::pending(mac.link).empty());
    // The iPad's three sends were numbered 1 to 3. The mark reaches 3 although Go landed nothing,
    // so it is not looked at again.
    EXPECT_EQ(DeviceLink::watermarks(mac.suite).at(padID), 3);

    // Landing onto the Anchor's list remembers the title, so settling does not send it back.
    fromPad("Video", {}, {"video.org"});
    auto ring = SharedAdditions::rings(mac.link)[padID];
    // fromPad leaves the half at its default, so the newest ring entry is changed and the whole
    // ring written back under the iPad's key.
    ring.back().half = Half::anchor;
    ASSERT_TRUE(
        AnchorCloud::write(*pad.cloud, SharedAdditions::ringKey(padID), SharedAdditionRing{ring}));
    take();
    EXPECT_EQ(state.config.anchor.kinds, std::vector<TargetKind>{TargetKind::host("video.org")});
    EXPECT_EQ(list(LinkFlow::Keys::anchorSent), std::vector<std::string>{"video"});
}

TEST_F(Arrivals, NothingToDoIsSeenWithoutAsking) {
    state.config.targets = {target(TargetKind::host("chess.com"), std::nullopt, evenings)};
    fromPad("chess.com", {}, {"www.chess.com"});
    EXPECT_EQ(take(), LinkFlow::Arrivals{});
    EXPECT_TRUE(SharedAdditions::pending(mac.link).empty());

    mac.suite.set(LinkKeys::enrolled, false);
    fromPad("Video", {}, {"video.org"});
    EXPECT_EQ(take(), LinkFlow::Arrivals{});
}

}  // namespace linkflowtest
}  // namespace
}  // namespace kestrova

// What picking applications in the add sheet does through the model, toward the rules
// and toward the Anchor, for one application and for several.
#include <gtest/gtest.h>

#include "../../model/ModelFixture.h"
#include "app/views/adding/AppAdding.h"

namespace kestrova::app {
namespace {
namespace appaddingtest {

using testing::app;

// Feeds picked applications to addPickedApps and compares the model's lists before and after.
// Toward the rules a pick becomes a target, the first one is selected and a companion offer may be
// left; toward the Anchor it joins the held list and a refusal may come back instead. Each case
// makes a fresh model from start(), so no pick carries over into the next case. Results are
// compared by identifier text, and a target's own id is looked up after the add, when the target
// exists.
InstalledApp installed(const std::string& id, const std::string& name) {
    InstalledApp made;
    made.bundleID = id;
    made.name = name;
    return made;
}

// Turns both lists of the model into plain identifier text, in stored order, so a case can state
// its expected lists as strings.
class AppAddingTest : public testing::ModelTest {
protected:
    // One target already there (app1), the Anchor up and holding app2.
    static SharedState start() {
        // app1 is known to the rules only and app2 to the Anchor only, so a change that lands on
        // the wrong side shows up in the other list.
        SharedState state;
        state.config.targets = {app(1)};
        state.config.anchor.kinds = {TargetKind::macApp("app2")};
        return state;
    }
    std::vector<std::string> targetIds() const {
        std::vector<std::string> ids;
        for (const Target& target : model->state().config.targets) {
            ids.push_back(target.kind.text());
        }
        return ids;
    }
    std::vector<std::string> anchorIds() const {
        std::vector<std::string> ids;
        for (const TargetKind& kind : model->state().config.anchor.kinds) {
            ids.push_back(kind.text());
        }
        return ids;
    }
    // Finds the id the model holds for a target, so a test need not know it beforehand. It gives
    // none when the application is no target.
    std::optional<Uuid> idOf(const std::string& bundleID) const {
        for (const Target& target : model->state().config.targets) {
            if (target.kind.text() == bundleID) {
                return target.id;
            }
        }
        return std::nullopt;
    }
};

TEST_F(AppAddingTest, TowardTheRulesEachPickBecomesATargetAndTheFirstIsOpened) {
    // `opened` names the first pick, whether it is new or was there already. Picking chat twice
    // adds it once: the second pick meets the target made by the first, leaving app1 and chat.
    const struct {
        const char* name;
        std::vector<InstalledApp> picked;
        std::vector<std::string> targets;
        std::string opened;
    } cases[] = {
        {"one new", {installed("videos", "Videos")}, {"app1", "videos"}, "videos"},
        {"one already there", {installed("app1", "App 1")}, {"app1"}, "app1"},
        {"several, the first already there",
         {installed("app1", "App 1"), installed("chat", "Chat"), installed("game", "Game")},
         {"app1", "chat", "game"},
         "app1"},
        {"the same one twice",
         {installed("chat", "Chat"), installed("chat", "Chat")},
         {"app1", "chat"},
         "chat"},
    };
    for (const auto& c : cases) {
        make(start());
        const AddedApps added = addPickedApps(*model, Half::rules, c.picked);
        EXPECT_EQ(targetIds(), c.targets) << c.name;
        // The id is looked up only after the picks were added, since a new application has no
        // target before that.
        EXPECT_EQ(added.selection, idOf(c.opened)) << c.name;
        EXPECT_EQ(added.refusal, std::nullopt) << c.name;
        // app2 alone must still be held: adding to the rules leaves the Anchor's list as it was.
        EXPECT_EQ(anchorIds(), std::vector<std::string>{"app2"}) << c.name;
    }
}

TEST_F(AppAddingTest, TheFirstNewPickWithWebsitesLeavesTheCompanionOffer) {
    // The player serves two hosts, but example.org is made a target in each case below, so only
    // video.example.com is left to offer for it.
    InstalledApp player = installed("player", "Player");
    player.webHosts = {"video.example.com", "example.org"};
    InstalledApp viewer = installed("viewer", "Viewer");
    viewer.webHosts = {"view.example.net"};
    // In the last case app1 is passed over because it is a target already and chat because it has
    // no websites. The viewer is then the first that qualifies, and the player behind it gets no
    // offer of its own.
    const struct {
        const char* name;
        LinkChoice companions;
        std::vector<InstalledApp> picked;
        std::optional<std::string> offeredFor;
        std::vector<std::string> sites;
    } cases[] = {
        {"a new one with websites, one already covered", LinkChoice::ask, {player}, "player",
         {"video.example.com"}},
        {"the preference says never", LinkChoice::never, {player}, std::nullopt, {}},
        {"already there", LinkChoice::ask, {installed("app1", "App 1")}, std::nullopt, {}},
        {"none has websites", LinkChoice::ask, {installed("chat", "Chat")}, std::nullopt, {}},
        {"several: the first new one that has any", LinkChoice::ask,
         {installed("app1", "App 1"), installed("chat", "Chat"), viewer, player}, "viewer",
         {"view.example.net"}},
    };
    for (const auto& c : cases) {
        SharedState state = start();
        state.config.link.companionSite = c.companions;
        // This target covers one of the player's two hosts, which shows that the offer drops
        // covered hosts without being dropped itself.
        state.config.targets.push_back([] {
            Target covered;
            covered.kind = TargetKind::host("example.org");
            return covered;
        }());
        make(state);
        const AddedApps added = addPickedApps(*model, Half::rules, c.picked);
        // Where no offer is expected there is nothing more to compare, and the checks below would
        // read a companion that is not there.
        if (!c.offeredFor) {
            EXPECT_EQ(added.companion, std::nullopt) << c.name;
            continue;
        }
        ASSERT_TRUE(added.companion) << c.name;
        // The offer has to carry the target as the model stored it, with the same id, so that what
        // follows refers to the right one.
        EXPECT_EQ(added.companion->added.id, idOf(*c.offeredFor)) << c.name;
        std::vector<std::string> sites;
        for (const CompanionItem& item : added.companion->items) {
            sites.push_back(item.title);
        }
        EXPECT_EQ(sites, c.sites) << c.name;
    }
}

TEST_F(AppAddingTest, TowardTheAnchorEachPickJoinsItsListAndRefusalsShowOnce) {
    const std::string held = "That is already held.";
    const std::string down = "The anchor is down. Scan your tag on your iPhone to change the list.";
    // A refusal is one text for the whole batch. With chat, app2 and game picked, chat and game
    // still join while app2 yields the message; with the Anchor down both picks are refused, the
    // list stays at app2 and the message comes once.
    const struct {
        const char* name;
        bool anchored;
        std::vector<InstalledApp> picked;
        std::vector<std::string> kinds;
        std::optional<std::string> refusal;
    } cases[] = {
        {"one", false, {installed("videos", "Videos")}, {"app2", "videos"}, std::nullopt},
        {"one already held", false, {installed("app2", "App 2")}, {"app2"}, held},
        {"several, one already held",
         false,
         {installed("chat", "Chat"), installed("app2", "App 2"), installed("game", "Game")},
         {"app2", "chat", "game"},
         held},
        {"several while the anchor is down",
         true,
         {installed("chat", "Chat"), installed("game", "Game")},
         {"app2"},
         down},
    };
    for (const auto& c : cases) {
        SharedState state = start();
        state.config.anchor.isAnchored = c.anchored;
        make(state);
        const AddedApps added = addPickedApps(*model, Half::anchor, c.picked);
        EXPECT_EQ(anchorIds(), c.kinds) << c.name;
        EXPECT_EQ(added.refusal, c.refusal) << c.name;
        // The Anchor has no target to open, so the selection stays empty even when a pick was
        // accepted.
        EXPECT_EQ(added.selection, std::nullopt) << c.name;
        // Nothing becomes a rules target.
        EXPECT_EQ(targetIds(), std::vector<std::string>{"app1"}) << c.name;
    }
}

}  // namespace appaddingtest
}  // namespace
}  // namespace kestrova::app

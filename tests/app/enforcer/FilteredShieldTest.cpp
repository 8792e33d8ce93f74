/*
 * Drives a FilteredShield without an enforcer, by reporting refused connections and reading back
 * the log lines and cards. A report is matched to a target in the stored configuration and logged,
 * and for a target's host outside a known browser the gate then decides whether a card may appear.
 * The fixture's decision, now and installed stand for what the rest of the application would
 * supply; the callbacks read them at each call, so a test changes them between reports.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/enforcer/FilteredShield.h"
#include "foundation/Date.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova::app {
namespace {
namespace filteredshieldtest {

// The number sits in the last byte, so ids are distinct for 0 to 255.
Uuid uuid(int n) {
    Uuid::Bytes bytes{};
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

// Without a nickname the card shows the host instead, as for video.example. The rule is open from
// 09:00 to 12:00 (540 to 720) with 30 minutes a day, the figure that the used-up text quotes.
Target site(int n, std::string host, std::string nickname = "") {
    Target target;
    target.id = uuid(n);
    target.kind = TargetKind::host(std::move(host));
    target.nickname = std::move(nickname);
    target.rule = Rule{{{540, 720, Weekdays::everyDay}}, 30, std::nullopt};
    return target;
}

// Collects the cards, and ignores hiding so that the list keeps its full count.
class RecordingShield final : public Shield {
public:
    void show(const ShieldCardContent& card) override { cards.push_back(card); }
    void hide() override {}
    std::vector<ShieldCardContent> cards;
};

class KnownBrowsers final : public BrowserStep {
public:
    // Two ids are known as browsers; nullopt for the rest is what lets a card appear for them.
    std::optional<BrowserKind> kind(const std::string& appId) const override {
        if (appId == "org.mozilla.firefox")
            return BrowserKind::firefox;
        if (appId == "chromium")
            return BrowserKind::chromium;
        return std::nullopt;
    }
    std::optional<std::string> frontAddress(const std::string&, BrowserKind) override {
        return std::nullopt;
    }
    void enforceBrowser(const Decision&, const Config&, const RuntimeState&, Date) override {}
};

class FilteredShieldTest : public ::testing::Test {
protected:
    // The body runs after all members are built, filtered included, so the targets reach it
    // through the store and not at construction. The third host lies below the first, which lets a
    // test check that the more specific one wins.
    FilteredShieldTest() {
        SharedState state;
        state.config.targets = {site(1, "news.example", "News"), site(2, "video.example"),
                                site(3, "deep.news.example", "Deep news")};
        store.save(state);
    }

    // The messages of the diagnostic log, without time and tag.
    std::vector<std::string> messages() const {
        std::vector<std::string> found;
        for (const auto& line : defaults.stringList("kestrova.log.v1").value_or(
                 std::vector<std::string>{})) {
            const auto end = line.find("] ");
            found.push_back(end == std::string::npos ? line : line.substr(end + 2));
        }
        return found;
    }

    MemoryDefaultsStore defaults;
    // This clock serves the store and stays put in these tests; the spacing of cards follows now
    // instead.
    ManualClock wall{*Iso8601::parse("2026-12-14T17:00:00Z"), 5000, "America/New_York"};
    MemorySystemLog systemLog;
    SharedStore store{defaults, wall, systemLog, SharedStore::applicationIdentifier()};
    // Shared by reference with filtered, so a test can admit a card here itself, as the quitting
    // step would.
    ShieldGate gate;
    RecordingShield shield;
    KnownBrowsers browsers;
    // Handed out by reference, so a status added later is seen at the next report. It starts
    // without statuses, as before a first pass.
    Decision decision;
    // The starting value has no meaning of its own, as tests just add seconds to it.
    Date now{1'000'000};
    std::map<std::string, FilteredShield::AppLabel> installed{
        {"org.gnome.Evolution", {"Evolution", "evolution"}}};
    // Declared last because it holds on to the members above, and its callbacks capture the
    // fixture rather than copies of the values.
    FilteredShield filtered{store,
                            wall,
                            gate,
                            shield,
                            browsers,
                            [this](const std::string& id) -> std::optional<FilteredShield::AppLabel> {
                                const auto found = installed.find(id);
                                if (found == installed.end())
                                    return std::nullopt;
                                return found->second;
                            },
                            [this]() -> const Decision& { return decision; },
                            [this] { return now; }};
};

TEST_F(FilteredShieldTest, LogsEveryReportAndShowsACardOnlyOutsideBrowsers) {
    struct Case {
        const char* label;
        std::string host;
        std::string app;
        std::string line;
        std::optional<std::string> cardFor;  // the card's name; none: no card
        std::optional<std::string> icon;
    };
    // A host belongs to a target when it equals the target's host or ends in a dot and that host.
    // So img.deep.news.example fits both news.example and deep.news.example, and the longer one
    // names the card, while example alone fits none.
    const std::vector<Case> cases = {
        {"a target's host from a mail client", "news.example", "org.gnome.Evolution",
         "blocked news.example in Evolution (web filter)", "News", "evolution"},
        {"www. and any subdomain belong to the target", "www.cdn.video.example",
         "org.gnome.Evolution", "blocked www.cdn.video.example in Evolution (web filter)",
         "video.example", "evolution"},
        {"the most specific host wins", "img.deep.news.example", "org.gnome.Evolution",
         "blocked img.deep.news.example in Evolution (web filter)", "Deep news", "evolution"},
        {"an unknown identifier names itself, no icon", "news.example", "com.example.chat",
         "blocked news.example in com.example.chat (web filter)", "News", std::nullopt},
        {"no identifier", "news.example", "", "blocked news.example in an app (web filter)",
         "News", std::nullopt},
        {"a known browser gets no card", "news.example", "org.mozilla.firefox",
         "blocked news.example in org.mozilla.firefox (web filter)", std::nullopt, std::nullopt},
        {"a host of no target", "elsewhere.example", "org.gnome.Evolution",
         "web filter dropped elsewhere.example for Evolution", std::nullopt, std::nullopt},
        {"a parent of a target's host is not the target", "example", "",
         "web filter dropped example for an app", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Several cases hit the same target and now stands still, so an old gate would hold back
        // their cards. It is assigned in place because filtered refers to this very object.
        gate = ShieldGate();
        shield.cards.clear();
        defaults.remove("kestrova.log.v1");

        filtered.noteFiltered(c.host, c.app);

        EXPECT_EQ(messages(), std::vector<std::string>{c.line});
        // Stops the case before an element of an empty list is read.
        ASSERT_EQ(shield.cards.size(), c.cardFor ? 1u : 0u);
        if (c.cardFor) {
            EXPECT_EQ(shield.cards[0].name, *c.cardFor);
            EXPECT_EQ(shield.cards[0].icon, c.icon);
            // A card for a refused connection carries no grace.
            EXPECT_FALSE(shield.cards[0].grace.has_value());
        }
    }
}

TEST_F(FilteredShieldTest, OneCardPerTargetEveryEightSecondsSharedWithQuitting) {
    filtered.noteFiltered("news.example", "com.example.chat");
    now = now.adding(5);
    filtered.noteFiltered("www.news.example", "com.example.chat");
    EXPECT_EQ(shield.cards.size(), 1u);
    // Another target has its own gate.
    filtered.noteFiltered("video.example", "com.example.chat");
    // The gate goes by target and not by application: the same application gets a card for the
    // second site at once.
    EXPECT_EQ(shield.cards.size(), 2u);
    now = now.adding(4);  // 9 s after the first card
    filtered.noteFiltered("news.example", "com.example.chat");
    EXPECT_EQ(shield.cards.size(), 3u);
    // Four reports gave three cards, so the gate holds back cards and not log lines.
    EXPECT_EQ(messages().size(), 4u);  // every report is logged

    // A card the quitting step just showed for the target holds this one back.
    ASSERT_TRUE(gate.admit(uuid(2), now.adding(6)));
    // Counted from the first card, the quitting step was admitted at 15 s and this report comes at
    // 19 s, 4 s later, so it is held. Measured from this target's own card at 5 s, 14 s would have
    // passed and a card would be due.
    now = now.adding(10);
    filtered.noteFiltered("video.example", "com.example.chat");
    EXPECT_EQ(shield.cards.size(), 3u);
}

TEST_F(FilteredShieldTest, TextsAndHourglassComeFromTheLatestDecision) {
    // Before the first pass: the texts of an absent status, the blocked-all-day figure.
    filtered.noteFiltered("news.example", "");
    // Checked before the card is read, as there would be no element 0 otherwise.
    ASSERT_EQ(shield.cards.size(), 1u);
    EXPECT_EQ(shield.cards[0].title, "Blocked by Kestrova");
    EXPECT_EQ(shield.cards[0].subtitle, "This is part of a blocked category.");
    EXPECT_EQ(shield.cards[0].glass, HourglassState::blocked());

    // Gives the second target a status while the first keeps none. The next report must find it
    // without filtered being told.
    decision.statuses.emplace(uuid(2), TargetStatus::exhausted(std::nullopt));
    filtered.noteFiltered("video.example", "");
    ASSERT_EQ(shield.cards.size(), 2u);
    EXPECT_EQ(shield.cards[1].title, "Time's up for today");
    // The 30 min is the budget from the stored rule, and the site is named by its host for lack of
    // a nickname. The trailing space is part of the expected text.
    EXPECT_EQ(shield.cards[1].subtitle, "You used your 30 min for video.example. ");
    EXPECT_EQ(shield.cards[1].glass, HourglassState::usedUp());
}

TEST_F(FilteredShieldTest, ReadsTheStoredConfigurationAtEachReport) {
    filtered.noteFiltered("later.example", "");
    // Loads and extends the stored state, so the targets from the constructor stay in place.
    SharedState state = store.load();
    state.config.targets.push_back(site(4, "later.example", "Later"));
    store.save(state);
    // The same report as before now finds a target, with no call in between to announce the
    // change.
    filtered.noteFiltered("later.example", "");
    EXPECT_EQ(messages(), (std::vector<std::string>{"web filter dropped later.example for an app",
                                                    "blocked later.example in an app (web filter)"}));
    ASSERT_EQ(shield.cards.size(), 1u);
    EXPECT_EQ(shield.cards[0].name, "Later");
}

// Before the catalogue of applications has landed, nothing knows an application's name: the
// lines about its refusals wait for it, and then name it as its entry does, in their order.
// A report without an identifier has nothing to wait for.
TEST_F(FilteredShieldTest, LinesBeforeTheCatalogueLandedNameTheApplicationOnceItHas) {
    // Empties the installed applications and keeps them aside, so that no lookup finds a name
    // until they are put back.
    const auto known = std::exchange(installed, {});
    bool landed = false;
    // The condition is a callback that reads landed, so setting the variable later changes the
    // answer.
    filtered.awaitCatalogue([&] { return landed; });
    filtered.noteFiltered("news.example", "org.gnome.Evolution");
    filtered.noteFiltered("elsewhere.example", "org.gnome.Evolution");
    filtered.noteFiltered("video.example", "");
    // Of the three reports just the one without an identifier is in the log; the other two are
    // held back.
    EXPECT_EQ(messages(), std::vector<std::string>{"blocked video.example in an app (web filter)"});
    // The two cards are for news.example and video.example; elsewhere.example has no target and
    // gets none.
    EXPECT_EQ(shield.cards.size(), 2u) << "the card waits for nothing";

    // The names have to be back before catalogueLanded runs, because the waiting lines are
    // completed with what the lookup finds then.
    installed = known;
    landed = true;
    filtered.catalogueLanded();
    // Once the catalogue has landed a report is written at once, behind the lines that waited.
    filtered.noteFiltered("news.example", "org.gnome.Evolution");
    // The video line stays first although it was reported third, since it did not wait. The two
    // held lines follow in the order of their reports.
    EXPECT_EQ(messages(), (std::vector<std::string>{"blocked video.example in an app (web filter)",
                                                    "blocked news.example in Evolution (web filter)",
                                                    "web filter dropped elsewhere.example for Evolution",
                                                    "blocked news.example in Evolution (web filter)"}));
}

}  // namespace filteredshieldtest
}  // namespace
}  // namespace kestrova::app

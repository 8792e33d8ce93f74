#include <gtest/gtest.h>

#include "PlanDescription.h"

namespace kestrova {
namespace {
namespace importplanningtest {

using namespace setuptest;
using Kind = ExportedTarget::Kind;
using Tier = ExportedTarget::Tier;
using Lines = std::vector<std::string>;

ExportedTarget with(ExportedTarget e, std::optional<Rule> r, std::optional<Tier> tier = {},
                    std::optional<std::vector<std::string>> hosts = {},
                    std::optional<std::string> nickname = {}) {
    e.rule = std::move(r);
    e.utility = tier;
    e.alsoBlocks = std::move(hosts);
    e.nickname = std::move(nickname);
    return e;
}

// Managed here: a useful browser 9-17, a hazard game 20-22, an unruled chat app, a site.
SharedState here() {
    SharedState state;
    auto browser = app(1, "org.mozilla.firefox", rule(540, 1020));
    browser.nickname = "Browser";
    state.config.targets = {browser, app(2, "game", rule(1200, 1320), Utility::hazard),
                            app(3, "chat"), site(4, "news.org")};
    return state;
}

Rule manyWindows() {
    Rule made;
    made.dailyBudgetMinutes = 1440;
    for (int i = 0; i < 129; ++i) {
        made.windows.push_back(TimeWindow{i * 10, i * 10 + 5, Weekdays::everyDay});
    }
    return made;
}

struct PlanCase {
    const char* what;
    SharedState state;
    ConfigExport file;
    Lines items;
    Lines edits;
};

SharedState inTrial() {
    auto state = here();
    state.config.isInTrial = true;
    return state;
}

SharedState tierPending() {
    auto state = here();
    state.pending = {PendingChange{uuid(80), PendingKind::setUtility(uuid(2), Utility::idle),
                                   morning, morning.adding(96 * hour)}};
    return state;
}

const ExportedTarget firefox = entry(Kind::app, "org.mozilla.firefox");
const ExportedTarget game = entry(Kind::app, "game");
const ExportedTarget chat = entry(Kind::app, "chat");

TEST(ImportPlanning, plansEachKindOfEdit) {
    const PlanCase cases[] = {
        {"nothing new",
         here(),
         file({with(firefox, rule(540, 1020)), with(game, rule(1200, 1320), Tier::hazard)}),
         {},
         {}},
        {"a new app with rule, tier and two hosts",
         here(),
         file({with(entry(Kind::app, "code"), rule(540, 600), Tier::idle,
                    Lines{"a.example", "b.example"})}),
         {"code|target|now"},
         {"addTarget code", "link a.example b.example", "applyNow setRule"}},
        {"delay 48 first, then a loosened rule waits 48 hours",
         here(),
         file({with(firefox, rule(480, 1080))}, 48),
         {"Loosening delay|delay|now", "org.mozilla.firefox|rule|queued +48h"},
         {"applyNow setDelay 48", "queue setRule +48h"}},
        {"delay 12 waits the longest current delay (hazard: 96 hours)",
         here(),
         file({}, 12),
         {"Loosening delay|delay|queued +96h"},
         {"queue setDelay 12 +96h"}},
        {"in the starting period everything queued lands in an hour",
         inTrial(),
         file({with(game, rule(1200, 1380), Tier::useful)}, 12),
         {"Loosening delay|delay|queued +1h", "game|tier|queued +1h", "game|rule|queued +1h"},
         {"queue setDelay 12 +1h", "queue setUtility 1 +1h", "queue setRule +1h"}},
        {"a lower tier waits the hazard delay; the rule then waits the same",
         here(),
         file({with(game, rule(1200, 1380), Tier::useful)}),
         {"game|tier|queued +96h", "game|rule|queued +96h"},
         {"queue setUtility 1 +96h", "queue setRule +96h"}},
        {"a higher tier applies at once and lengthens the rule's delay",
         here(),
         file({with(firefox, rule(0, 1440), Tier::idle)}),
         {"org.mozilla.firefox|tier|now", "org.mozilla.firefox|rule|queued +48h"},
         {"applyNow setUtility 2", "queue setRule +48h"}},
        {"any tier change of a target without a rule applies at once",
         here(),
         file({with(chat, std::nullopt, Tier::essential)}),
         {"chat|tier|now"},
         {"applyNow setUtility 0"}},
        {"the current tier while a tier change waits cancels it",
         tierPending(),
         file({with(game, std::nullopt, Tier::hazard)}),
         {"game|tier|now"},
         {"applyNow setUtility 3"}},
        {"a tighter rule applies at once",
         here(),
         file({with(firefox, rule(600, 660))}),
         {"org.mozilla.firefox|rule|now"},
         {"applyNow setRule"}},
        {"a rule with 129 windows is skipped; the rest of the entry is planned",
         here(),
         file({with(chat, manyWindows(), std::nullopt, Lines{"chat.example"}, "Talk")}),
         {"Talk|half|now [Not blocked -> chat.example]",
          "Talk|rule|skipped: It has 129 windows. Kestrova writes at most 128."},
         {"setNickname Talk", "link chat.example"}},
        {"a budget out of range",
         here(),
         file({with(chat, rule(0, 1440, 1441))}),
         {"chat|rule|skipped: A daily budget has to be between 0 and 1440 minutes."},
         {}},
        {"hosts already covered are not linked; one listed twice is linked twice",
         here(),
         file({with(chat, std::nullopt, std::nullopt,
                    Lines{"news.org", "sport.news.org", "not a host", "x.org", "x.org"})}),
         {"chat|half|now [Not blocked -> x.org and x.org]"},
         {"link x.org x.org"}},
        {"a website linked by an earlier entry is listed more than once",
         here(),
         file({with(chat, std::nullopt, std::nullopt, Lines{"talk.org"}),
               entry(Kind::website, "talk.org")}),
         {"chat|half|now [Not blocked -> talk.org]",
          "talk.org|target|skipped: The file lists it more than once."},
         {"link talk.org"}},
        {"an existing target named twice",
         here(),
         file({with(chat, std::nullopt, Tier::idle), with(chat, std::nullopt, Tier::hazard)}),
         {"chat|tier|now", "chat|target|skipped: The file lists it more than once."},
         {"applyNow setUtility 2"}},
        {"a first nickname has no line; a changed one has",
         here(),
         file({with(chat, std::nullopt, std::nullopt, std::nullopt, " Talk "),
               with(firefox, std::nullopt, std::nullopt, std::nullopt, "Web")}),
         {"Web|name|now [Browser -> Web]"},
         {"setNickname Talk", "setNickname Web"}},
        {"a new target's nickname is written as given, then trimmed",
         here(),
         file({with(entry(Kind::app, "code"), std::nullopt, std::nullopt, std::nullopt, " Work ")}),
         {" Work |target|now", " Work |name|now [ Work  -> Work]"},
         {"addTarget code", "setNickname Work"}},
    };
    for (const auto& c : cases) {
        const auto plan = planFor(c.file, c.state);
        EXPECT_EQ(describeItems(plan), c.items) << c.what;
        EXPECT_EQ(describeEdits(plan), c.edits) << c.what;
    }
}

TEST(ImportPlanning, checksTheDelayLimits) {
    const std::pair<const char*, Lines> cases[] = {
        {"delay-0.json",
         {"Loosening delay|delay|skipped: The file says 0 hours, and the delay runs from 1 to "
          "168."}},
        {"delay-1.json", {"Loosening delay|delay|queued +24h"}},
        {"delay-168.json", {"Loosening delay|delay|now"}},
        {"delay-169.json",
         {"Loosening delay|delay|skipped: The file says 169 hours, and the delay runs from 1 "
          "to 168."}},
    };
    for (const auto& [name, items] : cases) {
        SharedState state;
        EXPECT_EQ(describeItems(planFor(ConfigImport::read(fixture(name)), state)), items) << name;
    }
}

TEST(ImportPlanning, buildsTheNewTargetAndTheReviewLines) {
    auto code = with(entry(Kind::app, "code"), rule(540, 600), Tier::idle);
    code.name = "Visual Studio Code";
    const auto wall = morning.adding(-7200);  // the wall clock may differ from trusted now
    const auto state = here();
    const auto exported = file({code});
    const auto plan = ConfigImport::plan(exported, ConfigImport::matches(exported, state.config),
                                         state, morning, wall, newYork());
    const auto& added = plan.edits.at(0).as<ImportPlan::Edit::AddTarget>()->target;
    EXPECT_EQ(added.kind, TargetKind::macApp("code"));
    EXPECT_EQ(added.systemName, "Visual Studio Code");
    EXPECT_EQ(added.utilityLevel, Utility::idle);
    EXPECT_EQ(added.addedAt, wall);
    EXPECT_FALSE(added.rule);
    EXPECT_EQ(plan.items.at(0).delta->now, "Not managed by Kestrova");
    EXPECT_EQ(plan.untouched, (Lines{"Browser", "game", "chat", "news.org"}));
    EXPECT_EQ(plan.plannedAt, morning);
    EXPECT_EQ(plan.exportedAt, exported.exportedAt);
}

TEST(ImportPlanning, reportsATargetThatIsGone) {
    const auto exported = file({chat});
    const std::vector<ImportMatch> stale{{chat, ImportResolution::existing(uuid(77))}};
    const auto state = here();
    const auto plan = ConfigImport::plan(exported, stale, state, morning, morning, newYork());
    EXPECT_EQ(describeItems(plan), Lines{"chat|target|skipped: Kestrova no longer has it."});
}

TEST(ImportPlanning, findsTheFirstProblemOfARule) {
    auto byWeekday = rule(0, 1440, 2000);
    byWeekday.budgetByWeekday = std::vector<std::int64_t>{0, 60, 60, 60, 60, 60, 1440};
    auto negative = byWeekday;
    negative.budgetByWeekday->at(3) = -1;
    const std::pair<Rule, std::optional<std::string>> cases[] = {
        {rule(540, 600), std::nullopt},
        {byWeekday, std::nullopt},
        {negative, "A daily budget has to be between 0 and 1440 minutes."},
        {rule(540, 550), rule(540, 550).validationError()},
    };
    for (const auto& [checked, problem] : cases) {
        EXPECT_EQ(ConfigImport::problem(checked), problem);
    }
    EXPECT_TRUE(ConfigImport::problem(rule(540, 550)));
}

}  // namespace importplanningtest
}  // namespace
}  // namespace kestrova

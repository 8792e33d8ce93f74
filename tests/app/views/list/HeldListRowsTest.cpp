// The Anchor half's list worked out from a configuration: the card per scope and
// state, the held names, the badges and the menus, and the offer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../model/ModelFixture.h"
#include "app/views/list/HeldListRows.h"
#include "foundation/Calendar.h"

namespace kestrova::app {
namespace {
namespace heldlistrowstest {

using testing::app;
using testing::rule;
using testing::uuid;
using Scope = AnchorProfile::Scope;

// The calendar's answer is optional and is dereferenced here without a check, so the parts must
// name a real local time: 10:00 on a Monday morning in New York. The value is copied out of the
// temporary, and every call to content in these tests passes it as the current time.
const Date monday = *Calendar("America/New_York").date({2026, 12, 14, 10, 0, 0, 0});

// Stands in for the lookup of installed applications. The closure captures its own copy of the
// map, so it stays usable after the argument is gone. An identifier that is not in the map gives
// nullopt, and an empty map means that no name is known at all.
HeldListRows::InstalledName installed(std::map<std::string, std::string> names) {
    return [names](const std::string& id) -> std::optional<std::string> {
        const auto found = names.find(id);
        return found == names.end() ? std::nullopt : std::optional(found->second);
    };
}

// The three targets differ on purpose: the first is an application with a rule and a nickname, the
// second is turned into a website with a rule and a nickname, and the third has neither rule nor
// nickname. Tests change their own copy, and the positions 0, 1 and 2 go with uuid(1), uuid(2) and
// uuid(3).
Config withTargets() {
    Config config;
    config.targets = {app(1, rule(60)), app(2, rule(30)), app(3)};
    config.targets[0].nickname = "Evening Videos";
    config.targets[1].kind = TargetKind::host("news.example");
    config.targets[1].nickname = "News";
    return config;
}

// The card per scope, state and filter: the label, the rows, the empty line, the add
// button and the offer.
TEST(HeldListRows, CardPerScopeAndState) {
    // These two equal the own kinds of the first and second target, so a listed kind finds its
    // target by comparison.
    const TargetKind videos = TargetKind::macApp("app1");
    const TargetKind news = TargetKind::host("news.example");
    struct Case {
        const char* name;
        Scope scope;
        std::vector<TargetKind> kinds;
        bool holding;
        std::string filter;
        // False leaves the configuration without targets, and so without any rule that could be
        // offered.
        bool withTargets;
        const char* label;
        std::vector<std::string> rows;
        // Without a value the card has no empty line, which is expected wherever rows are listed.
        std::optional<std::string> empty;
        // Without a value there is no add button, which is expected exactly in the cases that
        // hold.
        std::optional<std::string> add;
        bool offer;
    };
    // The offer appears in the first case alone: scope chosen, nothing listed, not holding, and
    // rules to take kinds from. The next two cases drop the rules or change the scope, and
    // "holding an empty list" changes only the holding; each loses the offer. A filter without a
    // match replaces the empty line but keeps the add button.
    const std::vector<Case> cases = {
        {"empty, chosen, rules to offer",
         Scope::chosen,
         {},
         false,
         "",
         true,
         "Held",
         {},
         "Nothing held yet.",
         "Choose apps",
         true},
        {"empty, chosen, no rules",
         Scope::chosen,
         {},
         false,
         "",
         false,
         "Held",
         {},
         "Nothing held yet.",
         "Choose apps",
         false},
        {"empty, everything except",
         Scope::everythingExcept,
         {},
         false,
         "",
         true,
         "Stays open",
         {},
         "Nothing stays open.",
         "Choose what stays open",
         false},
        {"one kind, chosen",
         Scope::chosen,
         {videos},
         false,
         "",
         true,
         "Held",
         {"Evening Videos"},
         std::nullopt,
         "Add to the list",
         false},
        {"one kind, everything except",
         Scope::everythingExcept,
         {news},
         false,
         "",
         true,
         "Stays open",
         {"news.example"},
         std::nullopt,
         "Add to what stays open",
         false},
        {"holding",
         Scope::chosen,
         {videos, news},
         true,
         "",
         true,
         "Held",
         {"Evening Videos", "news.example"},
         std::nullopt,
         std::nullopt,
         false},
        {"holding an empty list",
         Scope::chosen,
         {},
         true,
         "",
         true,
         "Held",
         {},
         "Nothing held yet.",
         std::nullopt,
         false},
        {"filter matches nothing",
         Scope::chosen,
         {videos},
         false,
         "zzz",
         true,
         "Held",
         {},
         "Nothing matches \u201Czzz\u201D.",
         "Add to the list",
         false},
        {"lower case finds the nickname",
         Scope::chosen,
         {videos, news},
         false,
         "videos",
         true,
         "Held",
         {"Evening Videos"},
         std::nullopt,
         "Add to the list",
         false},
        {"a host is found by its host only",
         Scope::chosen,
         {videos, news},
         false,
         "News",
         true,
         "Held",
         {"news.example"},
         std::nullopt,
         "Add to the list",
         false},
        {"a kind listed twice",
         Scope::chosen,
         {videos, videos},
         false,
         "",
         true,
         "Held",
         {"Evening Videos", "Evening Videos"},
         std::nullopt,
         "Add to the list",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = c.withTargets ? withTargets() : Config{};
        config.anchor.scope = c.scope;
        config.anchor.kinds = c.kinds;
        config.anchor.isAnchored = c.holding;
        // The lookup knows no application, so "Evening Videos" can only come from the target's
        // nickname.
        const auto content = HeldListRows::content(config, monday, c.filter, installed({}));
        EXPECT_EQ(content.label, c.label);
        // Collecting the names in row order lets one comparison cover order, filtering and
        // repeats: {videos, videos} must give two rows.
        std::vector<std::string> names;
        for (const auto& row : content.rows) {
            names.push_back(row.name);
            // Removing is allowed exactly while the Anchor does not hold, whichever scope is set.
            EXPECT_EQ(row.removable, !c.holding);
        }
        EXPECT_EQ(names, c.rows);
        EXPECT_EQ(content.emptyText, c.empty);
        EXPECT_EQ(content.addButton, c.add);
        EXPECT_EQ(content.offer, c.offer);
    }
}

// Names, badges and menus: the name looks only at a target's own kind, the badge
// and the menu at its further kinds too.
TEST(HeldListRows, RowsPerTarget) {
    Config config = withTargets();
    // The third target has no rule, so this kind is covered by a target and still gets no badge.
    config.targets[2].also = std::vector{TargetKind::macApp("org.example.player")};
    config.targets[0].also = std::vector{TargetKind::macApp("org.example.editor")};
    // The order matters, since row i is compared with entry i both here and in the expected list.
    config.anchor.kinds = {TargetKind::macApp("app1"),
                           TargetKind::macApp("org.example.editor"),
                           TargetKind::macApp("org.example.player"),
                           TargetKind::macApp("org.example.mail"),
                           TargetKind::macApp("org.example.gone"),
                           TargetKind::host("news.example")};
    // "org.example.gone" is left out so that its row has to fall back to the identifier.
    const auto names = installed({{"org.example.editor", "Editor"},
                                  {"org.example.mail", "Mail"},
                                  {"org.example.player", "Player"}});
    using Action = HeldListRows::MenuAction;
    struct Expected {
        std::string name;
        bool ruled;
        HeldListRows::Menu menu;
    };
    // Editor is a further kind of the first target: it keeps its installed name instead of
    // "Evening Videos", yet has that target's badge and menu. Player leads to uuid(3) because a
    // target exists, while Mail has none and gets openNewRule without an id. The website shows its
    // host, not the nickname "News".
    const std::vector<Expected> expected = {
        {"Evening Videos", true, {"Open its rule", Action::openRule, uuid(1)}},
        {"Editor", true, {"Open its rule", Action::openRule, uuid(1)}},
        {"Player", false, {"Give it hours too", Action::openRule, uuid(3)}},
        {"Mail", false, {"Give it hours too", Action::openNewRule, std::nullopt}},
        {"org.example.gone", false, {"Give it hours too", Action::openNewRule, std::nullopt}},
        {"news.example", true, {"Open its rule", Action::openRule, uuid(2)}},
    };
    const auto content = HeldListRows::content(config, monday, "", names);
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(content.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(content.rows[i].kind, config.anchor.kinds[i]);
        EXPECT_EQ(content.rows[i].name, expected[i].name);
        EXPECT_EQ(content.rows[i].ruled, expected[i].ruled);
        EXPECT_EQ(content.rows[i].menu, expected[i].menu);
    }
}

// The offer lists every kind of every target with a rule, own kind first, no repeats.
TEST(HeldListRows, OfferListsWhatTheRulesBlock) {
    Config config = withTargets();
    // news.example is also the second target's own kind, so it is met twice. It must appear once,
    // at the place where the first target brings it in, and app3 must be absent because its target
    // has no rule.
    config.targets[0].also =
        std::vector{TargetKind::host("videos.example"), TargetKind::host("news.example")};
    EXPECT_EQ(
        HeldListRows::offeredKinds(config),
        (std::vector<TargetKind>{TargetKind::macApp("app1"), TargetKind::host("videos.example"),
                                 TargetKind::host("news.example")}));
}

}  // namespace heldlistrowstest
}  // namespace
}  // namespace kestrova::app

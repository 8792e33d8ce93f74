// Which pane the Rules half's detail shows, and the guide's control for its live step.
#include <gtest/gtest.h>

#include "../../model/ModelFixture.h"
#include "app/views/detail/DetailRows.h"
#include "foundation/Calendar.h"

namespace kestrova::app {
namespace {
namespace detailrowstest {

using testing::app;
using testing::rule;
using testing::uuid;
using Pane = DetailRows::Pane;
using Kind = DetailRows::GuideAction::Kind;

// Takes the list by value and moves it in, so each table row or test can build a Config inline.
// Every field but the targets keeps its default.
Config withTargets(std::vector<Target> targets) {
    Config config;
    config.targets = std::move(targets);
    return config;
}

// Each row feeds one guide to both choose and guideAction. The rows fix the precedence: a
// selection that names a target wins, then the guide until it is finished, then the hero. The
// finished flag alone is not enough, because with no targets, or none with a rule, the guide shows
// even when it is true. One ruled target is enough for Kind::done, although app(2) in that row
// still has no rule.
TEST(DetailRows, ChoiceAndGuideAction) {
    const struct Case {
        const char* name;
        Config config;
        bool finished;
        std::optional<Uuid> selection;
        DetailRows::Choice choice;
        // Empty when the guide has no live step left. It doesn't depend on the selection: with
        // target 2 open in the editor, the action is still writeRule for target 1.
        std::optional<Kind> action;
        // The target the action would open, set for writeRule alone. Add and done carry none, and
        // rows without an action never compare it.
        std::optional<Uuid> ruleFor;
    } cases[] = {
        {"no targets",
         {},
         false,
         std::nullopt,
         {Pane::guide, std::nullopt},
         Kind::add,
         std::nullopt},
        {"no targets after the guide was finished",
         {},
         true,
         std::nullopt,
         {Pane::guide, std::nullopt},
         Kind::add,
         std::nullopt},
        {"targets without rules: the first in list order",
         withTargets({app(3), app(2), app(1)}),
         false,
         std::nullopt,
         {Pane::guide, std::nullopt},
         Kind::writeRule,
         uuid(3)},
        {"all rules removed after Done",
         withTargets({app(1), app(2)}),
         true,
         std::nullopt,
         {Pane::guide, std::nullopt},
         Kind::writeRule,
         uuid(1)},
        {"a rule, guide not finished",
         withTargets({app(1, rule(60)), app(2)}),
         false,
         std::nullopt,
         {Pane::guide, std::nullopt},
         Kind::done,
         std::nullopt},
        {"finished",
         withTargets({app(1, rule(60)), app(2)}),
         true,
         std::nullopt,
         {Pane::hero, std::nullopt},
         std::nullopt,
         std::nullopt},
        {"a selection opens its editor over the guide",
         withTargets({app(1), app(2)}),
         false,
         uuid(2),
         {Pane::editor, uuid(2)},
         Kind::writeRule,
         uuid(1)},
        {"a selection that names no target is passed over",
         withTargets({app(1, rule(60))}),
         true,
         uuid(9),
         {Pane::hero, std::nullopt},
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const HalfGuide guide = HalfGuide::macRules(c.config, c.finished);
        EXPECT_EQ(DetailRows::choose(guide, c.config, c.selection), c.choice) << c.name;
        const auto action = DetailRows::guideAction(guide, c.config);
        // Folds presence and kind into one comparison, so a missing action and a wrong kind both
        // fail here under the case's name.
        EXPECT_EQ(action ? std::optional<Kind>(action->kind) : std::nullopt, c.action) << c.name;
        if (action) {
            EXPECT_EQ(action->target, c.ruleFor) << c.name;
        }
    }
}

// Walks the guide's three live steps in order, with no targets, one unruled target, then one ruled
// target, all with the guide unfinished. Each ASSERT_TRUE stops the test before an empty optional
// is dereferenced.
TEST(DetailRows, GuideButtons) {
    const Config none;
    const auto add = DetailRows::guideAction(HalfGuide::macRules(none, false), none);
    ASSERT_TRUE(add);
    EXPECT_EQ(add->title, "Add an app or website");
    EXPECT_EQ(add->symbol, "plus");
    const Config unruled = withTargets({app(1)});
    const auto write = DetailRows::guideAction(HalfGuide::macRules(unruled, false), unruled);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->title, "Write the rule");
    EXPECT_EQ(write->symbol, "hourglass");
    const Config ruled = withTargets({app(1, rule(60))});
    const auto done = DetailRows::guideAction(HalfGuide::macRules(ruled, false), ruled);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title, "Done");
    EXPECT_EQ(done->symbol, std::nullopt);
}

TEST(DetailRows, HeroPagesLandDueChangesOnACopyAndFollowTheGroups) {
    const Calendar calendar("America/New_York", "en_US");
    const Date monday = *calendar.date({2026, 12, 14, 10, 0, 0, 0});
    // Window bounds are minutes after midnight. At 10:00, minute 600, the window 1080 to 1200 is
    // still ahead, while 540 to 720 is already open.
    SharedState state;
    // Listed: closed until 18:00, no rule, open until 17:00, open until 12:00.
    state.config.targets = {app(1, rule(60, 18 * 60, 20 * 60)), app(2), app(3, rule(60)),
                            app(4, rule(60, 9 * 60, 12 * 60))};
    // A due change gives target 2 a rule that is open now.
    state.pending.push_back(PendingChange{uuid(50), PendingKind::setRule(uuid(2), rule(30)),
                                          monday.adding(-7200), monday.adding(-60)});
    // Copied once the pending change is in place, so the last check would catch heroPages landing
    // that change in the caller's state or dropping it from the pending list.
    const SharedState before = state;

    const DetailRows::HeroPages pages =
        DetailRows::heroPages(state, monday, "America/New_York", calendar);
    // Target 4 closes at 12:00 and leads. Targets 2 and 3 both close at 17:00 and keep their list
    // order, and target 1 opens only at 18:00.
    std::vector<Uuid> order;
    for (const Target& target : pages.targets) {
        order.push_back(target.id);
    }
    // Open first, the window that closes first leading; then later today.
    EXPECT_EQ(order, (std::vector<Uuid>{uuid(4), uuid(2), uuid(3), uuid(1)}));
    // In the state passed in, target 2 has no rule, so an open status can come only from the
    // landed change.
    EXPECT_TRUE(pages.statuses.at(uuid(2)).isOpen());
    EXPECT_EQ(state, before);  // nothing written
}

// The argument is the loosening delay in hours, and 24 has to read as "1 day" in the sentence.
TEST(DetailRows, EmptyStateWords) {
    const DetailRows::Empty words = DetailRows::empty(24);
    EXPECT_EQ(words.headline, "Start with the worst offender.");
    EXPECT_EQ(words.sentence,
              "Each app or website gets allowed windows and a daily minute budget. Tightening "
              "applies instantly; loosening waits 1 day.");
    EXPECT_EQ(words.addApp, "Add app\u2026");
    EXPECT_EQ(words.addSite, "Add website\u2026");
}

}  // namespace detailrowstest
}  // namespace
}  // namespace kestrova::app

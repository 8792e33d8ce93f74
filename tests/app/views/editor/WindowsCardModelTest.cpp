// The windows card's operations on the rule editor: adding windows, the copy menu and
// the budget caption.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "app/views/editor/RuleEditorModel.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app {
namespace {
namespace windowscardmodeltest {

using testing::editorCalendar;
using testing::editorTarget;
using testing::editorUuid;
using testing::RecordingBackend;
using testing::workdayRule;

// The backend is declared before the editor that is built on it, so it is destroyed after it.
class WindowsCardModelTest : public ::testing::Test {
protected:
    // The targets go into the backend first because load() runs right here. The model edits target
    // 1, so each list passed in needs a target with that number. Calling open again replaces the
    // model, and a reference returned earlier must not be used after that.
    RuleEditorModel& open(std::vector<Target> targets) {
        backend.state_.config.targets = std::move(targets);
        editor.emplace(backend, editorUuid(1), editorCalendar());
        editor->load();
        return *editor;
    }

    RecordingBackend backend;
    std::optional<RuleEditorModel> editor;
};

// Starting from no drafts, four calls give 20:00 to 22:00, then 22:00 to 23:00, then 23:00 to
// 24:00. With the evening full, the fourth starts again at midnight with 0 to 60. The budget
// caption changes too, since without windows the budget counts for the whole day.
TEST_F(WindowsCardModelTest, AddWindowFillsTheEveningThenWrapsToMorning) {
    RuleEditorModel& e = open({editorTarget(1, Rule{{}, 60, std::nullopt})});
    EXPECT_EQ(e.budgetCaption(), "for the whole day");
    const std::vector<TimeWindow> expected = {{1200, 1320}, {1320, 1380}, {1380, 1440}, {0, 60}};
    std::vector<TimeWindow> added;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A copy, because addWindow changes the list it is compared with.
        const auto before = e.drafts;
        ASSERT_TRUE(e.addWindow());
        ASSERT_EQ(e.drafts.size(), before.size() + 1);
        for (const DraftWindow& draft : e.drafts) {
            // The new draft is found by its id and not by its place, since the list is kept in
            // order of time and the new one need not be last.
            const bool old = std::any_of(before.begin(), before.end(),
                                         [&](const DraftWindow& b) { return b.id == draft.id; });
            if (!old) {
                added.push_back(draft.window);
            }
        }
    }
    // This list holds the windows in the order they were added, so 0 to 60 comes last here
    // although it stands first among the drafts.
    EXPECT_EQ(added, expected);
    EXPECT_EQ(e.budgetCaption(), "across all windows");
    EXPECT_EQ(e.drafts.front().window, (TimeWindow{0, 60}));  // shown in order
}

// The new window begins where the last draft ends and takes over its days: 540 to 1020 on workdays
// leads to 1020 to 1080 on workdays. A draft without days gives no such end to follow, so the new
// one starts at 720, not at 600. With 0 to 1430 taken, 1440 - 1430 = 10 minutes are left and
// nothing is added.
TEST_F(WindowsCardModelTest, AddWindowFollowsTheLastDraftsDays) {
    struct Case {
        const char* name;
        std::vector<TimeWindow> windows;
        // Empty when addWindow must return false and leave the number of drafts as it was.
        std::optional<TimeWindow> added;
    };
    const std::vector<Case> cases = {
        {"after a workday window",
         {{540, 1020, Weekdays::workdays}},
         TimeWindow{1020, 1080, Weekdays::workdays}},
        {"no free stretch", {{0, 1440, Weekdays::everyDay}}, std::nullopt},
        {"a draft on no day starts at noon",
         {{540, 600, Weekdays()}},
         TimeWindow{720, 780, Weekdays()}},
        {"ten minutes left is not enough", {{0, 1430, Weekdays::monday}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleEditorModel& e = open({editorTarget(1, Rule{c.windows, 60, std::nullopt})});
        const auto before = e.drafts;
        EXPECT_EQ(e.addWindow(), c.added.has_value());
        if (!c.added) {
            EXPECT_EQ(e.drafts.size(), before.size());
            continue;
        }
        ASSERT_EQ(e.drafts.size(), before.size() + 1);
        EXPECT_TRUE(std::any_of(e.drafts.begin(), e.drafts.end(),
                                [&](const DraftWindow& d) { return d.window == *c.added; }));
    }
}

// Without drafts a suggested first rule's window comes first.
TEST_F(WindowsCardModelTest, AddWindowTakesTheSuggestedWindow) {
    // The target has no rule of its own; setting its tier is what the suggestion follows from.
    RuleEditorModel& e = open({editorTarget(1)});
    e.setTier(Utility::hazard);
    const auto suggested = e.ruleSuggestion();
    // Stops the test here if there is no suggestion or it has no window, as both are dereferenced
    // below.
    ASSERT_TRUE(suggested && suggested->window);
    // Cleared so that addWindow meets an empty list, whatever drafts the steps before have left.
    e.drafts.clear();
    ASSERT_TRUE(e.addWindow());
    ASSERT_EQ(e.drafts.size(), 1U);
    EXPECT_EQ(e.drafts[0].window, *suggested->window);
}

// Edits go by the draft's id, not by its index. Changing a window keeps the id, and removing the
// first draft moves the second to index 0 with its id unchanged.
TEST_F(WindowsCardModelTest, RowsEditAndRemoveTheirOwnDraft) {
    RuleEditorModel& e = open({editorTarget(
        1, Rule{{{540, 600, Weekdays::monday}, {780, 840, Weekdays::monday}}, 60, std::nullopt})});
    // Both ids are copied before the edits, since the indexes no longer fit after the removal.
    const Uuid first = e.drafts[0].id;
    const Uuid second = e.drafts[1].id;
    e.setDraftWindow(second, TimeWindow{780, 900, Weekdays::tuesday});
    EXPECT_EQ(e.drafts[1].window, (TimeWindow{780, 900, Weekdays::tuesday}));
    EXPECT_EQ(e.drafts[1].id, second);
    e.removeDraft(first);
    ASSERT_EQ(e.drafts.size(), 1U);
    EXPECT_EQ(e.drafts[0].id, second);
}

// Only other targets whose rule ever opens are offered, after the suggested rule.
TEST_F(WindowsCardModelTest, TheCopyMenu) {
    // Each target but the last fails for its own reason: 1 is the one being edited, 2 has no rule,
    // 3 has a budget of 0 and 4 has a window on no day. That leaves 5 as the single candidate.
    Target neverBudget = editorTarget(3, Rule{{}, 0, std::nullopt});
    Target noDays = editorTarget(4, Rule{{{540, 600, Weekdays()}}, 60, std::nullopt});
    Target good = editorTarget(5, workdayRule(45));
    good.nickname = "Mail";
    RuleEditorModel& e = open({editorTarget(1), editorTarget(2), neverBudget, noDays, good});
    ASSERT_EQ(e.copyCandidates().size(), 1U);
    EXPECT_EQ(e.copyCandidates()[0].id, editorUuid(5));
    auto items = e.copyItems();
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].title, "Mail \u00b7 " + TimeFormat::rule(workdayRule(45), editorCalendar()));
    EXPECT_FALSE(items[0].isSuggestion);

    e.setTier(Utility::hazard);
    // Before the tier was set the menu held one item that was no suggestion; now the suggestion is
    // put in front and the copied rule moves from index 0 to 1.
    const auto suggested = e.ruleSuggestion();
    ASSERT_TRUE(suggested);
    items = e.copyItems();
    ASSERT_EQ(items.size(), 2U);
    // Builds the rule that the first item should carry. A suggestion without a window leaves the
    // list empty, which is a rule for the whole day.
    Rule starting{{}, suggested->budgetMinutes, std::nullopt};
    if (suggested->window) {
        starting.windows.push_back(*suggested->window);
    }
    EXPECT_EQ(items[0].title,
              "Kestrova's starting rule \u00b7 " + TimeFormat::rule(starting, editorCalendar()));
    EXPECT_EQ(items[0].rule, starting);
    EXPECT_TRUE(items[0].isSuggestion);

    // Adopting an item takes its windows and budget.
    e.adopt(items[1].rule);
    EXPECT_EQ(e.draft(), workdayRule(45));
}

// The second target is there so that the answer depends on the draft alone.
TEST_F(WindowsCardModelTest, TheApplyRowWantsAValidDraft) {
    RuleEditorModel& e = open({editorTarget(1, workdayRule(60)), editorTarget(2)});
    EXPECT_TRUE(e.canApplyToOthers());
    // Written straight into the draft and not through setDraftWindow, so canApplyToOthers has to
    // judge the drafts as they are when it is called.
    e.drafts[0].window.endMinute = 545;
    EXPECT_FALSE(e.canApplyToOthers());
}

}  // namespace windowscardmodeltest
}  // namespace
}  // namespace kestrova::app

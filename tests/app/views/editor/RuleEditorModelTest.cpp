// The rule editor's state, loading, save preview and save paths, on a recording backend.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "app/views/editor/RuleEditorModel.h"
#include "core/model/AppUtility.h"
#include "core/policy/TimeFormat.h"
#include "ui/Symbols.h"

namespace kestrova::app {
namespace {
namespace ruleeditormodeltest {

using testing::editorCalendar;
using testing::EditorCall;
using testing::editorTarget;
using testing::editorUuid;
using testing::pendingChange;
using testing::RecordingBackend;
using testing::workdayRule;
using Case = RuleEditorModel::Effect::Case;

// Counted in seconds, the unit Date::adding is given here, so 24 * hour is 86,400.
constexpr double hour = 3600;

// Drops the row ids, which would make otherwise equal drafts differ, and keeps the order, so a
// comparison with plain windows also pins the order of the rows.
std::vector<TimeWindow> windowsOf(const std::vector<DraftWindow>& drafts) {
    std::vector<TimeWindow> result;
    for (const DraftWindow& draft : drafts) {
        result.push_back(draft.window);
    }
    return result;
}

// Holds one recording backend and the editor built on it. A test shapes backend.state_, calls
// open(), edits the returned model and then reads either the model or the calls that the backend
// recorded.
class RuleEditorModelTest : public ::testing::Test {
protected:
    // The editor of target 1, loaded.
    RuleEditorModel& open(Target target) {
        // The target goes in front of those a test has already placed. A second open() on the same
        // state would leave two targets numbered 1, so tests that open more than once reset state_
        // in between.
        backend.state_.config.targets.insert(backend.state_.config.targets.begin(),
                                             std::move(target));
        // emplace destroys the previous model, so a reference from an earlier open() must not be
        // used after this. It also means that no edit or saved message carries over from one case
        // to the next.
        editor.emplace(backend, editorUuid(1), editorCalendar());
        // The draft is filled here from the state as it stands, so waiting changes that the draft
        // should show have to be queued before open() is called.
        editor->load();
        return *editor;
    }
    // Formats a moment relative to the backend's clock with the same formatter and calendar the
    // expectations use elsewhere, so the texts hold whatever now_ is.
    std::string at(double hoursAhead) const {
        return TimeFormat::dateAndTime(backend.now_.adding(hoursAhead * hour), editorCalendar());
    }

    // Declared before the editor and so destroyed after it; the model goes on consulting this
    // backend after it has been built.
    RecordingBackend backend;
    // Empty until open(), because the model can only be built once the test has arranged the state
    // it loads from.
    std::optional<RuleEditorModel> editor;
};

// --- Loading ---------------------------------------------------------------------------

struct LoadCase {
    const char* name;
    std::optional<Rule> rule;
    // The tier stored on the target. With none stored and none queued, the editor shows useful.
    std::optional<Utility> stored;
    // Queued in this order, which matters when two changes concern the same rule.
    std::vector<PendingKind> pending;
    // The rows as the user sees them: a night is one row here, even where the rule stores it as
    // two windows.
    std::vector<TimeWindow> drafts;
    std::int64_t budget;
    // True only when the weekday budgets differ; seven equal ones load as a single shared budget.
    bool budgetByDay;
    // Filled even when budgetByDay is false, in which case the shared budget is repeated seven
    // times.
    std::vector<std::int64_t> dayBudgets;
    // True in the cases whose windows cover only some weekdays, false in those without windows.
    bool byDay;
    Utility tier;
    // Also the expected answer of canSave(), since the drafts in this table are all valid.
    bool hasChanges;
};

// Loading takes the first waiting rule or tier for this target if there is one, then the stored
// value, then a default. A target without a rule starts at a budget of 30 and already counts as
// changed, so that this start can be saved as its first rule.
TEST_F(RuleEditorModelTest, LoadsFromTheTargetAndWhatWaitsForIt) {
    const Rule perDay{{}, 60, std::vector<std::int64_t>{60, 60, 60, 60, 60, 90, 90}};
    const Rule sameDays{{}, 45, std::vector<std::int64_t>(7, 45)};
    // A night from 22:00 to 06:00 as it is stored: 1320 to 1440 on workdays, then 0 to 360 on the
    // days shifted by one, so Friday's night ends on Saturday morning. Loading has to join the
    // halves into the single row 1320 to 360 on workdays.
    const Rule night{{{1320, 1440, Weekdays::workdays}, {0, 360, Weekdays::workdays.shifted(1)}},
                     1440,
                     std::nullopt};
    const std::vector<LoadCase> cases = {
        {"no rule",
         std::nullopt,
         std::nullopt,
         {},
         {},
         30,
         false,
         std::vector<std::int64_t>(7, 30),
         false,
         Utility::useful,
         true},
        {"no rule, stored tier",
         std::nullopt,
         Utility::idle,
         {},
         {},
         30,
         false,
         std::vector<std::int64_t>(7, 30),
         false,
         Utility::idle,
         true},
        {"rule",
         workdayRule(60),
         std::nullopt,
         {},
         {{540, 1020, Weekdays::workdays}},
         60,
         false,
         std::vector<std::int64_t>(7, 60),
         true,
         Utility::useful,
         false},
        {"per-weekday budgets",
         perDay,
         std::nullopt,
         {},
         {},
         60,
         true,
         {60, 60, 60, 60, 60, 90, 90},
         false,
         Utility::useful,
         false},
        {"seven equal budgets",
         sameDays,
         std::nullopt,
         {},
         {},
         45,
         false,
         std::vector<std::int64_t>(7, 45),
         false,
         Utility::useful,
         false},
        // Never allowed stays never allowed: no loosening to a default nobody chose.
        {"never allowed",
         workdayRule(0),
         std::nullopt,
         {},
         {{540, 1020, Weekdays::workdays}},
         0,
         false,
         std::vector<std::int64_t>(7, 0),
         true,
         Utility::useful,
         false},
        {"overnight pair",
         night,
         std::nullopt,
         {},
         {{1320, 360, Weekdays::workdays}},
         1440,
         false,
         std::vector<std::int64_t>(7, 1440),
         true,
         Utility::useful,
         false},
        {"first queued rule",
         workdayRule(30),
         std::nullopt,
         {PendingKind::setRule(editorUuid(1), workdayRule(90)),
          PendingKind::setRule(editorUuid(1), workdayRule(120))},
         {{540, 1020, Weekdays::workdays}},
         90,
         false,
         std::vector<std::int64_t>(7, 90),
         true,
         Utility::useful,
         false},
        {"queued tier",
         workdayRule(30),
         Utility::idle,
         {PendingKind::setUtility(editorUuid(1), Utility::essential)},
         {{540, 1020, Weekdays::workdays}},
         30,
         false,
         std::vector<std::int64_t>(7, 30),
         true,
         Utility::essential,
         false},
        {"another target's queue",
         workdayRule(30),
         std::nullopt,
         {PendingKind::setRule(editorUuid(2), workdayRule(90))},
         {{540, 1020, Weekdays::workdays}},
         30,
         false,
         std::vector<std::int64_t>(7, 30),
         true,
         Utility::useful,
         false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by the whole loop, so the targets and queue of the previous case
        // must go first.
        backend.state_ = {};
        for (const PendingKind& kind : c.pending) {
            // Pushed in table order. With 90 queued ahead of 120, the editor is expected to show
            // 90; a change queued for target 2 must leave this draft at 30.
            backend.state_.pending.push_back(pendingChange(kind, backend.now_.adding(hour)));
        }
        RuleEditorModel& e = open(editorTarget(1, c.rule, c.stored));
        EXPECT_TRUE(e.loaded);
        EXPECT_EQ(windowsOf(e.drafts), c.drafts);
        EXPECT_EQ(e.budget, c.budget);
        EXPECT_EQ(e.budgetByDay, c.budgetByDay);
        EXPECT_EQ(e.dayBudgets, c.dayBudgets);
        EXPECT_EQ(e.byDay, c.byDay);
        EXPECT_EQ(e.tier, c.tier);
        EXPECT_EQ(e.hasChanges(), c.hasChanges);
        EXPECT_EQ(e.canSave(), c.hasChanges);
    }
}

// load() does nothing while the target is absent and fills the draft on the first call that finds
// it. Calls after that leave the draft alone, so showing the editor again cannot wipe out what the
// user typed.
TEST_F(RuleEditorModelTest, AMissingTargetLoadsNothingUntilItExists) {
    // A separate backend without targets, since open() would put target 1 into the fixture's own.
    RecordingBackend empty;
    RuleEditorModel e(empty, editorUuid(1), editorCalendar());
    e.load();
    EXPECT_FALSE(e.loaded);
    EXPECT_FALSE(e.hasChanges());
    // The other questions must be answerable before anything is loaded, and they answer as if
    // there were nothing to save or offer.
    EXPECT_EQ(e.effect().kind, Case::noChanges);
    EXPECT_FALSE(e.nicknameOffer());
    Target target = editorTarget(1, workdayRule(60));
    target.nickname = "Work";
    empty.state_.config.targets.push_back(target);
    e.load();
    EXPECT_TRUE(e.loaded);
    EXPECT_EQ(e.nickname, "Work");
    e.nickname = "Edited";
    e.load();  // a later showing keeps the edit
    EXPECT_EQ(e.nickname, "Edited");
}

// windows() turns rows into storable windows: a row whose end lies before its start runs past
// midnight and is cut at 1440, with the rest placed on the following day.
TEST_F(RuleEditorModelTest, OvernightDraftsSplitAtMidnight) {
    RuleEditorModel& e = open(editorTarget(1));
    e.drafts = DraftWindow::make(std::vector<TimeWindow>{{1320, 360, Weekdays::saturday},
                                                         {1380, 0, Weekdays::monday},
                                                         {540, 600, Weekdays::friday}});
    // Saturday's night continues on Sunday, so the shift wraps round the end of the week. The row
    // 1380 to 0 ends exactly at midnight and yields one window; a second one from 0 to 0 would be
    // empty.
    EXPECT_EQ(e.windows(), (std::vector<TimeWindow>{{1320, 1440, Weekdays::saturday},
                                                    {0, 360, Weekdays::sunday},
                                                    {1380, 1440, Weekdays::monday},
                                                    {540, 600, Weekdays::friday}}));
    EXPECT_TRUE(e.hasOvernightDraft());
}

// --- Bindings --------------------------------------------------------------------------

TEST_F(RuleEditorModelTest, SwitchesAndBudgetsWriteTheState) {
    RuleEditorModel& e = open(editorTarget(1, workdayRule(45)));
    // The first two rows overlap in time but lie on different days, so they stay apart until both
    // are widened to the whole week.
    e.drafts = DraftWindow::make(std::vector<TimeWindow>{{540, 600, Weekdays::monday},
                                                         {570, 660, Weekdays::tuesday},
                                                         {1320, 120, Weekdays::friday}});
    const Uuid first = e.drafts[0].id;
    e.setSameEveryDay(true);
    EXPECT_FALSE(e.byDay);
    // Once on the same days, 540 to 600 and 570 to 660 overlap and become 540 to 660. The night
    // row touches neither and only has its days widened.
    EXPECT_EQ(windowsOf(e.drafts), (std::vector<TimeWindow>{{540, 660, Weekdays::everyDay},
                                                            {1320, 120, Weekdays::everyDay}}));
    // The joined row keeps the id of the first row that went into it.
    EXPECT_EQ(e.drafts[0].id, first);
    e.setSameEveryDay(false);
    // Switching back does not bring the three original rows back; the joined rows stay as they
    // are.
    EXPECT_EQ(e.drafts.size(), 2U);

    // Leftover values that the switch below must overwrite: going to separate budgets starts all
    // seven from the shared 45.
    e.dayBudgets = {1, 2, 3, 4, 5, 6, 7};
    e.setSameBudgetEveryDay(false);
    EXPECT_EQ(e.dayBudgets, std::vector<std::int64_t>(7, 45));
    // Weekdays are numbered 1 to 7, so day 2 is stored at index 1, as the draft below shows.
    e.setDayBudget(2, 90);
    // Days 0 and 8 lie outside the week. Writing to them changes nothing, and reading them gives
    // 45 instead of reaching past the list.
    e.setDayBudget(0, 5);
    e.setDayBudget(8, 5);
    EXPECT_EQ(e.dayBudget(2), 90);
    EXPECT_EQ(e.dayBudget(0), 45);
    EXPECT_EQ(e.dayBudget(8), 45);
    EXPECT_EQ(e.draft().budgetByWeekday, (std::vector<std::int64_t>{45, 90, 45, 45, 45, 45, 45}));
    e.setSameBudgetEveryDay(true);
    // With one budget for the whole week the draft carries no weekday list at all, so the 90 set
    // for day 2 has no effect on the rule.
    EXPECT_FALSE(e.draft().budgetByWeekday);

    const Uuid before = e.drafts[0].id;
    // Writing back what was just read changes no times, but an id remembered from before the call
    // no longer names a row.
    e.setWeekDraft(e.weekDraft());
    EXPECT_NE(e.drafts[0].id, before);  // the week sheet's writes renew every row
    EXPECT_EQ(e.windows(), (std::vector<TimeWindow>{{540, 660, Weekdays::everyDay},
                                                    {1320, 1440, Weekdays::everyDay},
                                                    {0, 120, Weekdays::everyDay}}));
}

// The tier on show may be only a default. answeredTier() stays empty until the user picks one, and
// tierTouched records the pick even when the value is the one already shown.
TEST_F(RuleEditorModelTest, TheSameTierStillCountsAsAnAnswer) {
    RuleEditorModel& e = open(editorTarget(1));
    EXPECT_FALSE(e.answeredTier());
    e.setTier(Utility::useful);
    EXPECT_TRUE(e.tierTouched);
    EXPECT_EQ(e.answeredTier(), Utility::useful);
}

TEST_F(RuleEditorModelTest, SuggestionsAndAdoptionReplaceTheBudgets) {
    RuleEditorModel& e = open(editorTarget(1, workdayRule(45)));
    const auto kept = windowsOf(e.drafts);
    // A suggestion without a window changes the budget alone.
    e.applySuggestion({20, std::nullopt});
    EXPECT_EQ(windowsOf(e.drafts), kept);
    EXPECT_EQ(e.budget, 20);
    // The suggested window starts at 1020, exactly where the existing 540 to 1020 ends on the same
    // days, so the two are joined into 540 to 1080.
    e.applySuggestion({25, TimeWindow{1020, 1080, Weekdays::workdays}});
    EXPECT_EQ(windowsOf(e.drafts), (std::vector<TimeWindow>{{540, 1080, Weekdays::workdays}}));
    // Adoption replaces windows and budgets together. The rule's own budget is 0, yet the shared
    // budget becomes 10, taken from the weekday budgets.
    e.adopt(Rule{{}, 0, std::vector<std::int64_t>{0, 10, 10, 10, 10, 10, 0}});
    EXPECT_TRUE(e.drafts.empty());
    EXPECT_EQ(e.budget, 10);
    EXPECT_TRUE(e.budgetByDay);
    // Without weekday budgets a 0 is taken as it is and not raised to a default.
    e.adopt(workdayRule(0));
    EXPECT_EQ(e.budget, 0);
}

TEST_F(RuleEditorModelTest, NicknameOfferAndNote) {
    RuleEditorModel& e = open(editorTarget(1));
    EXPECT_EQ(e.nicknameNote(),
              "The nickname shows on the shield card, the tray menu and the widget.");
    e.nickname = "   ";
    // This target has no rule, so it has changes to save in any case; blanks must not turn that
    // into an edit of the name alone.
    EXPECT_FALSE(e.hasChanges() && e.effect().kind == Case::nicknameOnly);
    e.nickname = "Mail";
    // The way back is only mentioned once there is a nickname to empty, and it names what would be
    // shown instead.
    EXPECT_EQ(e.nicknameNote(),
              "The nickname shows on the shield card, the tray menu and the "
              "widget. Empty it to go back to App 1.");
    EXPECT_FALSE(e.nicknameOffer());
}

// --- Effect ----------------------------------------------------------------------------

struct EffectCase {
    const char* name;
    std::optional<Rule> stored;
    Utility storedTier;
    std::optional<Rule> edit;     // the drafted rule, none: as loaded
    std::optional<Utility> tier;  // the chosen tier, none: as loaded
    std::string nickname;
    Case expected;
    // Read only where a loosening is expected; the other rows leave it at 0.
    double hoursAhead;  // loosening
    // Left empty for a loosening, whose text contains a date and is put together in the loop.
    std::string text;
};

TEST_F(RuleEditorModelTest, TheBannerPredictsEachKindOfEdit) {
    const std::string later = "loosening";
    // The wait for a looser rule depends on the tier: 24 hours for useful, 48 for idle and 96 for
    // hazard. A move to hazard counts at once and so lengthens the wait, while a move from useful
    // to essential still waits the 24 hours of useful.
    const std::vector<EffectCase> cases = {
        {"tighter",
         workdayRule(60),
         Utility::useful,
         workdayRule(30),
         {},
         "",
         Case::tightening,
         0,
         "Tighter than now, so it applies the moment you save."},
        {"looser",
         workdayRule(60),
         Utility::useful,
         workdayRule(90),
         {},
         "",
         Case::loosening,
         24,
         ""},
        {"looser, idle",
         workdayRule(60),
         Utility::idle,
         workdayRule(90),
         {},
         "",
         Case::loosening,
         48,
         ""},
        {"equal",
         workdayRule(60),
         Utility::useful,
         workdayRule(60),
         {},
         "",
         Case::noChanges,
         0,
         "No changes."},
        {"nickname only",
         workdayRule(60),
         Utility::useful,
         {},
         {},
         "Mail",
         Case::nicknameOnly,
         0,
         "Only the name changes; that is instant."},
        {"tier towards hazard only",
         workdayRule(60),
         Utility::useful,
         {},
         Utility::idle,
         "",
         Case::nicknameOnly,
         0,
         "Only the name or tier changes; that is instant."},
        // A move towards essential on a ruled target waits out the delay.
        {"tier towards essential only",
         workdayRule(60),
         Utility::useful,
         {},
         Utility::essential,
         "",
         Case::loosening,
         24,
         ""},
        // The tier applies first, so the looser rule waits the new tier's delay.
        {"looser and towards hazard", workdayRule(60), Utility::useful, workdayRule(90),
         Utility::hazard, "", Case::loosening, 96, ""},
        {"looser and towards essential", workdayRule(60), Utility::useful, workdayRule(90),
         Utility::essential, "", Case::loosening, 24, ""},
        {"no rule yet",
         std::nullopt,
         Utility::useful,
         {},
         {},
         "",
         Case::tightening,
         0,
         "Tighter than now, so it applies the moment you save."},
        {"invalid",
         workdayRule(60),
         Utility::useful,
         Rule{{{540, 545, Weekdays::monday}}, 60, std::nullopt},
         {},
         "",
         Case::error,
         0,
         "Each window must be at least 15 minutes long, and a night that runs past midnight "
         "needs that much on each side of it."},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        backend.state_ = {};
        RuleEditorModel& e = open(editorTarget(1, c.stored, c.storedTier));
        // The edits come after loading, so they are measured against the stored rule and tier.
        if (c.edit) {
            e.adopt(*c.edit);
        }
        if (c.tier) {
            e.setTier(*c.tier);
        }
        e.nickname = c.nickname;
        const auto effect = e.effect();
        EXPECT_EQ(effect.kind, c.expected);
        const auto banner = e.effectBanner();
        // The banner refers to its symbol by name, so a name without a drawing would otherwise
        // only show up on screen.
        EXPECT_FALSE(Symbols::fileFor(banner.symbol).empty()) << banner.symbol << " is not drawn";
        if (c.expected == Case::loosening) {
            EXPECT_EQ(effect.at, backend.now_.adding(c.hoursAhead * hour));
            EXPECT_EQ(banner.text, "This loosens your rules. It takes effect " + at(c.hoursAhead) +
                                       "; until then the current rule holds.");
            EXPECT_EQ(banner.tone, RuleEditorModel::Tone::pending);
        } else {
            EXPECT_EQ(banner.text, c.text);
        }
        // An edit of the name or tier alone can be saved as well; only an unchanged or an invalid
        // draft cannot.
        EXPECT_EQ(e.canSave(), c.expected != Case::noChanges && c.expected != Case::error);
    }
}

// The starting period replaces the wait that comes with the tier: even hazard, which otherwise
// waits 96 hours, waits one. Removal follows the same delay.
TEST_F(RuleEditorModelTest, TheStartingPeriodDelaysOneHour) {
    backend.state_.config.isInTrial = true;
    RuleEditorModel& e = open(editorTarget(1, workdayRule(60), Utility::hazard));
    e.adopt(workdayRule(90));
    EXPECT_EQ(e.effect().at, backend.now_.adding(hour));
    EXPECT_EQ(e.removalNote(), "Removing loosens your rules, so it takes 1 hour.");
}

// A queued loosening shown unedited keeps its own landing, not a fresh delay, and offers no
// Save: saving it again would change nothing. An edit, or a return to the rule in force
// (which withdraws it), can be saved.
TEST_F(RuleEditorModelTest, AWaitingChangeKeepsItsDate) {
    // Five hours differs from the 24 that a new loosening gets here, so the test can tell a kept
    // date from a fresh one.
    const Date landing = backend.now_.adding(5 * hour);
    backend.state_.pending.push_back(
        pendingChange(PendingKind::setRule(editorUuid(1), workdayRule(90)), landing));
    RuleEditorModel& e = open(editorTarget(1, workdayRule(60)));
    EXPECT_FALSE(e.canSave());
    EXPECT_EQ(e.effect(), (RuleEditorModel::Effect{Case::loosening, landing, {}, false}));
    e.adopt(workdayRule(120));
    EXPECT_TRUE(e.canSave());
    // The waiting rule had 90; going on to 120 is a new loosening and starts a full delay from
    // now.
    EXPECT_EQ(e.effect().at, backend.now_.adding(24 * hour));
    e.adopt(workdayRule(60));
    EXPECT_TRUE(e.canSave());
    // Back at the waiting rule there is nothing to save again: the draft is compared by value, not
    // by whether it was touched.
    e.adopt(workdayRule(90));
    EXPECT_FALSE(e.canSave());
}

// The editor opens on the waiting tier and its date. Picking the stored tier again is a real
// change, because it takes the waiting one back, and it needs no delay of its own.
TEST_F(RuleEditorModelTest, ChoosingTheStoredTierWithdrawsAWaitingOne) {
    backend.state_.pending.push_back(pendingChange(
        PendingKind::setUtility(editorUuid(1), Utility::essential), backend.now_.adding(hour)));
    RuleEditorModel& e = open(editorTarget(1, workdayRule(60), Utility::idle));
    EXPECT_EQ(e.effect().at, backend.now_.adding(hour));
    e.setTier(Utility::idle);
    EXPECT_TRUE(e.canSave());
    EXPECT_EQ(e.effectBanner().text, "Only the name or tier changes; that is instant.");
}

// --- Save ------------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    std::optional<Rule> stored;
    std::optional<Utility> storedTier;
    // Each waits until the same landing moment.
    std::vector<PendingKind> pending;
    std::optional<Rule> edit;
    std::optional<Utility> tier;
    std::string nickname;
    // What the backend is set to answer to setUtility; in rows that expect no such call it plays
    // no part.
    ProposalResult utilityAnswer;
    ProposalResult proposeAnswer;
    // Compared in full and in order: the tier goes to the backend before the rule, and an extra
    // call fails the case as well.
    std::vector<EditorCall> calls;
    std::string saved;
};

// save() sends a changed tier first, then proposes the rule with the nickname, and merges the
// answers into one message. The nickname is handed over as typed, blanks included, but a nickname
// of blanks alone is reported as no change.
TEST_F(RuleEditorModelTest, SaveCallsTheModelAndReportsItsAnswers) {
    const Date landing = Date::fromSeconds(1'797'346'800);
    const std::string loosens = "This loosens your rules, so it takes effect " +
                                TimeFormat::dateAndTime(landing, editorCalendar()) + ".";
    // One day after the first landing, so the two sentences come out different and both have to
    // appear.
    const Date landingLater = Date::fromSeconds(1'797'346'800 + 86'400);
    const std::string loosensLater = "This loosens your rules, so it takes effect " +
                                     TimeFormat::dateAndTime(landingLater, editorCalendar()) + ".";
    auto propose = [](Rule r, std::string name = "") {
        return EditorCall{"propose", std::move(r), std::move(name), std::nullopt, {}};
    };
    auto setUtility = [](Utility u) { return EditorCall{"setUtility", std::nullopt, {}, u, {}}; };
    // What a target without a rule proposes when saved untouched: no windows and the starting
    // budget of 30.
    const Rule empty{{}, 30, std::nullopt};
    const std::vector<SaveCase> cases = {
        {"new target without edits",
         std::nullopt,
         std::nullopt,
         {},
         {},
         {},
         "",
         ProposalResult::unchanged(),
         ProposalResult::appliedNow(),
         {propose(empty)},
         "Applied immediately."},
        {"tighter and towards hazard",
         workdayRule(60),
         std::nullopt,
         {},
         workdayRule(30),
         Utility::hazard,
         "",
         ProposalResult::appliedNow(),
         ProposalResult::appliedNow(),
         {setUtility(Utility::hazard), propose(workdayRule(30))},
         "Applied immediately."},
        // One sentence per distinct outcome: both landing at one moment say it once,
        // at two moments twice.
        {"looser and towards essential, landing together",
         workdayRule(60),
         Utility::idle,
         {},
         workdayRule(90),
         Utility::essential,
         "",
         ProposalResult::scheduled(landing),
         ProposalResult::scheduled(landing),
         {setUtility(Utility::essential), propose(workdayRule(90))},
         loosens},
        {"looser and towards essential, landing apart",
         workdayRule(60),
         Utility::idle,
         {},
         workdayRule(90),
         Utility::essential,
         "",
         ProposalResult::scheduled(landing),
         ProposalResult::scheduled(landingLater),
         {setUtility(Utility::essential), propose(workdayRule(90))},
         loosens + "\n\n" + loosensLater},
        {"towards hazard now, looser later",
         workdayRule(60),
         std::nullopt,
         {},
         workdayRule(90),
         Utility::hazard,
         "",
         ProposalResult::appliedNow(),
         ProposalResult::scheduled(landing),
         {setUtility(Utility::hazard), propose(workdayRule(90))},
         "Applied immediately.\n\n" + loosens},
        {"nickname only",
         workdayRule(60),
         std::nullopt,
         {},
         {},
         {},
         " Mail ",
         ProposalResult::unchanged(),
         ProposalResult::unchanged(),
         {propose(workdayRule(60), " Mail ")},
         "Applied immediately."},
        {"blanks typed as the nickname",
         workdayRule(60),
         std::nullopt,
         {},
         {},
         {},
         "   ",
         ProposalResult::unchanged(),
         ProposalResult::unchanged(),
         {propose(workdayRule(60), "   ")},
         "Nothing changed."},
        {"nickname with a tighter rule",
         workdayRule(60),
         std::nullopt,
         {},
         workdayRule(30),
         {},
         "Mail",
         ProposalResult::unchanged(),
         ProposalResult::appliedNow(),
         {propose(workdayRule(30), "Mail")},
         "Applied immediately."},
        {"looser",
         workdayRule(60),
         std::nullopt,
         {},
         workdayRule(90),
         {},
         "",
         ProposalResult::unchanged(),
         ProposalResult::scheduled(landing),
         {propose(workdayRule(90))},
         loosens},
        {"tier towards essential",
         workdayRule(60),
         Utility::idle,
         {},
         {},
         Utility::essential,
         "",
         ProposalResult::scheduled(landing),
         ProposalResult::unchanged(),
         {setUtility(Utility::essential), propose(workdayRule(60))},
         loosens},
        // A waiting tier is not dropped and queued afresh by a later save.
        {"tier waiting, nickname saved",
         workdayRule(60),
         Utility::idle,
         {PendingKind::setUtility(editorUuid(1), Utility::essential)},
         {},
         {},
         "Mail",
         ProposalResult::unchanged(),
         ProposalResult::unchanged(),
         {propose(workdayRule(60), "Mail")},
         "Applied immediately."},
        {"tier waiting, back to the stored tier",
         workdayRule(60),
         Utility::idle,
         {PendingKind::setUtility(editorUuid(1), Utility::essential)},
         {},
         Utility::idle,
         "",
         ProposalResult::appliedNow(),
         ProposalResult::unchanged(),
         {setUtility(Utility::idle), propose(workdayRule(60))},
         "Applied immediately."},
        // Saving the waiting rule again stores the name and leaves the queue as it is.
        {"rule waiting, unedited",
         workdayRule(60),
         std::nullopt,
         {PendingKind::setRule(editorUuid(1), workdayRule(90))},
         {},
         {},
         "Mail",
         ProposalResult::unchanged(),
         ProposalResult::unchanged(),
         {propose(workdayRule(60), "Mail")},
         "Applied immediately."},
        {"rule waiting, edited further",
         workdayRule(60),
         std::nullopt,
         {PendingKind::setRule(editorUuid(1), workdayRule(90))},
         workdayRule(120),
         {},
         "",
         ProposalResult::unchanged(),
         ProposalResult::scheduled(landing),
         {propose(workdayRule(120))},
         loosens},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        backend.state_ = {};
        // The backend outlives each case, so calls recorded earlier would otherwise be counted
        // again.
        backend.calls.clear();
        for (const PendingKind& kind : c.pending) {
            backend.state_.pending.push_back(pendingChange(kind, landing));
        }
        // Both answers must be in place before save(), which builds its message from them.
        backend.utilityAnswer = c.utilityAnswer;
        backend.proposeAnswer = c.proposeAnswer;
        RuleEditorModel& e = open(editorTarget(1, c.stored, c.storedTier));
        if (c.edit) {
            e.adopt(*c.edit);
        }
        if (c.tier) {
            e.setTier(*c.tier);
        }
        e.nickname = c.nickname;
        // Calls save() directly, without the question that attemptSave() may ask first, so the
        // rows that involve essential run straight through.
        e.save();
        EXPECT_EQ(backend.calls, c.calls);
        EXPECT_EQ(e.saved, c.saved);
    }
}

// Monday's two rows meet at 600 and become 540 to 660. The row for the whole week keeps its own
// days and is not merged with them; both start at 540, and the one that ends earlier comes first.
TEST_F(RuleEditorModelTest, SaveJoinsAndSortsTheDrafts) {
    RuleEditorModel& e = open(editorTarget(1, workdayRule(60)));
    e.drafts = DraftWindow::make(std::vector<TimeWindow>{{600, 660, Weekdays::monday},
                                                         {540, 600, Weekdays::monday},
                                                         {540, 600, Weekdays::everyDay}});
    e.save();
    // Saving rewrites the rows in the editor too, so the user sees the same windows that were
    // proposed.
    EXPECT_EQ(windowsOf(e.drafts), (std::vector<TimeWindow>{{540, 600, Weekdays::everyDay},
                                                            {540, 660, Weekdays::monday}}));
    // Stops the test here if nothing was recorded, since the next line reads the first call.
    ASSERT_EQ(backend.calls.size(), 1U);
    EXPECT_EQ(backend.calls[0].rule->windows, windowsOf(e.drafts));
}

// attemptSave() only raises the question when a tighter rule would hit an essential target; save()
// is the answer to it, goes through without asking and lowers the flag.
TEST_F(RuleEditorModelTest, BlockingSomethingEssentialAsksFirst) {
    RuleEditorModel& e = open(editorTarget(1, workdayRule(60), Utility::essential));
    ASSERT_TRUE(e.caution());
    e.adopt(workdayRule(30));
    e.attemptSave();
    EXPECT_TRUE(e.confirmBlockEssential);
    EXPECT_TRUE(backend.calls.empty());
    e.save();  // "Block it anyway"
    EXPECT_FALSE(e.confirmBlockEssential);
    EXPECT_EQ(backend.calls.size(), 1U);
    // The caution follows the tier chosen in the editor, not the one stored on the target.
    e.setTier(Utility::idle);
    EXPECT_FALSE(e.caution());
}

// --- Removal and apply -----------------------------------------------------------------

TEST_F(RuleEditorModelTest, RemovalNoteAndAnswer) {
    // A delay is configured, yet the note must promise immediate removal, as there is no rule to
    // loosen.
    backend.state_.config.loosenDelayHours = 24;
    EXPECT_EQ(open(editorTarget(1)).removalNote(),
              "Nothing is enforced yet, so removal is immediate.");
    // Clears the first target 1 along with the delay set above, so that the second open() finds
    // only its own target.
    backend.state_ = {};
    RuleEditorModel& e = open(editorTarget(1, workdayRule(60), Utility::idle));
    // The 48 hours of an idle target, worded as days.
    EXPECT_EQ(e.removalNote(), "Removing loosens your rules, so it takes 2 days.");
    e.requestRemove();
    backend.removeAnswer = ProposalResult::appliedNow();
    e.remove();
    // requestRemove() only asks for confirmation; remove() carries it out, closes the question and
    // reports the backend's answer.
    EXPECT_FALSE(e.confirmRemove);
    EXPECT_EQ(backend.calls, (std::vector<EditorCall>{{"removeTarget", {}, {}, {}, {}}}));
    EXPECT_EQ(e.saved, "Applied immediately.");
}

// Choosing targets only notes them in applyTo. The backend is called when the sheet has closed,
// and closing it without a choice does nothing.
TEST_F(RuleEditorModelTest, ApplyRunsOnceAfterTheSheetCloses) {
    backend.state_.config.targets = {editorTarget(2), editorTarget(3, workdayRule(10))};
    RuleEditorModel& e = open(editorTarget(1, workdayRule(60)));
    // Added after loading to show that the candidates are read from the current state and not from
    // a copy made by load().
    backend.state_.config.targets.push_back(editorTarget(4));
    std::vector<Uuid> offered;
    for (const Target& t : e.applyCandidates()) {
        offered.push_back(t.id);
    }
    // The edited target itself is left out; the others are offered in state order, with or without
    // a rule of their own.
    EXPECT_EQ(offered, (std::vector<Uuid>{editorUuid(2), editorUuid(3), editorUuid(4)}));

    e.showApply = true;
    e.applySheetClosed();  // closed without choosing
    EXPECT_TRUE(backend.calls.empty());
    EXPECT_FALSE(e.saved);

    backend.applyAnswer = {1, 1, backend.now_.adding(24 * hour)};
    e.nickname = "Mail";
    e.chooseApply({editorUuid(3), editorUuid(4)});
    // The choice alone must not reach the backend while the sheet is still open.
    EXPECT_TRUE(backend.calls.empty());
    e.applySheetClosed();
    // The call carries the draft rule and the nickname as typed, although neither has been saved
    // on target 1.
    EXPECT_EQ(backend.calls,
              (std::vector<EditorCall>{
                  {"apply", workdayRule(60), "Mail", {}, {editorUuid(3), editorUuid(4)}}}));
    // Clearing the choice is what keeps a later close from applying it a second time.
    EXPECT_FALSE(e.applyTo);
    EXPECT_EQ(e.saved, backend.applyAnswer.message(editorCalendar()));
}

// Runs without the fixture because the target needs its kind and system name changed before the
// model loads it.
TEST(RuleEditorOffersTest, NameAndFirstRuleOffers) {
    RecordingBackend backend;
    Target target = editorTarget(1);
    target.kind = TargetKind::macApp("com.squareup.cash");
    // With no system name present, the name on offer has to be found through the app's identifier.
    target.systemName.reset();
    backend.state_.config.targets = {target};
    RuleEditorModel e(backend, editorUuid(1), editorCalendar());
    e.load();
    EXPECT_EQ(e.nicknameOffer(), "Cash App");
    EXPECT_EQ(e.suggestion(), AppUtility::suggestion(target)->utility);
    // Blanks count as an empty nickname, so the offer stays; a real name withdraws it.
    e.nickname = "  ";
    EXPECT_EQ(e.nicknameOffer(), "Cash App");
    e.nickname = "Money";
    EXPECT_FALSE(e.nicknameOffer());

    e.setTier(Utility::hazard);
    const auto offer = e.ruleSuggestion();
    ASSERT_TRUE(offer);
    EXPECT_EQ(e.suggestionText(), RuleSuggestion::offer(*offer, true, editorCalendar()));
    // A rule that is merely waiting is enough to end the offer of a first one, and it does so
    // without another load().
    backend.state_.pending.push_back(
        testing::pendingChange(PendingKind::setRule(editorUuid(1), workdayRule(10)), backend.now_));
    EXPECT_FALSE(e.ruleSuggestion());
}

}  // namespace ruleeditormodeltest
}  // namespace
}  // namespace kestrova::app

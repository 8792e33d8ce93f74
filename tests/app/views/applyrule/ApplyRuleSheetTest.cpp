// The apply-rule sheet: its preview against the model's own classification, its words,
// and applying to several targets through one model call.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "../../model/ModelFixture.h"
#include "app/views/applyrule/ApplyRuleSheet.h"
#include "app/views/applyrule/ApplyRuleText.h"
#include "ui/EmberGlass.h"
#include "ui/Footnote.h"
#include "ui/ProminentButton.h"

namespace kestrova::app {
namespace {
namespace applyrulesheettest {

using testing::app;
using testing::rule;
using testing::uuid;
using Change = ApplyRuleText::Change;

// Starts from `app(n)` and replaces only the kind, so the id is still that of number n: `uuid(3)`
// names `site(3)`. An app and a site with the same number would clash in one state.
Target site(int n, std::optional<Rule> rule = std::nullopt,
            std::optional<Utility> tier = std::nullopt) {
    Target target = app(n, std::move(rule), tier);
    target.kind = TargetKind::host("site" + std::to_string(n) + ".example.com");
    return target;
}

class ApplyRuleSheetTest : public testing::ModelTest {};

// The sheet's preview and the model decide separately. Each case is checked against a written
// answer and against the model, so the two cannot drift apart unnoticed.
TEST_F(ApplyRuleSheetTest, PreviewSortsEachTargetAsTheModelDoes) {
    const Rule given = rule(60);
    // The same rule as `sameReordered` written another way: the two windows are swapped, and the
    // budget of 60 is also spelled out for each of the seven days.
    Rule reordered{{{720, 780, Weekdays::workdays}, {540, 600, Weekdays::workdays}}, 60,
                   std::vector<std::int64_t>(7, 60)};
    Rule sameReordered{{{540, 600, Weekdays::workdays}, {720, 780, Weekdays::workdays}}, 60,
                       std::nullopt};
    // The change is judged from the target's side: going from 120 to 60 is tighter, from 30 to 60
    // looser. Having no rule is the most open state, so gaining one is tighter. Other hours count
    // as looser even with an equal budget, as the new rule allows times the old one did not.
    const struct {
        Target target;
        Change change;
    } cases[] = {
        {app(1), Change::tighter},                          // no rule yet
        {app(2, rule(60)), Change::unchanged},              // the same rule
        {app(3, rule(120)), Change::tighter},               // more time before
        {app(4, rule(30)), Change::looser},                 // less time before
        {app(5, rule(60, 600, 900)), Change::looser},       // other hours
        {app(6, Rule{{}, 0, std::nullopt}), Change::looser},  // blocked all day before
    };
    // All the targets go into one state, because `assign` is given an id and not a target.
    SharedState state;
    for (const auto& c : cases) {
        state.config.targets.push_back(c.target);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.nickname);
        EXPECT_EQ(ApplyRuleText::classify(given, c.target), c.change);
        // A fresh copy for each case, so that one assignment cannot change the state the next is
        // judged against.
        SharedState copy = state;
        const auto decided = AppModel::assign(given, c.target.id, copy, clock);
        // Translates the model's answer: a scheduled change is one that has to wait, which is what
        // the sheet calls looser, and what applies at once is tighter.
        const Change byModel = decided.kind() == ProposalResult::Case::unchanged ? Change::unchanged
                               : decided.isScheduled()                           ? Change::looser
                                                                                 : Change::tighter;
        EXPECT_EQ(ApplyRuleText::classify(given, c.target), byModel);
    }
    // Written differently, the same rule is unchanged.
    Target equivalent = app(7, sameReordered);
    EXPECT_EQ(ApplyRuleText::classify(reordered, equivalent), Change::unchanged);
}

TEST_F(ApplyRuleSheetTest, SummaryWaitsTheLongestOwnDelayOfTheLooserTargets) {
    Config config;  // base delay 24 hours
    const Rule given = rule(60);
    // In the second row, 1 and 2 have no rule (tighter), 3 goes from 30 to 60 (looser) and 4
    // already has 60 (unchanged). In the row with two tiers, Essential alone would wait 6 hours,
    // as the next row shows, so the 4 days come from the hazard target. Groups with no targets are
    // left out of the sentence.
    const struct {
        std::vector<Target> chosen;
        std::string summary;
    } cases[] = {
        {{}, "Gives each one these windows, days and daily budget, and saves them here too."},
        {{app(1), site(2), app(3, rule(30)), app(4, rule(60))},
         "Tighter for 2, applied now \u00B7 Looser for 1, after 1 day \u00B7 1 unchanged"},
        // Each looser target waits its own tier's delay: the longest is shown.
        {{app(1, rule(30), Utility::essential), app(2, rule(30), Utility::hazard)},
         "Looser for 2, after 4 days"},
        {{app(1, rule(30), Utility::essential)}, "Looser for 1, after 6 hours"},
        {{app(1, rule(30), Utility::idle), app(2, rule(60))},
         "Looser for 1, after 2 days \u00B7 1 unchanged"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplyRuleText::summary(given, c.chosen, config), c.summary);
    }
    // 36 hours is not a whole number of days, so it stays in hours, where 24 was written as 1 day.
    config.loosenDelayHours = 36;
    EXPECT_EQ(ApplyRuleText::summary(given, {app(1, rule(30))}, config),
              "Looser for 1, after 36 hours");
    // During a trial the expected delay is taken from `Config` instead of being written out: the
    // preview has to agree with the config, whatever the trial makes of the delay.
    config.isInTrial = true;
    config.trialEndsAt = local(12, 20, 0, 0);
    EXPECT_EQ(ApplyRuleText::preview(given, {app(1, rule(30), Utility::hazard)}, config)
                  .looserDelayHours,
              config.delayHours(app(1, rule(30), Utility::hazard)));
}

TEST_F(ApplyRuleSheetTest, ButtonAndToggleTitles) {
    // The noun follows the kinds chosen and the count its number; a mix of both has its own
    // wording.
    const struct {
        std::vector<Target> chosen;
        std::string title;
    } cases[] = {
        {{}, "Apply"},
        {{app(1)}, "Apply to 1 app"},
        {{app(1), app(2)}, "Apply to 2 apps"},
        {{site(1)}, "Apply to 1 site"},
        {{site(1), site(2), site(3)}, "Apply to 3 sites"},
        {{app(1), site(2)}, "Apply to 2 apps and sites"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplyRuleText::buttonTitle(c.chosen), c.title);
    }
    // The arguments are the ticked count and the total. With 0 of 0 everything counts as ticked,
    // so the title is the same as for 2 of 2.
    EXPECT_EQ(ApplyRuleText::toggleTitle(0, 0), "Select none");
    EXPECT_EQ(ApplyRuleText::toggleTitle(2, 2), "Select none");
    EXPECT_EQ(ApplyRuleText::toggleTitle(1, 2), "Select all");
}

TEST_F(ApplyRuleSheetTest, ApplyingToSeveralTargetsIsOneModelCallInCandidateOrder) {
    SharedState state;
    // App 1 is the rule's source. The others cover no rule, a smaller budget and a larger one, so
    // a single apply has both immediate and delayed effects.
    state.config.targets = {app(1, rule(60)), app(2), site(3, rule(30)), app(4, rule(120))};
    make(state);
    const Config config = stored().config;
    // Skips the source, which already has the rule. The candidates keep the order of the config,
    // and that is the order the ids are expected in.
    const std::vector<Target> candidates(config.targets.begin() + 1, config.targets.end());
    const Rule given = rule(60);
    std::vector<std::vector<Uuid>> handed;
    // The callback records the ids and then hands them to the model in one call, so the test can
    // check both what the sheet sent and what the model did with it.
    ApplyRuleSheet sheet(candidates, given, config, calendar,
                         [&](const std::vector<Uuid>& ids) {
                             handed.push_back(ids);
                             model->apply(given, "App 1", uuid(1), ids);
                         });
    sheet.show();
    EXPECT_EQ(sheet.toggleButton()->text(), QStringLiteral("Select all"));
    // Nothing is ticked on opening, so Return has to be as dead as the button, or an empty list
    // would be handed over.
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(handed.empty());

    sheet.toggleButton()->click();
    EXPECT_EQ(sheet.toggleButton()->text(), QStringLiteral("Select none"));
    QTest::mouseClick(sheet.rows()[0], Qt::LeftButton);  // unticks App 2
    EXPECT_EQ(sheet.toggleButton()->text(), QStringLiteral("Select all"));
    // By order of ticking the sequence is now 3, 4, 2, which differs from the candidates' order
    // and makes the check on the ids below meaningful.
    QTest::mouseClick(sheet.rows()[0], Qt::LeftButton);  // and ticks it again, last
    EXPECT_EQ(sheet.applyButton()->text(), QStringLiteral("Apply to 3 apps and sites"));
    EXPECT_EQ(sheet.summary()->text(),
              QStringLiteral("Tighter for 2, applied now \u00B7 Looser for 1, after 1 day"));

    // Clears what earlier steps recorded, so that the comparison below proves exactly one enforcer
    // entry for three targets.
    enforcer.reasons.clear();
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_EQ(handed.size(), 1U);
    EXPECT_EQ(handed[0], (std::vector<Uuid>{uuid(2), uuid(3), uuid(4)}));
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"rule apply"});
    // App 2 gained a rule and app 4 went from 120 to 60, both tighter and applied at once. Only
    // site 3, going from 30 to 60, is left waiting.
    EXPECT_EQ(stored().pending.size(), 1U);
    EXPECT_EQ(stored().pending[0].targetID(), uuid(3));
    EXPECT_FALSE(sheet.isVisible());
}

// The sheet keeps its own height with a long list, which scrolls inside it. Each control
// the keys reach in the list is wholly in view as it takes the focus, whichever side the
// focus comes from and wherever the list stood.
TEST_F(ApplyRuleSheetTest, ALongListScrollsAndTheKeysBringEachRowIntoView) {
    std::vector<Target> candidates;
    for (int n = 2; n <= 13; ++n) {
        candidates.push_back(app(n, rule(30)));
    }
    // The callback is empty because nothing is applied here.
    ApplyRuleSheet sheet(candidates, rule(60), Config{}, calendar, {});
    sheet.show();
    // Qt reports a focus widget only within an active window, and the walks below depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    EXPECT_EQ(sheet.size(), QSize(ApplyRuleText::width, ApplyRuleText::height));
    auto* list = sheet.findChild<QScrollArea*>();
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "twelve rows do not fit the sheet";
    sheet.toggleButton()->click();  // Apply takes the focus once something is ticked
    // Each walk enters the list at the end that is out of view: Tab reaches the first row while
    // the list stands at its bottom, Shift+Tab the last row while it stands at its top. The very
    // first step therefore has to scroll.
    const struct {
        const char* name;
        Qt::Key key;
        bool atEnd;
        QWidget* from;
    } walks[] = {
        {"Tab from Select all, the list at its end", Qt::Key_Tab, true, sheet.toggleButton()},
        {"Shift+Tab from Apply, the list at its top", Qt::Key_Backtab, false, sheet.applyButton()},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.name);
        walk.from->setFocus(Qt::OtherFocusReason);
        // Set after the focus has moved, so that the walk starts from this position whatever the
        // focus change did.
        bar->setValue(walk.atEnd ? bar->maximum() : 0);
        std::set<QWidget*> reached;
        // A bound, well above the twelve rows and the few other controls, so a focus chain that
        // never returns to its start ends the loop instead of hanging the test.
        for (int step = 0; step < 40; ++step) {
            QTest::keyClick(QApplication::focusWidget(), walk.key);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            // Back at the start: one full round is done.
            if (now == walk.from) {
                break;
            }
            // The walk also passes controls outside the list, which are not expected to scroll and
            // are not counted.
            if (list->widget()->isAncestorOf(now)) {
                reached.insert(now);
                // Mapped to the viewport's coordinates, not the content's, so the position
                // includes the scrolling. The whole rectangle has to fit: a row cut off at an edge
                // fails.
                const QRect shown(now->mapTo(list->viewport(), QPoint(0, 0)), now->size());
                EXPECT_TRUE(list->viewport()->rect().contains(shown))
                    << "row " << reached.size() << " stands at y " << shown.y() << " of a list "
                    << list->viewport()->height() << " high";
            }
        }
        // A set counts each control once, so equality means one stop for each candidate; a skipped
        // row or a second stop within a row would break it.
        EXPECT_EQ(reached.size(), candidates.size());
    }
}

}  // namespace applyrulesheettest
}  // namespace
}  // namespace kestrova::app

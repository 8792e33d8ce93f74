// The root view and the home under the offscreen platform: which screen shows, the
// error alert, the toolbar's routing, the switch and the filter, and a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

#include "../../../ui/TestSupport.h"
#include "../../model/ModelFixture.h"
#include "app/views/home/FilterField.h"
#include "app/views/home/HomeToolbar.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "app/views/home/SidebarHeader.h"
#include "app/views/list/RulesList.h"
#include "app/views/list/RulesRow.h"
#include "app/views/onboarding/OnboardingView.h"
#include "ui/AddChoicePopover.h"
#include "ui/HalfSegment.h"

namespace kestrova::app {
namespace {
namespace homeviewtest {

using testing::app;
using testing::rule;

// Builds the root view on a model with a fake clock, store and defaults, drives it by clicks,
// keys, ticks and replaced states, and reads back what its widgets show. A test calls makeHome
// first, since home() dereferences the root view made there. From then on changes reach the screen
// by two paths: input sent to the widgets, and model calls that the view is expected to follow.
// The two groups of header tests at the end need no model and lay out a bare SidebarHeader at
// widths they choose.
class HomeViewTest : public testing::ModelTest {
protected:
    // Nine targets: two open now (Monday 10:00, inside 9:00 to 17:00), the rest
    // waiting for a schedule; the Anchor down since 9:05 on two of them.
    static SharedState sample() {
        SharedState state;
        // Of the nine targets these two alone are given a rule, so they are the two that count as
        // open. The total matters too: the filter field shows at nine targets and hides at eight,
        // so a tenth or a missing one would break the filter test.
        state.config.targets = {app(1, rule(60)), app(2, rule(30))};
        state.config.targets[0].nickname = "Evening videos";
        state.config.targets[1].nickname = "Social feed";
        for (int n = 3; n <= 9; ++n) {
            state.config.targets.push_back(app(n));
        }
        // These two kinds are where the header's "2 items" comes from.
        state.config.anchor.kinds = {TargetKind::macApp("app3"), TargetKind::macApp("app4")};
        state.config.anchor.isAnchored = true;
        return state;
    }
    void makeHome(const SharedState& state, std::string_view start = "rules") {
        // Both defaults are in place before the model and the view are built, so the view comes up
        // past onboarding and on the half asked for.
        defaults.set(AppModel::onboardedKey, true);
        defaults.set(AppModel::startHalfKey, std::string(start));
        make(state);
        root = std::make_unique<RootView>(*model, notifications);
        root->resize(1100, 720);
        root->show();
        QApplication::processEvents();
        // A fatal assertion returns from the function it stands in, so this helper has to stay
        // void and the test that called it still goes on.
        ASSERT_NE(root->home(), nullptr);
    }
    HomeView& home() const { return *root->home(); }
    // Lands a new state as another process's save would, and lets the model reload it.
    void replaceState(const SharedState& state) {
        // The save goes past the model straight to the store; enforce is what makes the model pick
        // it up. Without that second call the views would keep showing the old state.
        store.save(state);
        model->enforce("test");
    }
    void closeSheet() {
        // A caller that expected a sheet fails here instead of crashing on the null pointer in the
        // next line.
        ASSERT_NE(home().sheet(), nullptr);
        home().sheet()->reject();
        QApplication::processEvents();
    }

    // The view was given a reference to the base fixture's model, so it goes first, while the base
    // is still whole.
    ~HomeViewTest() override { root.reset(); }

    std::unique_ptr<RootView> root;
};

// The first view is built without the onboarded default and has no home at all; makeHome then sets
// that default and asks for the Anchor half, which must win over the usual Rules half.
TEST_F(HomeViewTest, OnboardingUntilFinishedThenTheHomeOnTheStartHalf) {
    make(SharedState{});
    RootView waiting(*model, notifications);
    EXPECT_EQ(waiting.current(), static_cast<QWidget*>(waiting.onboarding()));
    EXPECT_EQ(waiting.home(), nullptr);

    makeHome(SharedState{}, "anchor");
    EXPECT_EQ(root->current(), root->home());
    EXPECT_EQ(home().half(), Half::anchor);
    EXPECT_EQ(home().header()->headline()->text(), "Nothing held yet");
}

TEST_F(HomeViewTest, AHiddenWindowLeavesItsRowsToTheTickUntilItShowsAgain) {
    makeHome(sample());
    RulesList* list = home().rulesList();
    const Uuid running = model->state().config.targets[0].id;
    // A copy, not a reference: the row widget changes its own data later, and the comparisons need
    // the values of 10:00.
    const RulesListRows::Row before = list->row(running)->row();
    ASSERT_TRUE(before.glass.isRunning);

    // Closed to the tray: the model's ticks move its sand, the rows stay as they were.
    root->hide();
    // Half an hour is enough to lower the sand visibly, from 10:00 to 10:30 in a window ending at
    // 17:00, so an unchanged row proves that the hidden list skipped the tick.
    clock.advance(30 * 60);
    model->tick();
    EXPECT_EQ(list->row(running)->row(), before);

    // Shown again: the rows as the model is now, and each tick followed as before.
    root->show();
    QApplication::processEvents();
    const RulesListRows::Row shown = list->row(running)->row();
    EXPECT_LT(shown.glass.sandLevel, before.glass.sandLevel);
    clock.advance(30 * 60);
    model->tick();
    // Read straight after the tick at 11:00, with no events processed between: a visible list
    // updates its rows within the tick itself.
    EXPECT_LT(list->row(running)->row().glass.sandLevel, shown.glass.sandLevel);
}

TEST_F(HomeViewTest, TheLastErrorIsShownAndClearedHoweverTheAlertCloses) {
    makeHome(SharedState{});
    // The call returns with the alert already open, so the alert must not run a blocking event
    // loop of its own; if it did, the test would stop here and never reach the click.
    model->setLastError("The store could not be saved.");
    ASSERT_NE(root->alert(), nullptr);
    EXPECT_EQ(root->alert()->windowTitle(), "Something went wrong");
    EXPECT_EQ(root->alert()->text(), "The store could not be saved.");
    QTest::mouseClick(root->alert()->button(QMessageBox::Ok), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(model->lastError(), std::nullopt);
    EXPECT_EQ(root->alert(), nullptr);

    // A second error after the first was dismissed has to open an alert again, this time closed
    // without its button.
    model->setLastError("Again.");
    ASSERT_NE(root->alert(), nullptr);
    root->alert()->reject();  // Escape
    QApplication::processEvents();
    EXPECT_EQ(model->lastError(), std::nullopt);
}

TEST_F(HomeViewTest, ToolbarRoutesEachItemAndAddsFollowTheHalf) {
    makeHome(sample());
    // Help opens no sheet in the home; it leaves the root view as a signal for its owner to
    // answer.
    QSignalSpy help(root.get(), &RootView::helpRequested);
    const struct {
        QToolButton* button;
        HomeView::Sheet sheet;
    } sheets[] = {{home().toolbar()->pendingButton(), HomeView::Sheet::pending},
                  {home().toolbar()->settingsButton(), HomeView::Sheet::settings}};
    for (const auto& item : sheets) {
        QTest::mouseClick(item.button, Qt::LeftButton);
        EXPECT_EQ(home().shownSheet(), item.sheet);
        // Each sheet is closed before the next click, so shownSheet() tells what that click opened
        // and not what an earlier one left behind.
        closeSheet();
        EXPECT_EQ(home().shownSheet(), std::nullopt);
    }
    QTest::mouseClick(home().toolbar()->helpButton(), Qt::LeftButton);
    EXPECT_EQ(help.count(), 1);

    // Rules half: the choice offers the rules captions and the pick opens its sheet.
    EXPECT_EQ(home().toolbar()->addButton()->toolTip(), "Add an app or website");
    QTest::mouseClick(home().toolbar()->addButton(), Qt::LeftButton);
    ASSERT_NE(home().addChoice(), nullptr);
    EXPECT_EQ(home().addDestination(), Half::rules);
    EXPECT_EQ(home().addChoice()->row(AddChoice::website)->caption(),
              "A site and its subdomains, in any browser");
    // Picking a row does two things at once: it opens the matching sheet and takes the popover
    // away.
    home().addChoice()->row(AddChoice::website)->click();
    EXPECT_EQ(home().shownSheet(), HomeView::Sheet::addWebsite);
    EXPECT_FALSE(home().addChoice()->isVisible());
    closeSheet();

    // Anchor half, adds going to the Anchor (the default).
    home().showHalf(Half::anchor);
    EXPECT_EQ(home().toolbar()->addButton()->toolTip(), "Add to the anchor");
    QTest::mouseClick(home().toolbar()->addButton(), Qt::LeftButton);
    EXPECT_EQ(home().addDestination(), Half::anchor);
    EXPECT_EQ(home().addChoice()->row(AddChoice::application)->caption(),
              "Any app on this computer, held while anchored");
    // Closed without a pick, so the sheet checked next can come only from the menu's call.
    home().addChoice()->close();

    // The menu goes straight to the sheet.
    home().addFromMenu(AddChoice::application);
    EXPECT_EQ(home().shownSheet(), HomeView::Sheet::addApplication);
    EXPECT_EQ(home().addDestination(), Half::anchor);
    closeSheet();
}

TEST_F(HomeViewTest, PendingButtonShowsTheCountInPlace) {
    makeHome(sample());
    EXPECT_EQ(home().toolbar()->pendingButton()->text(), "Pending changes");
    SharedState state = sample();
    // The change's second time is 3600 seconds after the model's present, so it is still waiting
    // when replaceState runs enforce, and the button has one to count.
    state.pending = {PendingChange{testing::uuid(40), PendingKind::removeTarget(testing::uuid(1)),
                                   model->now(), model->now().adding(3600)}};
    replaceState(state);
    EXPECT_EQ(home().toolbar()->pendingButton()->text(), "1 pending");
    EXPECT_EQ(home().toolbar()->pendingButton()->toolButtonStyle(), Qt::ToolButtonTextOnly);
}

TEST_F(HomeViewTest, SwitchingHalvesEmptiesTheFilterAndRedrawsTheHeader) {
    makeHome(sample());
    QSignalSpy halves(&home(), &HomeView::halfChanged);
    EXPECT_EQ(home().header()->eyebrow()->text(), "KESTROVA");
    // The first open target is named and the other becomes "+1"; the time is what remains from
    // 10:00 to 17:00. A no-break space ties the time to the separator, so a line can't break
    // between them.
    EXPECT_EQ(home().header()->headline()->text(), QStringLiteral(u"Evening videos +1 open ·\u00A07:00:00"));
    // isHidden() tells whether the widget itself was hidden, whatever its parents' state, which
    // suits parts that are switched one by one.
    EXPECT_FALSE(home().header()->anchored()->isHidden());
    EXPECT_EQ(home().header()->anchored()->text(), "Anchored · 2 items");

    QTest::keyClicks(home().filterField()->field(), "vid");
    EXPECT_EQ(home().filter(), "vid");
    QTest::mouseClick(home().segment()->segment(Half::anchor), Qt::LeftButton);
    EXPECT_EQ(home().half(), Half::anchor);
    // One click must announce the change once, even though it also empties the filter and redraws
    // the header.
    EXPECT_EQ(halves.count(), 1);
    EXPECT_EQ(home().filter(), "");
    EXPECT_EQ(home().filterField()->text(), "");
    EXPECT_EQ(home().header()->eyebrow()->text(), "ANCHORED");
    EXPECT_EQ(home().header()->headline()->text(), "2 items");
    EXPECT_EQ(home().header()->subline()->text(), "your iPhone's tag lifts it");
    // The detail stack holds the Rules page at index 0 and the Anchor's at index 1.
    EXPECT_EQ(home().detail()->currentIndex(), 1);
    // Two held kinds: no filter field in this half.
    EXPECT_TRUE(home().filterField()->parentWidget()->isHidden());
}

TEST_F(HomeViewTest, FilterKeepsFilteringWhenItsFieldGoesAndSurvivesTheTick) {
    makeHome(sample());
    FilterField& field = *home().filterField();
    EXPECT_FALSE(field.parentWidget()->isHidden()) << "nine targets show the field";
    field.field()->setFocus();
    QTest::keyClicks(field.field(), "zz");
    EXPECT_FALSE(field.clearButton()->isHidden());
    EXPECT_FALSE(home().noMatches()->isHidden());
    EXPECT_EQ(home().noMatches()->text(), "Nothing matches \u201Czz\u201D.");

    // The cursor is put between the two letters because QLineEdit::setText moves it to the end:
    // were the tick to write the text back, position 1 would become 2 even with the text
    // unchanged.
    field.field()->setCursorPosition(1);
    model->tick();
    QApplication::processEvents();
    EXPECT_EQ(field.text(), "zz");
    EXPECT_EQ(field.field()->cursorPosition(), 1);

    // Dropping the ninth target crosses the limit for showing the field. The text typed earlier
    // still filters, so the "nothing matches" line has to stay to explain the empty list.
    SharedState eight = sample();
    eight.config.targets.pop_back();
    replaceState(eight);
    EXPECT_TRUE(field.parentWidget()->isHidden()) << "eight targets hide it";
    EXPECT_EQ(home().filter(), "zz");
    EXPECT_FALSE(home().noMatches()->isHidden());

    // The field's parent is hidden at this point, yet its clear button still has to empty the
    // filter.
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    EXPECT_EQ(home().filter(), "");
    EXPECT_TRUE(home().noMatches()->isHidden());
    EXPECT_TRUE(field.clearButton()->isHidden());
}

TEST_F(HomeViewTest, HomeDrawsBothHalvesWithASampleState) {
    makeHome(sample());
    const QImage rules = test::render(*root, {1100, 720}, QStringLiteral("home-rules"));
    // The picture has 1100 × 720 = 792,000 points, so the bound asks for a little over one percent
    // drawn in something other than the ground colour; an empty window would give none.
    EXPECT_GT(test::pixelsOtherThan(rules, Ember::ground().rgb()), 10000);
    home().showHalf(Half::anchor);
    const QImage anchor = test::render(*root, {1100, 720}, QStringLiteral("home-anchor"));
    EXPECT_NE(rules, anchor);
}

// The two-line headline of the Rules half gives way to a one-line one: the switch
// moves up with it.
TEST_F(HomeViewTest, HeaderHugsItsLinesWhenTheHalfChanges) {
    makeHome(sample());
    // Measured in the home's own coordinates before the switch, as the place the segment must rise
    // from.
    const int rulesTop = home().segment()->mapTo(&home(), QPoint()).y();
    home().showHalf(Half::anchor);
    QApplication::processEvents();
    const SidebarHeader& header = *home().header();
    EXPECT_EQ(header.height(), header.heightForWidth(header.width()));
    EXPECT_LT(home().segment()->mapTo(&home(), QPoint()).y(), rulesTop);
}

// Three headlines go through the steps in turn: a short one keeps size 26, a longer one may shrink
// but not below 26 × 0.8 = 20.8, and the longest reaches that floor and is then cut with an
// ellipsis.
TEST(SidebarHeaderWidget, HeadlineShrinksThenCutsToKeepTwoLines) {
    SidebarHeader header;
    header.resize(HomeView::sidebarWidth - 40, 200);
    const auto show = [&](std::string headline) {
        header.show(HomeRows::Header{{"Kestrova", HomeRows::Tint::amber}, std::move(headline), {}, {}});
        // The metrics are taken after the header has chosen its font, so the two-line limit is
        // that of the shrunken size; the 2 extra pixels allow for rounding.
        const QFontMetricsF metrics(header.headline()->font());
        EXPECT_LE(header.headline()->heightForWidth(header.width()), metrics.lineSpacing() * 2 + 2);
    };
    show("3 blocked.");
    EXPECT_EQ(header.headlineSize(), 26);
    show("A rather long nickname for the evening videos +2 open · 1:02:05");
    EXPECT_GE(header.headlineSize(), 26 * 0.8 - 0.01);
    show("An extremely long nickname that someone gave the evening videos on a whim +2 open · "
         "1:02:05");
    EXPECT_NEAR(header.headlineSize(), 26 * 0.8, 0.01);
    EXPECT_TRUE(header.headline()->text().endsWith(QStringLiteral("…")));
}

// However the headline wraps, no line of it ends on the "·" between its parts.
TEST(SidebarHeaderWidget, NoLineOfTheHeadlineEndsOnTheSeparator) {
    SidebarHeader header;
    // Steps of 3 pixels move the wrap point through the text, so the separator comes near a line's
    // end at some widths.
    for (int width = 120; width <= HomeView::sidebarWidth - 40; width += 3) {
        header.resize(width, 200);
        header.show(HomeRows::Header{{"Kestrova", HomeRows::Tint::amber},
                                     "Evening videos +1 open · 7:00:00", {}, {}});
        const QLabel& headline = *header.headline();
        // Lays the label's final text and font out again, because QLabel doesn't tell where its
        // lines break.
        QTextLayout layout(headline.text(), headline.font());
        QTextOption wrapping;
        wrapping.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A line has no extent until its width is set, so this comes before its start and
            // length are read.
            line.setLineWidth(header.contentsRect().width());
            // A line's range includes the space it broke at; untrimmed, a line ending in "· "
            // would slip past the check.
            const QString text = headline.text().mid(line.textStart(), line.textLength()).trimmed();
            EXPECT_FALSE(text.endsWith(QChar(0x00B7))) << width << ": " << text.toStdString();
        }
        layout.endLayout();
    }
}

}  // namespace homeviewtest
}  // namespace
}  // namespace kestrova::app

// The Anchor's scope screen on the model under the offscreen platform: a switch is
// one model call, asked first when the list would start again, and the chips are off
// while the Anchor holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "../../model/ModelFixture.h"
#include "app/views/anchor/AnchorControls.h"
#include "app/views/anchor/AnchorPane.h"
#include "app/views/anchor/AnchorScopeScreen.h"
#include "app/views/anchor/AnchorScreen.h"

namespace kestrova::app {
namespace {
namespace anchorscopescreentest {

using Scope = AnchorProfile::Scope;

// Puts a real screen on the fixture's model and drives it with mouse and key events. Results are
// read from the stored state and from the reasons the enforcer recorded, so a test sees what
// reached the model as well as what was drawn.
class AnchorScopeScreenTest : public testing::ModelTest {
protected:
    // Destroys the screen first, while the model it was built on and the counter its callback
    // writes to still exist.
    ~AnchorScopeScreenTest() override { screen.reset(); }

    // Two targets, the first tiered Essential, the Anchor holding `listed` of them.
    static SharedState twoTargets(std::size_t listed) {
        SharedState state;
        // One Essential and one hazard target, so a switch to everything except has exactly one
        // app to start its list from, and a wrongly carried-over list would show as two.
        state.config.targets = {testing::app(1, std::nullopt, Utility::essential),
                                testing::app(2, std::nullopt, Utility::hazard)};
        // `listed` must not exceed 2, as it indexes the two targets above. The scope keeps its
        // default, which the tests rely on being the chosen one.
        for (std::size_t i = 0; i < listed; ++i) {
            state.config.anchor.kinds.push_back(state.config.targets[i].kind);
        }
        return state;
    }
    void show(const SharedState& state) {
        // The model has to exist before the screen, which is built from `*model`.
        make(state);
        screen = std::make_unique<AnchorScopeScreen>(*model, [this] { ++backs; });
        screen->resize(620, 400);
        screen->show();
        QApplication::processEvents();
    }
    // A real mouse event, not a direct call to the handler, so a disabled chip ignores it as it
    // would for a user. Events are then processed so that a question or a redraw is in place
    // before the test looks.
    void click(Scope scope) {
        QTest::mouseClick(screen->chip(scope), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Counts the enforcer's entries with this reason, one for each switch that went through. The
    // cast makes the signed result of `std::count` comparable with the unsigned literals in the
    // tests.
    std::size_t scopeCalls() const {
        return std::size_t(std::count(enforcer.reasons.begin(), enforcer.reasons.end(),
                                      "anchor scope"));
    }
    // Presses a button of the open question by its label. A failed `ASSERT` in here returns from
    // this helper only; the calling test carries on, with the failure recorded.
    void answer(std::string_view button) {
        QMessageBox* box = screen->confirmation();
        ASSERT_NE(box, nullptr);
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text().toStdString() == button) {
                chosen = b;
            }
        }
        // Without this check a reworded label would lead to a click on a null button; the label is
        // printed to show which one was missing.
        ASSERT_NE(chosen, nullptr) << button;
        QTest::mouseClick(chosen, Qt::LeftButton);
        QApplication::processEvents();
    }

    std::unique_ptr<AnchorScopeScreen> screen;
    int backs = 0;
};

// Nothing is listed, so nothing can be lost and no question is due.
TEST_F(AnchorScopeScreenTest, WithAnEmptyListTheOtherChipSwitchesAtOnce) {
    show(twoTargets(0));
    ASSERT_TRUE(screen->chip(Scope::chosen)->isChecked());
    click(Scope::everythingExcept);

    EXPECT_EQ(screen->confirmation(), nullptr);
    // One call covers both the new scope and the new list; a second entry would mean that they
    // were sent separately.
    EXPECT_EQ(scopeCalls(), 1u);
    EXPECT_EQ(stored().config.anchor.scope, Scope::everythingExcept);
    // The list starts again from the Essential-tiered target.
    EXPECT_EQ(stored().config.anchor.kinds, std::vector<TargetKind>{TargetKind::macApp("app1")});
    // Redrawn in place from the model.
    EXPECT_TRUE(screen->chip(Scope::everythingExcept)->isChecked());
    EXPECT_FALSE(screen->chip(Scope::chosen)->isChecked());
    EXPECT_EQ(screen->explanation(),
              "Every app and website is held. Only what is listed stays open.");
}

// One run through the whole exchange: a click on the selected chip, a switch asked and declined,
// the same switch accepted, then the way back.
TEST_F(AnchorScopeScreenTest, WithAListTheSwitchIsAskedFirst) {
    show(twoTargets(2));
    click(Scope::chosen);
    EXPECT_EQ(screen->confirmation(), nullptr) << "the selected chip does nothing";

    click(Scope::everythingExcept);
    QMessageBox* box = screen->confirmation();
    ASSERT_NE(box, nullptr);
    // While the question is open, the wanted scope is kept apart from the stored one, which has
    // not changed yet.
    EXPECT_EQ(screen->switchingTo(), Scope::everythingExcept);
    EXPECT_EQ(box->windowTitle(), "Start the list again?");
    EXPECT_EQ(box->text(),
              "The list becomes what stays open, starting from every app you tiered Essential. "
              "What it holds now is not carried over.");
    // The explanation still names the scope in force.
    EXPECT_EQ(screen->explanation(),
              "Only what is listed is held. Everything else keeps its own rules.");

    // Declining must leave no trace: the question and the pending scope are gone, no call was made
    // and both entries are still listed.
    answer("Keep it as it is");
    EXPECT_EQ(screen->confirmation(), nullptr);
    EXPECT_EQ(screen->switchingTo(), std::nullopt);
    EXPECT_EQ(scopeCalls(), 0u);
    EXPECT_EQ(stored().config.anchor.scope, Scope::chosen);
    EXPECT_EQ(stored().config.anchor.kinds.size(), 2u);

    click(Scope::everythingExcept);
    answer("Anchor everything except a list");
    EXPECT_EQ(scopeCalls(), 1u);
    EXPECT_EQ(stored().config.anchor.scope, Scope::everythingExcept);
    // The hazard target was listed before and is gone: the new list is built from the tiers, not
    // from the old entries.
    EXPECT_EQ(stored().config.anchor.kinds, std::vector<TargetKind>{TargetKind::macApp("app1")});

    // And back: the list becomes what is held, starting empty.
    click(Scope::chosen);
    // The list now holds app1, so the way back has something to discard and is asked as well.
    ASSERT_NE(screen->confirmation(), nullptr);
    EXPECT_EQ(screen->confirmation()->text(), "The list becomes what is held, starting empty.");
    answer("Anchor chosen apps only");
    EXPECT_EQ(scopeCalls(), 2u);
    EXPECT_EQ(stored().config.anchor.scope, Scope::chosen);
    EXPECT_TRUE(stored().config.anchor.kinds.empty());
}

// Dismissing the box without choosing a button has to count as keeping the list, never as consent
// to the switch.
TEST_F(AnchorScopeScreenTest, EscapeKeepsTheListAsItIs) {
    show(twoTargets(1));
    click(Scope::everythingExcept);
    ASSERT_NE(screen->confirmation(), nullptr);
    // Sent to the box itself, since the question and not the screen has to handle the key.
    QTest::keyClick(screen->confirmation(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(screen->confirmation(), nullptr);
    EXPECT_EQ(screen->switchingTo(), std::nullopt);
    EXPECT_EQ(scopeCalls(), 0u);
    EXPECT_EQ(stored().config.anchor.scope, Scope::chosen);
}

TEST_F(AnchorScopeScreenTest, WhileTheAnchorHoldsTheChipsAreOffAndTheLeadSaysWhy) {
    // The list is left empty on purpose: with the Anchor up, a click on the other chip would
    // switch at once, so the zero calls below show that the lock stopped it and not a question.
    SharedState state = twoTargets(0);
    state.config.anchor.isAnchored = true;
    // An end still ahead, so the profile holds now and can stop holding later in the test without
    // any change to the stored flag.
    state.config.anchor.until = local(12, 14, 10, 30);
    show(state);

    EXPECT_EQ(screen->frame()->lead(),
              "The anchor is down. Scan your tag on your iPhone to change how far it reaches.");
    for (Scope scope : {Scope::chosen, Scope::everythingExcept}) {
        EXPECT_FALSE(screen->chip(scope)->isEnabled());
    }
    EXPECT_TRUE(screen->chip(Scope::chosen)->isChecked()) << "still shows the scope in force";
    EXPECT_EQ(screen->explanation(),
              "Only what is listed is held. Everything else keeps its own rules.");
    // The chip is disabled, so the click has no effect.
    click(Scope::everythingExcept);
    EXPECT_EQ(scopeCalls(), 0u);

    // Once its end has come it no longer holds: the same screen, redrawn on the tick.
    clock.advance(31 * 60);
    // The clock has to be moved before the tick: the redraw compares the end with the model's
    // current time.
    model->tick();
    QApplication::processEvents();
    EXPECT_TRUE(screen->chip(Scope::everythingExcept)->isEnabled());
    EXPECT_EQ(screen->frame()->lead().toStdString(),
              AnchorScopeRows::switchingLead);
}

// Goes through the pane instead of the fixture's own screen, to check how the two are joined:
// opening, going back, and leaving in the middle of a question.
TEST_F(AnchorScopeScreenTest, ThePaneOpensItFromTheScopeRowAndBackReturns) {
    make(twoTargets(1));
    model->finishGuide(Half::anchor);
    AnchorPane pane(*model, [](AddChoice) {}, [] {});
    pane.resize(760, 660);
    pane.show();
    QApplication::processEvents();
    pane.open(AnchorPaneRows::Screen::scope);
    QApplication::processEvents();
    // `qobject_cast` gives null for any other kind of screen, so the assertion below also checks
    // that the right one was opened.
    auto* scope = qobject_cast<AnchorScopeScreen*>(pane.subScreen());
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->frame()->title(), "Scope");
    QTest::mouseClick(scope->frame()->backButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(pane.screen(), std::nullopt);

    // Leaving with the question open discards it without switching.
    pane.open(AnchorPaneRows::Screen::scope);
    QApplication::processEvents();
    // Fetched again, because the first visit's screen was left and its pointer may no longer be
    // valid.
    scope = qobject_cast<AnchorScopeScreen*>(pane.subScreen());
    ASSERT_NE(scope, nullptr);
    QTest::mouseClick(scope->chip(Scope::everythingExcept), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_NE(scope->confirmation(), nullptr);
    pane.back();
    QApplication::processEvents();
    // `processEvents` does not carry out `deleteLater` when no event loop is running, so deferred
    // deletions are flushed by hand. Without this the old screen could still be found by the next
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pane.subScreen(), nullptr);
    EXPECT_EQ(stored().config.anchor.scope, Scope::chosen);
    EXPECT_EQ(stored().config.anchor.kinds.size(), 1u);
    EXPECT_EQ(std::count(enforcer.reasons.begin(), enforcer.reasons.end(), "anchor scope"), 0);
}

}  // namespace anchorscopescreentest
}  // namespace
}  // namespace kestrova::app

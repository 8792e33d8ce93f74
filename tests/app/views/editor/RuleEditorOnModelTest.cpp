// The rule editor saving through the application's model: what waits keeps its wait.
#include <gtest/gtest.h>

#include "../../model/ModelFixture.h"
#include "app/views/editor/ModelEditorBackend.h"
#include "app/views/editor/RuleEditorModel.h"

namespace kestrova::app::testing {
namespace {
namespace ruleeditoronmodeltest {

// Runs the editor model against the application's real model instead of a recording one. The
// constructor stores one target with rule(60) at the idle tier; open() then gives a freshly loaded
// editor, its save goes through the backend into the model, and pending() reads back what was
// queued. Opening a second editor in a test stands for closing the window and coming back later.
class RuleEditorOnModelTest : public ModelTest {
protected:
    // The model must be made before the backend, because the backend is built from *model.
    RuleEditorOnModelTest() {
        SharedState state;
        state.config.targets = {app(1, rule(60), Utility::idle)};
        make(state);
        backend = std::make_unique<ModelEditorBackend>(*model);
    }
    RuleEditorModel open() {
        RuleEditorModel editor(*backend, uuid(1), calendar);
        editor.load();
        return editor;
    }
    // Returns the list by value, so callers copy effectiveAt out of it; a reference into
    // pending()[0] would outlive the temporary.
    std::vector<PendingChange> pending() const { return stored().pending; }

    std::unique_ptr<ModelEditorBackend> backend;
};

TEST_F(RuleEditorOnModelTest, SavingTheWaitingRuleAgainKeepsItsLanding) {
    RuleEditorModel editor = open();
    editor.adopt(rule(90));
    editor.save();
    ASSERT_EQ(pending().size(), 1U);
    const Date landing = pending()[0].effectiveAt;
    EXPECT_EQ(editor.effect().at, landing);

    // Without this hour a wait started afresh by the second save would land at the same moment and
    // go unnoticed.
    clock.advance(hour);
    RuleEditorModel reopened = open();  // shows the waiting rule
    EXPECT_EQ(reopened.draft(), rule(90));
    EXPECT_EQ(reopened.effect().at, landing);
    reopened.nickname = "Mail";
    reopened.save();
    EXPECT_EQ(reopened.saved, "Applied immediately.");  // the name
    ASSERT_EQ(pending().size(), 1U);
    EXPECT_EQ(pending()[0].effectiveAt, landing);
    EXPECT_EQ(stored().config.targets[0].nickname, "Mail");
}

TEST_F(RuleEditorOnModelTest, ALaterSaveLeavesAWaitingTierAlone) {
    RuleEditorModel editor = open();
    editor.setTier(Utility::essential);
    editor.save();
    ASSERT_EQ(pending().size(), 1U);
    const Date landing = pending()[0].effectiveAt;

    clock.advance(hour);
    // Going from 60 to 30 needs no wait, while the essential tier saved before it is still queued.
    editor.adopt(rule(30));  // a tightening saved later
    editor.save();
    EXPECT_EQ(editor.saved, "Applied immediately.");
    ASSERT_EQ(pending().size(), 1U);
    EXPECT_EQ(pending()[0].effectiveAt, landing);
    EXPECT_EQ(stored().config.targets[0].rule, rule(30));
}

// The tier raised at once sets the delay the looser rule waits.
TEST_F(RuleEditorOnModelTest, TheBannerDatesWhatTheModelQueues) {
    RuleEditorModel editor = open();
    editor.adopt(rule(90));
    editor.setTier(Utility::hazard);
    // Read before the save, so it is a forecast; the clock then stands still, which lets
    // model->now() serve for both moments.
    const Date predicted = editor.effect().at;
    editor.save();
    ASSERT_EQ(pending().size(), 1U);
    EXPECT_EQ(pending()[0].effectiveAt, predicted);
    EXPECT_EQ(predicted, model->now().adding(96 * hour));
}

}  // namespace ruleeditoronmodeltest
}  // namespace
}  // namespace kestrova::app::testing

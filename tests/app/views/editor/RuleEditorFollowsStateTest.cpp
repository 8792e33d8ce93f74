// The open rule editor over the application's model: what it shows follows the state
// when a waiting change goes away under it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "../../model/ModelFixture.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/editor/RuleEditorModel.h"
#include "ui/ProminentButton.h"

namespace kestrova::app::testing {
namespace {
namespace ruleeditorfollowsstatetest {

class RuleEditorFollowsState : public ModelTest {
protected:
    RuleEditorFollowsState() {
        SharedState state;
        state.config.targets = {app(1, rule(60)), app(2, rule(60))};
        make(state);
        editor = std::make_unique<RuleEditor>(*model, uuid(1));
        editor->resize(720, 900);
        editor->show();
        QApplication::processEvents();
    }
    // Saves a loosening through the editor's own Save and closes its notice.
    void saveLoosening() {
        editor->editor().adopt(rule(90));
        editor->refresh();  // as the editor's controls do after a change
        model->tick();
        QApplication::processEvents();
        ASSERT_TRUE(editor->saveButton()->isEnabled());
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        ASSERT_EQ(stored().pending.size(), 1U);
        if (QMessageBox* notice = editor->dialog()) {
            notice->buttons().front()->click();
        }
        QApplication::processEvents();
    }

    std::unique_ptr<RuleEditor> editor;
};

// Cancelling the waiting change elsewhere ("Cancel change" in the pending sheet) takes the
// untouched draft back to the rule in force, with nothing to save.
TEST_F(RuleEditorFollowsState, ACancelledWaitingChangeLeavesTheEditorOnTheRuleInForce) {
    saveLoosening();
    ASSERT_EQ(stored().pending.size(), 1U);
    model->cancelPending(stored().pending[0].id);
    QApplication::processEvents();
    EXPECT_TRUE(stored().pending.empty());
    EXPECT_TRUE(editor->editor().draft().isEquivalent(rule(60)));
    EXPECT_EQ(editor->editor().budget, 60);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
}

// A draft the user is still editing is theirs: a change under it leaves it alone.
TEST_F(RuleEditorFollowsState, AnEditedDraftKeepsItsEditsWhenTheStateMoves) {
    saveLoosening();
    editor->editor().adopt(rule(120));
    editor->refresh();
    model->cancelPending(stored().pending[0].id);
    QApplication::processEvents();
    EXPECT_EQ(editor->editor().budget, 120);
    EXPECT_TRUE(editor->saveButton()->isEnabled());
}

}  // namespace ruleeditorfollowsstatetest
}  // namespace
}  // namespace kestrova::app::testing

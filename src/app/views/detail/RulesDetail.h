#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/views/detail/DetailRows.h"
#include "foundation/Uuid.h"
#include "core/kit/AddChoice.h"
#include "ui/AddChoicePopover.h"

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace kestrova::app {

class AppModel;
class GuideCard;
class HeroPager;
class MenuRoute;
class RuleEditor;

// The Rules half's detail pane: the open rule's editor, else the set-up guide while a
// step is undone, else the hero pager over every target. It chooses afresh on every
// change of the model and of the home's selection; the editor is made again only
// when the selection names another target, and the hero and guide update in place.
class RulesDetail : public QWidget {
public:
    static constexpr int inset = 40;
    static constexpr int guideWidth = 560;

    // What the pane reads and asks of the home view.
    struct Home {
        std::function<std::optional<Uuid>()> selection;
        std::function<void(const Uuid&)> select;
        // Opens the add sheet for the Rules half.
        std::function<void(AddChoice)> add;
    };

    RulesDetail(AppModel& model, Home home, QWidget* parent = nullptr);

    void refresh();
    // The open editor, and every later one, carries out the menu's "Visualize Windows…".
    void followMenu(MenuRoute& route);

    DetailRows::Pane pane() const { return choice_.pane; }
    RuleEditor* editor() const { return editor_; }
    GuideCard* guide() const { return guide_; }
    // The live step's control; none when the step has none.
    QWidget* guideAction() const { return guideAction_; }
    HeroPager* pager() const { return pager_; }
    QWidget* emptyState() const { return empty_; }
    AddChoicePopover* addChoice() const { return addChoice_; }

private:
    void showEditor(const Uuid& id);
    void retireEditor();
    void showGuide();
    void showHero();
    QWidget* buildEmpty();
    void setGuideAction(const std::optional<DetailRows::GuideAction>& action);
    void openAddChoice();

    AppModel& model_;
    Home home_;
    DetailRows::Choice choice_;
    bool chosen_ = false;

    QStackedLayout* stack_;
    QWidget* editorPage_;
    QVBoxLayout* editorLayout_;
    RuleEditor* editor_ = nullptr;
    MenuRoute* menu_ = nullptr;
    QWidget* guidePage_;
    GuideCard* guide_;
    QWidget* actionHost_;
    QWidget* guideAction_ = nullptr;
    std::optional<DetailRows::GuideAction> shownAction_;
    QWidget* heroPage_;
    HeroPager* pager_;
    QWidget* empty_;
    QLabel* emptySentence_ = nullptr;
    QPointer<AddChoicePopover> addChoice_;
};

}  // namespace kestrova::app

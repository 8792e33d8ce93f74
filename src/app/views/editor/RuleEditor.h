#pragma once

#include <QScrollArea>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/editor/EditorAccess.h"
#include "app/views/editor/RuleEditorModel.h"
#include "app/views/hero/HeroRows.h"

class QDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QShortcut;
class QVBoxLayout;

namespace kestrova {
class CautionBanner;
class GhostButton;
class HeightMotion;
class ProminentButton;
class UtilityPicker;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;
class BudgetCard;
class MenuRoute;
class TargetHero;
class WeekSheet;
class WindowsCard;

// The rule editor of one target: a thin view over RuleEditorModel that updates in
// place whenever the model's state or clock moves, so focus and input survive.
// Return saves while Save is enabled; Escape discards the unsaved edits.
class RuleEditor : public QScrollArea {
public:
    static constexpr int columnWidth = 620;

    // The editor of the application's model, following its changes and its clock.
    RuleEditor(AppModel& model, const Uuid& targetID, QWidget* parent = nullptr);
    // The editor over any backend; the owner calls refresh() after outside changes.
    RuleEditor(RuleEditorBackend& backend, const Uuid& targetID, Calendar calendar,
               QWidget* parent = nullptr);
    ~RuleEditor() override;

    RuleEditorModel& editor() { return *editor_; }
    // Shows the state of the editor and the model afresh.
    void refresh();
    // Forgets every unsaved edit and loads the target again.
    void discard();

    // The controls tests drive.
    QLineEdit* nicknameField() const { return nicknameField_; }
    ProminentButton* saveButton() const { return save_; }
    GhostButton* removeButton() const { return remove_; }
    UtilityPicker* picker() const { return picker_; }
    WindowsCard* windowsCard() const { return windowsCard_; }
    BudgetCard* budgetCard() const { return budgetCard_; }
    // The week sheet while it is shown.
    WeekSheet* weekSheet() const { return weekSheet_; }
    // Opens the week sheet, as "Visualize windows" and the menu's request do.
    void showWeek();
    // From now on the menu's "Visualize Windows…" opens the week sheet while the editor
    // is on screen, and is cleared from the route either way.
    void followMenu(MenuRoute& route);
    // What the apply row opens: the sheet that picks the other targets. It hands the
    // chosen identifiers to the editor's chooseApply() and closes; the editor applies
    // once it has gone. Without one the row does nothing.
    void setApplySheetMaker(std::function<QDialog*(RuleEditorModel&, QWidget*)> maker) {
        applySheetMaker_ = std::move(maker);
    }
    QLabel* effectText() const { return effectText_; }
    TargetHero* header() const { return header_; }
    // The confirmation or alert shown now, if any.
    QMessageBox* dialog() const { return dialog_; }

private:
    void build();
    HeroRows::Card heroCard(const Target& target) const;
    void present();
    void presentWeek();
    void presentApply();
    EditorAccess access();
    void edit(const std::function<void()>& change);
    void animate(const std::function<void()>& change);
    void attemptSave();
    void setShortcutsEnabled(bool enabled);
    QWidget* card(QWidget* content);

    std::unique_ptr<RuleEditorBackend> ownedBackend_;
    RuleEditorBackend& backend_;
    Uuid targetID_;
    std::unique_ptr<RuleEditorModel> editor_;
    bool refreshing_ = false;
    bool animating_ = false;
    std::vector<HeightMotion*> heightMotions_;

    QWidget* column_ = nullptr;
    TargetHero* header_ = nullptr;
    // Today's seconds of a target, as the enforcer counts them; none over a bare backend.
    std::function<std::int64_t(const Uuid&)> usedSeconds_;
    // Why the processes of an application target cannot be told apart; "" over a bare backend.
    std::function<std::string(const Target&)> unseen_;
    QLineEdit* nicknameField_ = nullptr;
    QLabel* nicknameNote_ = nullptr;
    QWidget* nicknameOffer_ = nullptr;
    std::string offeredName_;
    WindowsCard* windowsCard_ = nullptr;
    QWidget* ruleOffer_ = nullptr;
    std::string offeredRule_;
    QVBoxLayout* ruleOfferSlot_ = nullptr;
    QVBoxLayout* nicknameOfferSlot_ = nullptr;
    QLabel* midnightNote_ = nullptr;
    BudgetCard* budgetCard_ = nullptr;
    UtilityPicker* picker_ = nullptr;
    CautionBanner* caution_ = nullptr;
    QLabel* effectSymbol_ = nullptr;
    QLabel* effectText_ = nullptr;
    std::string effectSymbolName_;
    std::optional<Utility> shownSuggestion_;
    ProminentButton* save_ = nullptr;
    GhostButton* remove_ = nullptr;
    QLabel* removalNote_ = nullptr;
    QMessageBox* dialog_ = nullptr;
    WeekSheet* weekSheet_ = nullptr;
    std::function<QDialog*(RuleEditorModel&, QWidget*)> applySheetMaker_;
    std::vector<QShortcut*> shortcuts_;
};

}  // namespace kestrova::app

#pragma once

#include <QScrollArea>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/editor/RuleEditorModel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QShortcut;
class QSpinBox;
class QTimeEdit;
class QVBoxLayout;

namespace kestrova {
class CautionBanner;
class GhostButton;
class ProminentButton;
class UtilityPicker;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;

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
    QSpinBox* budgetField() const { return budgetField_; }
    std::vector<QTimeEdit*> windowFields() const;
    QLabel* effectText() const { return effectText_; }
    // The confirmation or alert shown now, if any.
    QMessageBox* dialog() const { return dialog_; }

private:
    struct WindowRow;

    void build();
    void buildWindowRows();
    void refreshWindowRows();
    void present();
    void edit(const std::function<void()>& change);
    void attemptSave();
    void setShortcutsEnabled(bool enabled);
    QWidget* card(QWidget* content);

    std::unique_ptr<RuleEditorBackend> ownedBackend_;
    RuleEditorBackend& backend_;
    Uuid targetID_;
    std::unique_ptr<RuleEditorModel> editor_;
    bool refreshing_ = false;

    QWidget* column_ = nullptr;
    QLabel* header_ = nullptr;
    QLineEdit* nicknameField_ = nullptr;
    QLabel* nicknameNote_ = nullptr;
    QWidget* nicknameOffer_ = nullptr;
    std::string offeredName_;
    QVBoxLayout* windowRows_ = nullptr;
    std::vector<std::unique_ptr<WindowRow>> rows_;
    QCheckBox* sameEveryDay_ = nullptr;
    QWidget* ruleOffer_ = nullptr;
    std::string offeredRule_;
    QVBoxLayout* ruleOfferSlot_ = nullptr;
    QVBoxLayout* nicknameOfferSlot_ = nullptr;
    QLabel* midnightNote_ = nullptr;
    QSpinBox* budgetField_ = nullptr;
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
    std::vector<QShortcut*> shortcuts_;
};

}  // namespace kestrova::app

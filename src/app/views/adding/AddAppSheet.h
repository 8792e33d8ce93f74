#pragma once

#include <functional>
#include <vector>

#include "app/catalogue/InstalledApp.h"
#include "app/views/adding/AddAppRows.h"
#include "ui/SheetFrame.h"

class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;

namespace kestrova {
class EmberGlassButton;
}

namespace kestrova::app {

class AddAppListModel;

// The sheet in which the user picks installed applications to add. It says it is
// looking until its owner hands it the applications (read away from this thread, as a
// desktop entry may name anything), and hands the picked ones back to its owner, which
// decides what an add does; it changes nothing itself.
//
// A click on a row picks that one application. Ctrl- or Shift-click gathers several,
// which "Add N apps" (or Return) then picks together. Tab, or Down from the search field,
// comes into the list on an application; the arrows move over its applications and
// Return picks the selected ones.
class AddAppSheet : public SheetFrame {
public:
    static constexpr int width = 520;
    static constexpr int height = 600;

    using Pick = std::function<void(const std::vector<InstalledApp>&)>;

    explicit AddAppSheet(Pick onPick, QWidget* parent = nullptr);

    // Lists these applications in place of the words that it is looking.
    void setApps(std::vector<InstalledApp> apps);

    // Picks these applications: the owner's handler, then the sheet closes.
    void pick(const std::vector<InstalledApp>& apps);
    // The applications selected in the list, in list order.
    std::vector<InstalledApp> selectedApps() const;

    const AddAppRows& rows() const { return rows_; }
    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }
    AddAppListModel* listModel() const { return model_; }
    QLabel* emptyLabel() const { return empty_; }
    EmberGlassButton* addButton() const { return add_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSearchBar();
    void refresh();
    void selectionMoved();
    QModelIndex firstApp() const;
    // The keyboard coming into the list lands on an application, never a section's label.
    void enterList();
    void announceCurrentRow();

    Pick onPick_;
    AddAppRows rows_;

    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    AddAppListModel* model_ = nullptr;
    QLabel* empty_ = nullptr;
    EmberGlassButton* add_ = nullptr;
};

}  // namespace kestrova::app

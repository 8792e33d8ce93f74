#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "app/views/list/HeldListRows.h"
#include "ui/AddChoicePopover.h"

class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace kestrova {

class CardAction;
class CardDivider;
class SectionLabel;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;
class ListHost;
class HeldRow;
class OneLine;


// The Anchor half's list: the kinds the Anchor holds (or lets through) as a titled
// card, the add button while the Anchor does not hold, and the offer to hold what the
// rules already block. Rows are kept by position and updated in place.
class HeldList : public QWidget {
public:
    HeldList(AppModel& model, ListHost& home, QWidget* parent = nullptr);
    ~HeldList() override;

    // Reads the model's state and now and the home's filter.
    void refresh();

    // The row's context menu, as it would open.
    QMenu* makeMenu(const HeldListRows::Menu& item, const TargetKind& kind);

    // The section label shown: "Held" or "Stays open".
    SectionLabel* label() const;
    const std::vector<HeldRow*>& rows() const { return rows_; }
    QLabel* emptyText() const { return empty_; }
    CardAction* addButton() const { return add_; }
    QPushButton* offer() const { return offer_; }
    AddChoicePopover* addChoice() const { return addChoice_; }

private:
    void arrange(std::size_t count, bool withAdd);
    void openAddChoice();

    AppModel& model_;
    ListHost& home_;
    SectionLabel* held_;
    SectionLabel* staysOpen_;
    QWidget* card_;
    QVBoxLayout* lines_;
    QLabel* empty_;
    std::vector<HeldRow*> rows_;
    std::vector<CardDivider*> dividers_;
    CardDivider* addDivider_;
    CardAction* add_;
    QPushButton* offer_;
    QPointer<AddChoicePopover> addChoice_;
    std::size_t arrangedCount_ = 0;
    bool arrangedAdd_ = false;
    bool arranged_ = false;
};

}  // namespace kestrova::app

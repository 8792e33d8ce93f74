#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/views/list/RulesListRows.h"

class QMenu;

class QVBoxLayout;

namespace kestrova {
class CardDivider;
class EmberCard;
class SectionLabel;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;
class ListHost;
class RulesRow;

// The Rules half's list: one titled card per group, one row per target, the
// invitation when there is nothing, and the foot (the record and the usage) while
// nothing filters it. Rows are made once per target and updated in place, so a tick
// moves no widget and keeps the scroll position.
class RulesList : public QWidget {
public:
    RulesList(AppModel& model, ListHost& home, QWidget* parent = nullptr);
    ~RulesList() override;

    // Reads the model's state and now and the home's filter and selection.
    void refresh();

    // A row's context menu as it would open now; none when it has no item.
    QMenu* makeMenu(const Uuid& id);

    RulesRow* row(const Uuid& id) const;
    std::vector<QString> titles() const;
    std::vector<Uuid> order() const;  // the rows top to bottom
    QWidget* invitation() const { return invitation_; }
    // Where the record and the usage go; shown while the filter is empty.
    QWidget* foot() const { return foot_; }
    QMessageBox* anchorAlert() const { return alert_; }

private:
    struct Block {
        QWidget* box = nullptr;
        SectionLabel* label = nullptr;
        EmberCard* card = nullptr;
        QVBoxLayout* rows = nullptr;
        std::vector<Uuid> ids;
        std::vector<CardDivider*> dividers;
    };

    Block& block(const std::string& title);
    void arrange(Block& block, const std::vector<Uuid>& ids);
    void openMenu(const Uuid& id, const QPoint& at);
    void showAnchorMessage(const std::string& text);

    AppModel& model_;
    ListHost& home_;
    QVBoxLayout* sections_;
    QWidget* invitation_;
    QWidget* foot_;
    std::map<std::string, Block> blocks_;
    std::vector<std::string> shownTitles_;
    std::map<Uuid, RulesRow*> rows_;
    // The time zone and locale the rows were last given.
    std::pair<std::string, std::string> calendarReading_;
    QPointer<QMessageBox> alert_;
};

}  // namespace kestrova::app

#pragma once

#include <QWidget>
#include <functional>

#include "app/views/list/HeldListRows.h"
#include "ui/FocusRing.h"
#include "ui/KindTile.h"

class QToolButton;

namespace kestrova::app {

class OneLine;

// One kind on the Anchor's list: its tile, its name, the badge of a kind some rule
// covers, and, while the Anchor does not hold, the button that takes it off. While it
// holds, the row itself takes Tab, so its menu opens from the keyboard too.
class HeldRow : public QWidget {
public:
    struct Actions {
        std::function<void(const TargetKind&)> remove;
        std::function<void(const HeldListRows::Menu&, const TargetKind&, const QPoint&)> menu;
    };

    HeldRow(const HeldListRows::Row& row, AppLookup lookup, Actions actions,
            QWidget* parent = nullptr);

    void setRow(const HeldListRows::Row& row);
    const HeldListRows::Row& row() const { return row_; }

    OneLine* name() const { return name_; }
    QWidget* badge() const { return badge_; }
    QToolButton* removeButton() const { return remove_; }
    bool showsFocusRing() const { return ring_.shows(*this); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    HeldListRows::Row row_;
    Actions actions_;
    KindTile* tile_;
    OneLine* name_;
    QWidget* badge_;
    QToolButton* remove_;
    FocusRing ring_;
};

}  // namespace kestrova::app

/*
 * Declares a list row that keeps its own copy of the row data and shows it through child widgets.
 * The owner passes callbacks at construction and fresh data through setRow; clicks, keys and menu
 * requests go back out through those callbacks with the row's id. The accessors expose the
 * children for reading their state.
 */
#pragma once

#include <QPainterPath>
#include <QWidget>
#include <functional>

#include "app/views/list/RulesListRows.h"
#include "ui/FocusRing.h"
#include "ui/KindTile.h"

namespace kestrova {
class Calendar;
class StatusChip;
}  // namespace kestrova

namespace kestrova::app {

class OneLine;

// One target in the Rules half's list: its tile, name, today's rule, the Anchor's
// mark, a pending line and the status chip. A tick updates it in place.
class RulesRow : public QWidget {
public:
    // Either callback may be left empty; the handlers test it before calling, and the gesture then
    // does nothing.
    struct Actions {
        std::function<void(const Uuid&)> select;
        std::function<void(const Uuid&, const QPoint& globalPosition)> menu;
    };

    RulesRow(const RulesListRows::Row& row, Date now, const Calendar& calendar, AppLookup lookup,
             Actions actions, QWidget* parent = nullptr);

    void setRow(const RulesListRows::Row& row, Date now, const Calendar& calendar);
    const RulesListRows::Row& row() const { return row_; }

    OneLine* name() const { return name_; }
    OneLine* detail() const { return detail_; }
    OneLine* pending() const { return pending_; }
    QWidget* heldMark() const { return held_; }
    StatusChip* chip() const { return chip_; }
    bool showsFocusRing() const { return ring_.shows(*this); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Replaced whole by setRow; painting and the callbacks read the selection and id from here.
    RulesListRows::Row row_;
    Actions actions_;
    KindTile* tile_;
    OneLine* name_;
    OneLine* detail_;
    QWidget* held_;
    OneLine* pending_;
    StatusChip* chip_;
    // Fed by both focus handlers and asked again at each paint.
    FocusRing ring_;
};

}  // namespace kestrova::app

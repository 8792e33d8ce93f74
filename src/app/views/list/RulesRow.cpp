/*
 * Builds one list row out of child widgets and paints by hand only the selection shade and the
 * focus ring. The constructor lays the children out once and then runs setRow, the path later
 * updates take too, so contents and visibility are decided in one place. A left click and the
 * select keys both end in the select callback, with the id of the row data held at that moment.
 * The row doesn't mark itself selected: the shade changes only when setRow brings data that says
 * so.
 */
#include "app/views/list/RulesRow.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "app/views/anchor/HeldMark.h"
#include "app/views/list/OneLine.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/StatusChip.h"

namespace kestrova::app {

namespace {

QFont bodyFont(double size, EmberFont::BodyWeight weight) {
    return EmberFont::font(EmberFont::emberBody(size, weight));
}

}  // namespace

RulesRow::RulesRow(const RulesListRows::Row& row, Date now, const Calendar& calendar,
                   AppLookup lookup, Actions actions, QWidget* parent)
    : QWidget(parent),
      row_(row),
      actions_(std::move(actions)),
      tile_(new KindTile(row.kind, 32, std::move(lookup), this)),
      name_(new OneLine(EmberFont::font(EmberFont::emberDisplaySmall(13.5)), Ember::cream(), this)),
      detail_(new OneLine(bodyFont(11, EmberFont::BodyWeight::regular), Ember::muted(), this)),
      held_(new HeldMark(9, this)),
      pending_(
          new OneLine(bodyFont(10.5, EmberFont::BodyWeight::semibold), Ember::pending(), this)),
      chip_(new StatusChip(row.status, row.glass, row.allDay, now, calendar, this)) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches each row; Return or Space selects it as a click does.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 9, 12, 9);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(tile_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name_);
    auto* detailLine = new QHBoxLayout;
    detailLine->setSpacing(5);
    detailLine->addWidget(detail_, 0, Qt::AlignVCenter);
    detailLine->addWidget(held_, 0, Qt::AlignVCenter);
    detailLine->addStretch(1);
    texts->addLayout(detailLine);
    line->addLayout(texts, 1);
    line->addSpacing(6);
    line->addWidget(chip_, 0, Qt::AlignVCenter);
    column->addLayout(line);
    // Under the texts and the chip alike: a date and time need the row's width.
    auto* pendingLine = new QHBoxLayout;
    // Indents the line by the tile plus the gap beside it, so the pending text starts under the
    // name: a tile size of 32 and a gap of 10 give 42.
    pendingLine->setContentsMargins(int(tile_->tileSize()) + line->spacing(), 0, 0, 0);
    pendingLine->addWidget(pending_);
    column->addLayout(pendingLine);
    // Fills the children in. row_ already equals row here, so this first pass finds no change of
    // selection.
    setRow(row, now, calendar);
}

void RulesRow::setRow(const RulesListRows::Row& row, Date now, const Calendar& calendar) {
    // Compared before row_ is overwritten; afterwards the two would be equal.
    const bool reselected = row.selected != row_.selected;
    row_ = row;
    tile_->setKind(row.kind);
    name_->setText(QString::fromStdString(row.name));
    detail_->setText(QString::fromStdString(row.detail));
    held_->setVisible(row.held);
    pending_->setVisible(row.pending.has_value());
    // Without a pending value the hidden label is emptied too, so pending() can't hand out an old
    // text.
    pending_->setText(QString::fromStdString(row.pending.value_or("")));
    chip_->setStatus(row.status, row.glass, row.allDay, now, calendar);
    const QString name = QString::fromStdString(row.name);
    if (accessibleName() != name) {
        setAccessibleName(name);
    }
    // The children take their own changes above; what this widget paints itself depends on the row
    // data only through the selection.
    if (reselected) {
        update();
    }
}

void RulesRow::paintEvent(QPaintEvent*) {
    if (!row_.selected && !ring_.shows(*this)) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shade keeps inside the card's rounded corners: the first and last rows meet them.
    const QPainterPath clip = EmberCard::clipWithin(*this);
    if (row_.selected) {
        // Six per cent white: 0.06 * 255 is 15.3, rounded to an alpha of 15.
        painter.fillPath(clip, QColor(255, 255, 255, int(std::lround(0.06 * 255))));
    }
    if (ring_.shows(*this)) {
        FocusRing::paint(painter, clip);
    }
}

void RulesRow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Other keys, and these three when no select callback is set, go on to the base class, which
    // leaves them for the parent.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        actions_.select) {
        actions_.select(row_.id);
        return;
    }
    QWidget::keyPressEvent(event);
}

void RulesRow::focusInEvent(QFocusEvent* event) {
    ring_.follow(*event);
    QWidget::focusInEvent(event);
    update();
}

void RulesRow::focusOutEvent(QFocusEvent* event) {
    ring_.follow(*event);
    QWidget::focusOutEvent(event);
    update();
}

void RulesRow::mousePressEvent(QMouseEvent* event) {
    // Taken, so the release comes here too.
    event->accept();
}

void RulesRow::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the row and released outside it selects nothing, which lets the user
    // back out of a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        actions_.select) {
        actions_.select(row_.id);
    }
    QWidget::mouseReleaseEvent(event);
}

void RulesRow::contextMenuEvent(QContextMenuEvent* event) {
    if (actions_.menu) {
        actions_.menu(row_.id, event->globalPos());
    }
}

}  // namespace kestrova::app

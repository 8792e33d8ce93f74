/*
 * Draws one entry of the Anchor's list and passes its clicks and menu requests to the callbacks it
 * was given. The constructor lays out the child widgets once, and setRow() then fills them, both
 * at construction and at each later change. The handlers read row_ when they run, so they act on
 * the kind and menu last set. Focus events update ring_, and paintEvent() draws the ring from it.
 */
#include "app/views/list/HeldRow.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include "app/views/anchor/RuledBadge.h"
#include "app/views/list/OneLine.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/Symbols.h"

namespace kestrova::app {

HeldRow::HeldRow(const HeldListRows::Row& row, AppLookup lookup, Actions actions, QWidget* parent)
    : QWidget(parent),
      row_(row),
      actions_(std::move(actions)),
      tile_(new KindTile(row.kind, 28, std::move(lookup), this)),
      name_(new OneLine(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::medium)),
                        Ember::cream(), this)),
      badge_(new RuledBadge(13, this)),
      remove_(new QToolButton(this)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 7, 12, 7);
    line->setSpacing(10);
    line->addWidget(tile_, 0, Qt::AlignVCenter);
    // The badge follows the name; the flexible space comes after both.
    line->addWidget(name_, 0, Qt::AlignVCenter);
    line->addWidget(badge_, 0, Qt::AlignVCenter);
    line->addSpacing(6);
    line->addStretch(1);
    line->addWidget(remove_, 0, Qt::AlignVCenter);

    remove_->setAutoRaise(true);
    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setToolTip(QString::fromUtf8(HeldListRows::removeHelp.data(),
                                          qsizetype(HeldListRows::removeHelp.size())));
    remove_->setAccessibleName(remove_->toolTip());
    remove_->setIcon(QIcon(QPixmap::fromImage(Symbols::image(
        "minus.circle", 14, Ember::muted(), Symbols::Weight::medium, devicePixelRatioF()))));
    remove_->setIconSize(QSize(14, 14));
    // Drawn by the kit's style, which gives a flat button its wash and focus ring.
    remove_->setFixedSize(remove_->iconSize() + QSize(4, 4));
    connect(remove_, &QToolButton::clicked, this, [this] {
        // Either callback may be left empty, and its event then does nothing.
        if (actions_.remove) {
            actions_.remove(row_.kind);
        }
    });
    // This also sets what the initialisers leave open: the name's text, and whether the badge and
    // the button are visible.
    setRow(row);
}

void HeldRow::setRow(const HeldListRows::Row& row) {
    row_ = row;
    tile_->setKind(row.kind);
    name_->setText(QString::fromStdString(row.name));
    badge_->setVisible(row.ruled);
    remove_->setVisible(row.removable);
    // Tab has one stop per entry: the button while the kind can be removed, and the row itself
    // once the button is hidden.
    setFocusPolicy(row.removable ? Qt::NoFocus : Qt::TabFocus);
    setAccessibleName(QString::fromStdString(row.name));
}

void HeldRow::contextMenuEvent(QContextMenuEvent* event) {
    if (actions_.menu) {
        actions_.menu(row_.menu, row_.kind, event->globalPos());
    }
}

void HeldRow::paintEvent(QPaintEvent*) {
    if (!ring_.shows(*this)) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring follows the shape of the card around the row, so it is not drawn past the card's
    // edge.
    FocusRing::paint(painter, EmberCard::clipWithin(*this));
}

void HeldRow::focusInEvent(QFocusEvent* event) {
    ring_.follow(*event);
    QWidget::focusInEvent(event);
    update();
}

void HeldRow::focusOutEvent(QFocusEvent* event) {
    ring_.follow(*event);
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace kestrova::app

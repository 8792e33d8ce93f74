/*
 * Lays out one pending change as a card and updates it in place. The constructor builds the fixed
 * widgets and lets setCard() fill in title, delta and tile, so first display and later updates
 * take the same path. The time line stays empty until setTimeLine() is called. A stack holds the
 * clock symbol and, once needed, a kind tile, and its current page is what showsClock() and tile()
 * go by.
 */
#include "app/views/pending/PendingCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/views/sheetkit/SheetLabel.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/GhostButton.h"
#include "ui/KindTile.h"
#include "ui/PendingDeltaView.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

QLabel* clockSymbol() {
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(PendingCard::tileSize, PendingCard::tileSize);
    // Rendered for the label's pixel ratio at creation; it is not drawn again if that ratio
    // changes later.
    const QImage image = Symbols::image("clock.arrow.circlepath", 16, Ember::pending(),
                                        Symbols::Weight::semibold, label->devicePixelRatioF());
    label->setPixmap(QPixmap::fromImage(image));
    return label;
}

}  // namespace

PendingCard::PendingCard(const PendingRows::Card& card, std::function<void()> onCancel,
                         AppLookup lookup, QWidget* parent)
    : EmberCard(parent),
      card_(card),
      lookup_(std::move(lookup)),
      tileStack_(new QStackedWidget),
      clock_(clockSymbol()),
      title_(wrappedLabel({}, EmberFont::emberDisplaySmall(13.5), Ember::cream())),
      delta_(new PendingDeltaView(card.delta)),
      time_(sheetLabel({}, EmberFont::emberBody(11, EmberFont::BodyWeight::semibold),
                       Ember::pending(), true)),
      cancel_(new GhostButton(QString::fromUtf8(PendingRows::cancelTitle.data(),
                                                qsizetype(PendingRows::cancelTitle.size())),
                              Ember::ember(), std::move(onCancel))) {
    // The fixed size keeps the header steady when the stack switches between symbol and tile.
    tileStack_->setFixedSize(tileSize, tileSize);
    tileStack_->addWidget(clock_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(title_);
    texts->addWidget(delta_);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->setContentsMargins(12, 12, 12, 0);
    header->addWidget(tileStack_, 0, Qt::AlignVCenter);
    header->addLayout(texts, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    time_->setContentsMargins(12, 8, 12, 12);
    column->addWidget(time_);
    column->addWidget(new CardDivider);
    column->addWidget(cancel_);
    setCard(card);
}

void PendingCard::setCard(const PendingRows::Card& card) {
    card_ = card;
    setWrappedText(*title_, QString::fromStdString(card.title));
    delta_->setDelta(card.delta);
    if (card.tile) {
        // The tile is made when a card first has a kind and is then kept, even while the clock
        // shows, so later kinds reuse it. That is why lookup_ is stored.
        if (tile_ == nullptr) {
            tile_ = new KindTile(*card.tile, tileSize, lookup_);
            tileStack_->addWidget(tile_);
        } else {
            tile_->setKind(*card.tile);
        }
        tileStack_->setCurrentWidget(tile_);
    } else {
        tileStack_->setCurrentWidget(clock_);
    }
}

void PendingCard::setTimeLine(const QString& text) {
    // Callers may send the same text at every tick; skipping it avoids a needless repaint and
    // layout pass.
    if (time_->text() != text) {
        time_->setText(text);
    }
}

KindTile* PendingCard::tile() const {
    // tile_ may exist but be hidden behind the clock, so the visible page decides, not the
    // pointer.
    return showsClock() ? nullptr : tile_;
}

bool PendingCard::showsClock() const {
    return tileStack_->currentWidget() == clock_;
}

}  // namespace kestrova::app

/*
 * Fills its whole rectangle with the card border colour; the fixed height of 1 is what makes it a
 * line.
 */
#include "ui/CardDivider.h"

#include <QPainter>

#include "ui/Ember.h"

namespace kestrova {

CardDivider::CardDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CardDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Ember::cardBorder());
}

}  // namespace kestrova
